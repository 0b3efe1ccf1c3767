// The image file list with subfolders: what a tree lists and in which order, what it never
// enters, the reading off the window thread with overtaken readings dropped, and the
// order of names as the walk compares them.
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <memory>

#include "controls/TarnoFileListBox.h"
#include "controls/folder_scan.h"
#include "controls/tree_listing.h"
#include "filelist_helpers.h"
#include "folder_fixture.h"

namespace velora::app::test {
namespace {

class FileListTreeTest : public FolderTest {
 protected:
  // A tree with what a photo collection holds, and what the list must pass over.
  void MakeTree() {
    Touch({"b.png", "A.jpg", "notes.txt", "2024/cover.PNG", "2024/May/IMG_2.jpg",
           "2024/May/img_1.jpg", "2024/april/x.gif", "zeta/z.bmp", "Output/old.jpg",
           "2024/Output/old.jpg", ".cache/c.jpg", "2024/.thumbs/t.jpg", "empty/readme.txt"});
    // A link back to the top would loop; a link to a file counts as the file.
    ASSERT_EQ(::symlink("..", Path("2024/loop").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("../b.png", Path("zeta/link.png").toUtf8().constData()), 0);
  }

  // A shown list of the temporary folder.
  std::unique_ptr<TTarnoFileList> List() {
    auto list = std::make_unique<TTarnoFileList>();
    list->resize(240, 400);
    list->show();
    list->ShowFolder(Root() + u'/');
    return list;
  }

  // The tree's entries in list order: the top folder's, then each folder's in turn, the
  // folders ordered as names are.
  const QStringList kTree = {"A.jpg",
                             "b.png",
                             "2024/cover.PNG",
                             "2024/april/x.gif",
                             "2024/May/img_1.jpg",
                             "2024/May/IMG_2.jpg",
                             "zeta/link.png",
                             "zeta/z.bmp"};
};

TEST_F(FileListTreeTest, ListsEveryFolderInTheOrderOfNamesAndEntersNothingItMustNot) {
  MakeTree();
  auto list = List();
  EXPECT_EQ(Names(*list), QStringList({"A.jpg", "b.png"}));

  QSignalSpy listed(list.get(), &TTarnoFileList::Listed);
  list->SetIncludeSubfolders(true);
  // The reading runs off the window thread: nothing is listed before it has ended.
  EXPECT_TRUE(list->Reading());
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(list->Folder(), Root());
  EXPECT_EQ(QDir::currentPath(), Root());
  ASSERT_TRUE(WaitListed(*list));
  EXPECT_EQ(Names(*list), kTree);
  EXPECT_EQ(listed.count(), 1);
  EXPECT_TRUE(messages.empty());
  // Too long for the list, a relative name keeps the file's own name in view.
  EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);

  // The same rules of mask and hidden files hold in every folder.
  list->SetMask("*.png");
  ASSERT_TRUE(WaitListed(*list));
  EXPECT_EQ(Names(*list), QStringList({"b.png", "2024/cover.PNG", "zeta/link.png"}));
  Touch({"2024/May/.hidden.png"});
  list->SetFileType(ftNormal);
  ASSERT_TRUE(WaitListed(*list));
  EXPECT_EQ(Names(*list), QStringList({"b.png", "2024/cover.PNG", "zeta/link.png"}));
  list->SetFileType(TFileType(ftNormal) | ftHidden);
  ASSERT_TRUE(WaitListed(*list));
  EXPECT_EQ(Names(*list),
            QStringList({"b.png", "2024/cover.PNG", "2024/May/.hidden.png", "zeta/link.png"}));
  list->SetMask("*.jpg;*.*");
  ASSERT_TRUE(WaitListed(*list));
  EXPECT_EQ(list->findItems("2024/May/img_1.jpg", Qt::MatchExactly).size(), 2);

  // Off again: the folder alone, read at once.
  list->SetIncludeSubfolders(false);
  EXPECT_FALSE(list->Reading());
  EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
  EXPECT_EQ(Names(*list), QStringList({"A.jpg", "A.jpg", "b.png", "notes.txt"}));
}

TEST_F(FileListTreeTest, RelativeEntriesAreFilesBelowTheFolder) {
  MakeTree();
  auto list = List();
  list->SetIncludeSubfolders(true);
  ASSERT_TRUE(WaitListed(*list));
  const int row = static_cast<int>(kTree.indexOf("2024/May/IMG_2.jpg"));
  ClickRow(*list, row);
  EXPECT_EQ(list->CurrentFileName(), "2024/May/IMG_2.jpg");
  EXPECT_EQ(list->CurrentFilePath(), Path("2024/May/IMG_2.jpg"));

  // Made current by name without touching the selection, and without leaving the folder.
  list->FocusEntry("zeta/z.bmp");
  EXPECT_EQ(list->currentItem()->text(), "zeta/z.bmp");
  EXPECT_EQ(SelectedNames(*list), QStringList({"2024/May/IMG_2.jpg"}));
  // A top entry that is not selected is made current; the list is not narrowed to it.
  list->ShowFolder("b.png");
  EXPECT_EQ(list->currentItem()->text(), "b.png");
  EXPECT_FALSE(list->Reading());
  EXPECT_EQ(list->count(), kTree.size());
  EXPECT_EQ(list->Folder(), Root());
}

TEST_F(FileListTreeTest, AReadingOvertakenByAnotherIsDropped) {
  MakeTree();
  Touch({"other/o.jpg", "other/deeper/d.jpg"});
  auto list = List();
  QSignalSpy listed(list.get(), &TTarnoFileList::Listed);
  list->SetIncludeSubfolders(true);
  list->ShowFolder(Path("other/"));  // before the first reading's result has come back
  list->FocusEntry("deeper/d.jpg");  // waits for the reading
  ASSERT_TRUE(WaitListed(*list));
  QTest::qWait(50);  // the first reading's end, had it not been dropped
  EXPECT_EQ(list->Folder(), Path("other"));
  EXPECT_EQ(Names(*list), QStringList({"o.jpg", "deeper/d.jpg"}));
  EXPECT_EQ(listed.count(), 1);
  EXPECT_EQ(list->currentItem()->text(), "deeper/d.jpg");

  // A plain reading overtakes a tree's too, and a list that goes away stops its reading.
  list->Reread();
  list->SetIncludeSubfolders(false);
  QTest::qWait(50);
  EXPECT_EQ(Names(*list), QStringList({"o.jpg"}));
  list->SetIncludeSubfolders(true);
  list.reset();
  QTest::qWait(50);
}

TEST_F(FileListTreeTest, UnreadableSubfoldersAreReportedOnceAndTheRestIsListed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  MakeTree();
  Touch({"locked/l.jpg", "2024/May/sealed/s.jpg"});
  ASSERT_EQ(::chmod(Path("locked").toUtf8().constData(), 0), 0);
  ASSERT_EQ(::chmod(Path("2024/May/sealed").toUtf8().constData(), 0), 0);
  auto list = List();
  list->SetIncludeSubfolders(true);
  ASSERT_TRUE(WaitListed(*list));
  EXPECT_EQ(Names(*list), kTree);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Error);
  EXPECT_EQ(messages[0].text, "Some subfolders could not be read and are not listed:\r\n" +
                                  Path("2024/May/sealed").toStdString() + "\r\n" +
                                  Path("locked").toStdString());
  ::chmod(Path("locked").toUtf8().constData(), 0700);
  ::chmod(Path("2024/May/sealed").toUtf8().constData(), 0700);
}

TEST_F(FileListTreeTest, AFolderThatCannotBeEnteredIsReportedAtOnceAsWithoutSubfolders) {
  MakeFolder("gone");
  auto list = List();
  list->SetIncludeSubfolders(true);
  ASSERT_TRUE(WaitListed(*list));
  list->ShowFolder(Path("gone/"));
  ASSERT_TRUE(WaitListed(*list));
  ASSERT_TRUE(QDir(Path("gone")).removeRecursively());
  list->Reread();
  EXPECT_FALSE(list->Reading());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "No such file or directory\r\n" + Path("gone").toStdString());
}

TEST_F(FileListTreeTest, AStoppedWalkEndsWithWhatItHas) {
  MakeTree();
  TreeFilter filter;
  filter.Patterns = {"*.*"};
  const std::atomic<bool> stop{true};
  const TreeListing stopped = ListFolderTree(Root(), filter, &stop);
  EXPECT_TRUE(stopped.Entries.isEmpty());
  const TreeListing whole = ListFolderTree(Root(), filter);
  EXPECT_TRUE(whole.TopRead);
  EXPECT_TRUE(whole.Entries.contains("empty/readme.txt"));
  const TreeListing missing = ListFolderTree(Path("missing"), filter);
  EXPECT_FALSE(missing.TopRead);
  EXPECT_EQ(missing.Error, ENOENT);
}

TEST(EncodedNameOrder, AgreesWithTheOrderOnScreen) {
  const char* names[] = {"a",  "A",    "b",      "B.jpg", "_x",    "[y]",   "a.jpg", "a.JPG",
                         "ab", "a b",  "Zeta",   "é.jpg", "É.jpg", "e.jpg", "f.jpg", "10",
                         "9",  ".dot", "~tilde", "ä",     "Z",     "z"};
  for (const char* a : names) {
    for (const char* b : names) {
      EXPECT_EQ(EncodedNameLess(a, b), NameLess(QString::fromUtf8(a), QString::fromUtf8(b)))
          << a << " / " << b;
    }
  }
}

}  // namespace
}  // namespace velora::app::test
