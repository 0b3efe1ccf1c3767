/*
 * Lists one folder through opendir and readdir, skipping "." and "..", passing each decoded name
 * to the caller's filter and classifying the accepted entries as file, folder or other. Entries
 * gather in a local vector and reach the caller's vector only after the read has run to its end
 * without error. NameLess and EncodedNameLess give one on-screen order; the second compares plain
 * ASCII names byte by byte and decodes the rest. AbsoluteFolder joins a relative path to a base
 * and cleans the result.
 */
#include "controls/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace velora::app {

namespace {

// Closes the directory on every return from ScanFolder, including the early error return.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

EntryKind KindOf(int dirFd, const dirent& entry) {
  switch (entry.d_type) {
    case DT_REG:
      return EntryKind::File;
    case DT_DIR:
      return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
      break;  // follow the link, or ask a file system that does not tell
    default:
      return EntryKind::Other;
  }
  struct stat st {};
  // Flags 0 follow the link to its target, so a dangling link fails here and becomes Other.
  if (::fstatat(dirFd, entry.d_name, &st, 0) != 0) return EntryKind::Other;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

}  // namespace

bool ScanFolder(const QString& folder, const std::function<bool(const QString& name)>& wanted,
                std::vector<FolderEntry>& entries) {
  const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.constData()));
  if (!dir) return false;
  const int dirFd = ::dirfd(dir.get());
  std::vector<FolderEntry> found;
  for (;;) {
    // Cleared before each call so that, after a null readdir, errno reflects only readdir and not
    // the filter or KindOf.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) break;
    const char* raw = entry->d_name;
    if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
    QString name = QFile::decodeName(raw);
    if (!wanted(name)) continue;
    found.push_back({std::move(name), KindOf(dirFd, *entry)});
  }
  // A read error ends the loop like the end of the folder does; only errno tells them apart.
  if (errno != 0) return false;
  entries.insert(entries.end(), std::make_move_iterator(found.begin()),
                 std::make_move_iterator(found.end()));
  return true;
}

bool NameLess(const QString& a, const QString& b) {
  const int order = QString::compare(a, b, Qt::CaseInsensitive);
  // Example: "a.jpg" and "A.jpg" are equal when case is ignored, so exact order decides, and
  // "A.jpg" comes first because 'A' is 0x41.
  return order != 0 ? order < 0 : a < b;
}

bool EncodedNameLess(const std::string& a, const std::string& b) {
  const auto ascii = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  if (!ascii(a) || !ascii(b))
    return NameLess(QFile::decodeName(a.c_str()), QFile::decodeName(b.c_str()));
  // As NameLess does it: letters folded to lower case first, then the exact characters.
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const char la = lower(a[i]), lb = lower(b[i]);
    if (la != lb) return la < lb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

QString AbsoluteFolder(const QString& base, const QString& path) {
  // Example: base "/home/u" and path "../x" give "/home/u/../x", which cleanPath turns into
  // "/home/x".
  const QString full = path.startsWith(u'/') ? path : base + u'/' + path;
  return QDir::cleanPath(full);
}

}  // namespace velora::app
