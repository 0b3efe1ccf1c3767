// Reading a folder of 20,000 pictures into the image file list, with the list shown and
// drawn afterwards, as the window does when the user opens such a folder. Target: under
// half a second. And with "Include subfolders", a tree of 100,000 pictures in 5,000 folders
// from the request to the list shown, the window's thread free meanwhile. Target: under 2 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "bench_tree_folder.h"
#include "controls/TarnoFileListBox.h"

namespace {

constexpr int kEntries = 20000;

const QTemporaryDir& BigFolder() {
  static QTemporaryDir folder;
  static const bool filled = [] {
    for (int i = 0; i < kEntries; ++i) {
      // Mixed case and a few types, as a camera's and an editor's files come.
      const char* ext = i % 4 == 0 ? "JPG" : i % 4 == 1 ? "jpg" : i % 4 == 2 ? "png" : "jpeg";
      QFile file(folder.filePath(QStringLiteral("IMG_%1.%2").arg(i, 5, 10, QChar(u'0')).arg(ext)));
      if (!file.open(QIODevice::WriteOnly)) std::abort();
    }
    return true;
  }();
  (void)filled;
  return folder;
}

// An offscreen application for as long as it lives, unless one runs already; the current
// folder (which the list changes) is put back at the end.
class ListBench {
 public:
  ListBench() {
    if (!QCoreApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      app_.emplace(argc_, argv_);
    }
  }
  ~ListBench() { QDir::setCurrent(saved_); }
  ListBench(const ListBench&) = delete;
  ListBench& operator=(const ListBench&) = delete;

 private:
  QString saved_ = QDir::currentPath();
  int argc_ = 1;
  char name_[13] = "velora_bench";
  char* argv_[2] = {name_, nullptr};
  std::optional<QApplication> app_;
};

void ReadFolderIntoList(benchmark::State& state) {
  const ListBench bench;
  const QTemporaryDir& folder = BigFolder();
  velora::app::TTarnoFileList list;
  list.resize(300, 600);
  list.show();
  list.ShowFolder(folder.path() + u'/');
  for (auto _ : state) {
    list.Reread();
    QCoreApplication::processEvents();  // layout and drawing of the rows in view
  }
  if (list.count() != kEntries) state.SkipWithError("not every entry was listed");
  state.counters["entries"] = list.count();
}

// From Refresh to the tree's list drawn; the longest time the window's thread handled no
// events meanwhile (a timer that fires every 5 ms, the gap between two firings less 5 ms).
void ReadTreeIntoList(benchmark::State& state) {
  const ListBench bench;
  const QString root = QString::fromStdString(velora::bench::BigTree());
  velora::app::TTarnoFileList list;
  list.resize(300, 600);
  list.show();
  list.ShowFolder(root + u'/');
  list.SetIncludeSubfolders(true);
  QEventLoop loop;
  QObject::connect(&list, &velora::app::TTarnoFileList::Listed, &loop, &QEventLoop::quit);
  if (list.Reading()) loop.exec();

  qint64 longestGap = 0;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout,
                   [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
  for (auto _ : state) {
    sinceTick.start();
    ticker.start();
    list.Reread();
    loop.exec();
    QCoreApplication::processEvents();  // layout and drawing of the rows in view
    longestGap = std::max(longestGap, sinceTick.elapsed());  // filling and drawing count too
    ticker.stop();
  }
  const int expected = velora::bench::kTreeFolders * velora::bench::kTreePerFolder;
  if (list.count() != expected) state.SkipWithError("not every picture was listed");
  state.counters["pictures"] = list.count();
  state.counters["stall_ms"] = static_cast<double>(std::max<qint64>(longestGap - 5, 0));
}

const bool registered = [] {
  benchmark::RegisterBenchmark("filelist/read/20000_entries", ReadFolderIntoList)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
  // The window's thread waits for the worker: its processor time says nothing.
  benchmark::RegisterBenchmark("filelist/tree/100000_pictures_5000_folders", ReadTreeIntoList)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  return true;
}();

}  // namespace
