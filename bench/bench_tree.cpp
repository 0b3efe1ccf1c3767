// velora-resize reading a tree of 100,000 pictures in 5,000 folders into one list of relative
// names, as a run over a photo collection with its subfolders does before it starts. Target: the
// list in under 2 s.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_tree_folder.h"
#include "sources.h"

namespace {

using velora::bench::BigTree;
using velora::bench::kTreeFolders;
using velora::bench::kTreePerFolder;

void ReadTree(benchmark::State& state) {
  const std::string& root = BigTree();
  size_t files = 0;
  for (auto _ : state) {
    // What velora-resize --recursive does: the walk, the picture names, the list order
    // without regard to case, and each picture's output folder.
    files = velora::cli::CollectSources({root}, true).Files.size();
  }
  if (files != static_cast<size_t>(kTreeFolders) * kTreePerFolder)
    state.SkipWithError("files missing");
  state.counters["pictures"] = static_cast<double>(files);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("tree/read/100000_pictures_5000_folders", ReadTree)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  return true;
}();

}  // namespace
