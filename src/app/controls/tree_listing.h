#pragma once
// The entries of a file list that includes subfolders: the top folder's files first, then
// each subfolder's, as names relative to the top folder ("2024/May/IMG_1.jpg"), every
// folder's files and subfolders in the list's order of names. Safe to run on any thread:
// it touches no widget and no process-wide state (the current folder included).
#include <QString>
#include <QStringList>
#include <atomic>

namespace velora::app {

// Which files are listed, as the list's mask and file types say.
struct TreeFilter {
  QStringList Patterns;    // the mask's patterns; a name matching several is listed once each
  bool Hidden = false;     // names starting with a dot are listed
  bool EveryEntry = true;  // without it only hidden (when listed) or read-only files are
  bool ReadOnly = false;   // read-only files count as carrying a chosen attribute
};

struct TreeListing {
  bool TopRead = false;  // the top folder itself could be read
  int Error = 0;         // errno when it could not
  QStringList Entries;
  QStringList Unreadable;  // subfolders that could not be read, as full paths
};

// Reads `folder` (absolute) and its subfolders as the engine's tree walk does: "Output"
// folders, hidden folders and links to folders are never entered. Ends early, with what
// it has, once `stop` is true.
TreeListing ListFolderTree(const QString& folder, const TreeFilter& filter,
                           const std::atomic<bool>* stop = nullptr);

}  // namespace velora::app
