/*
 * Lists a folder tree by letting ReadFolderTree walk it with a name filter and the EncodedNameLess
 * order, then turning its relative file paths into Entries. The filter lambda applies the
 * hidden-name rule and the mask patterns, and it records in repeats each name that more than one
 * pattern matches. The second pass reads those counts back to list such a file once per match.
 * When EveryEntry is off, that pass also drops files without a chosen attribute.
 */
#include "controls/tree_listing.h"

#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <string>
#include <unordered_map>

#include "controls/file_mask.h"
#include "controls/folder_scan.h"
#include "util/folder_tree.h"

namespace velora::app {

TreeListing ListFolderTree(const QString& folder, const TreeFilter& filter,
                           const std::atomic<bool>* stop) {
  // How often each accepted name is listed, where that is more than once; the count
  // depends on the name alone, so names repeated in other folders share it.
  std::unordered_map<std::string, int> repeats;
  const auto wanted = [&](const std::string& raw) {
    const QString name = QFile::decodeName(raw.c_str());
    if (IsHiddenName(name) && !filter.Hidden) return false;
    int matches = 0;
    for (const QString& pattern : filter.Patterns) {
      if (MatchesPattern(pattern, name)) ++matches;
    }
    // Example: "IMG_1.jpg" matches both "*.jpg" and "IMG*", so it is stored with 2 and listed
    // twice.
    if (matches > 1) repeats[raw] = matches;
    return matches > 0;
  };

  TreeListing listing;
  const std::string top = QFile::encodeName(folder).toStdString();
  FolderTree tree;
  errno = 0;
  listing.TopRead = ReadFolderTree(top, wanted, EncodedNameLess, tree, stop);
  if (!listing.TopRead) {
    // A failure that leaves errno at zero is still reported, as EACCES.
    listing.Error = errno != 0 ? errno : EACCES;
    return listing;
  }

  // "/" already ends in a slash, so the root plus "a" gives "/a" rather than "//a".
  const std::string prefix = top == "/" ? top : top + "/";
  listing.Entries.reserve(static_cast<qsizetype>(tree.Files.size()));
  for (const std::string& relative : tree.Files) {
    const size_t slash = relative.rfind('/');
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (!filter.EveryEntry) {
      const bool carries = (filter.Hidden && name[0] == '.') ||
                           (filter.ReadOnly && ::access((prefix + relative).c_str(), W_OK) != 0);
      if (!carries) continue;
    }
    const QString text = QFile::decodeName(relative.c_str());
    const auto repeated = repeats.find(name);
    const int times = repeated == repeats.end() ? 1 : repeated->second;
    for (int i = 0; i < times; ++i) listing.Entries.append(text);
  }
  for (const std::string& path : tree.Unreadable) {
    listing.Unreadable.append(QFile::decodeName(path.c_str()));
  }
  return listing;
}

}  // namespace velora::app
