#pragma once
// The benchmarks' photo collection: 50 year folders of 100 album folders each (5,000
// folders), every album 20 empty files named like a camera's pictures (100,000 in all).
// Made once per run under /tmp and removed at the end; nothing opens the files.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velora::bench {

inline constexpr int kTreeFolders = 5000;
inline constexpr int kTreePerFolder = 20;

inline const std::string& BigTree() {
  static const std::string root = [] {
    char pattern[] = "/tmp/velora-bench-tree-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    for (int f = 0; f < kTreeFolders; ++f) {
      const std::string folder = std::string(pattern) + "/" + std::to_string(1980 + f / 100) +
                                 "/Album " + std::to_string(f % 100);
      std::filesystem::create_directories(folder);
      for (int i = 0; i < kTreePerFolder; ++i) {
        const char* ext = i % 3 == 0 ? ".JPG" : i % 3 == 1 ? ".jpg" : ".png";
        const int fd =
            ::open((folder + "/IMG_" + std::to_string(i) + ext).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) std::abort();
        ::close(fd);
      }
    }
    std::atexit([] { std::filesystem::remove_all(BigTree()); });
    return std::string(pattern);
  }();
  return root;
}

}  // namespace velora::bench
