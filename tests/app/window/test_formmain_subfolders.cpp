// "Include subfolders": the box beside the filter box, the list of a tree with relative
// names, the preview and the runs of relative entries (outputs in the same subfolders
// under Output/), and the box's place in the settings file.
#include <unistd.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "mainform_fixture.h"

// After the window's fixture, whose "test::" means the engine's test helpers.
#include "filelist_helpers.h"

using namespace velora::app;
using namespace velora::app::testing;

namespace {

class SubfoldersTest : public MainFormTest {
 protected:
  // The top folder's pictures, two levels of subfolders, and what the list never enters:
  // earlier outputs, a hidden folder and a link back up the tree.
  void MakeTree() {
    for (const char* folder : {"2024/May/", "Output/", ".hidden/"})
      velora::ForceFolder(Folder() + folder);
    AddPicture("a.bmp", 40, 20, 1);
    AddPicture("2024/b.bmp", 30, 24, 2);
    AddPicture("2024/May/a.bmp", 24, 30, 3);
    AddPicture("2024/May/C.bmp", 16, 16, 4);
    AddPicture("Output/old.bmp", 8, 8, 5);
    AddPicture(".hidden/h.bmp", 8, 8, 6);
    ASSERT_EQ(::symlink("..", (Folder() + "2024/loop").c_str()), 0);
  }
  const QStringList kTree = {"a.bmp", "2024/b.bmp", "2024/May/a.bmp", "2024/May/C.bmp"};

  // A window that starts with the box on, as a settings file that says so makes it.
  TMainForm& TreeForm() { return ReadyForm("chkIncludeSubfolders=1\n"); }

  static QCheckBox* Box(TMainForm& f) { return f.findChild<QCheckBox*>("chkIncludeSubfolders"); }
  bool Exists(const std::string& relative) const {
    return QFileInfo::exists(QString::fromStdString(Folder() + relative));
  }
};

TEST_F(SubfoldersTest, TheBoxListsTheTreeAndItsPicturesPreviewAndConvertIntoTheSameSubfolders) {
  MakeTree();
  TMainForm& f = ReadyForm();
  QCheckBox* box = Box(f);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Include subfolders");
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(velora::app::test::Names(*f.FileList), QStringList({"a.bmp"}));

  QTest::mouseClick(box, Qt::LeftButton);
  // While the tree is read, the status line says so rather than show an empty list alone.
  if (f.FileList->Reading()) {
    EXPECT_EQ(Status().toStdString(), "Reading the subfolders of " + pictures.Root() + " ...");
  }
  ASSERT_TRUE(velora::app::test::WaitListed(*f.FileList));
  EXPECT_EQ(velora::app::test::Names(*f.FileList), kTree);
  EXPECT_EQ(Status(), "");

  // A click on a relative entry shows that picture.
  velora::app::test::ClickRow(*f.FileList, 2);
  EXPECT_EQ(Status().toStdString(), "Current image: " + Folder() + "2024/May/a.bmp");
  ASSERT_NE(f.imgLoader->Picture().Graphic(), nullptr);
  EXPECT_EQ(f.imgLoader->Picture().Graphic()->Width(), 24);

  // The same name in two folders: two outputs, each in its own folder, neither numbered.
  QTest::keyClick(&f, Qt::Key_F4);
  QTest::keyClick(&f, Qt::Key_F9);
  const QString log = f.JobLogText();
  qsizetype at = 0;
  for (const char* output : {"a.jpg", "2024/b.jpg", "2024/May/a.jpg", "2024/May/C.jpg"}) {
    const QString line =
        QString::fromStdString("File resized and saved as: " + Folder() + "Output/" + output);
    const qsizetype found = log.indexOf(line, at);
    EXPECT_GE(found, at) << output << "\n" << log.toStdString();
    at = found;
    EXPECT_TRUE(Exists(std::string("Output/") + output)) << output;
  }
  EXPECT_FALSE(Exists("Output/2024/May/a (2).jpg"));
  // The list followed the run through the subfolders' entries and stayed on its folder.
  EXPECT_EQ(f.FileList->currentItem()->text(), "2024/May/C.bmp");
  EXPECT_EQ(f.FileList->Folder().toStdString() + "/", Folder());
  EXPECT_EQ(velora::app::test::Names(*f.FileList), kTree);
  EXPECT_FALSE(Exists("Output/Output"));
  EXPECT_TRUE(messages.empty());

  // A double click converts that one picture into its subfolder, made again if need be.
  ASSERT_TRUE(QDir(QString::fromStdString(Folder() + "Output/2024")).removeRecursively());
  const QRect row = f.FileList->visualItemRect(f.FileList->item(1));
  QTest::mouseDClick(f.windowHandle(), Qt::LeftButton, {},
                     f.FileList->viewport()->mapTo(&f, row.center()));
  QApplication::processEvents();  // the run starts once the click is handled
  EXPECT_TRUE(f.JobLogText().endsWith(
      QString::fromStdString("File resized and saved as: " + Folder() + "Output/2024/b.jpg")))
      << f.JobLogText().toStdString();
  EXPECT_TRUE(Exists("Output/2024/b.jpg"));
  EXPECT_FALSE(Exists("Output/2024/May"));
}

TEST_F(SubfoldersTest, TheWindowWritesTheSameTreeAsTheCommandLine) {
  MakeTree();
  TMainForm& f = TreeForm();
  ASSERT_TRUE(velora::app::test::WaitListed(*f.FileList));
  f.radSameWidth->setChecked(true);
  f.spnWH->SetValue(13);
  f.actSellAll->trigger();
  f.actStart->trigger();

  velora::test::TempDir cliOut;
  const std::string command = CliCommand("--mode width --side 13 --recursive", cliOut.Root());
  ASSERT_EQ(velora::test::RunCommand(command), 0) << command;
  for (const char* name : {"a.jpg", "2024/b.jpg", "2024/May/a.jpg", "2024/May/C.jpg"}) {
    const std::string mine = velora::test::ReadFile(Folder() + "Output/" + name);
    ASSERT_FALSE(mine.empty()) << name;
    EXPECT_EQ(mine, velora::test::ReadFile(cliOut.Path(name))) << name;
  }
}

TEST_F(SubfoldersTest, TheBoxIsStoredAndAFileWithoutItsKeyLoadsItOff) {
  MakeTree();
  // A file written before the box existed: off, the folder alone.
  TMainForm& older = ReadyForm();
  EXPECT_FALSE(Box(older)->isChecked());
  EXPECT_FALSE(older.FileList->IncludeSubfolders());
  older.close();
  EXPECT_NE(SettingsText().find("chkIncludeSubfolders=0"), std::string::npos);

  // Turned on by the user, it comes back on: the tree listed, its first entry selected and
  // shown once the list has been read.
  TMainForm& on = ReadyForm();
  QTest::mouseClick(Box(on), Qt::LeftButton);
  on.close();
  EXPECT_NE(SettingsText().find("chkIncludeSubfolders=1"), std::string::npos);
  TMainForm& again = MakeForm();
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_TRUE(Box(again)->isChecked());
  EXPECT_TRUE(again.FileList->IncludeSubfolders());
  ASSERT_TRUE(velora::app::test::WaitListed(*again.FileList));
  EXPECT_EQ(velora::app::test::Names(*again.FileList), kTree);
  EXPECT_EQ(velora::app::test::SelectedNames(*again.FileList), QStringList({"a.bmp"}));
  EXPECT_EQ(Status().toStdString(), "Current image: " + Folder() + "a.bmp");

  // Off again by the user: stored off.
  QTest::mouseClick(Box(again), Qt::LeftButton);
  EXPECT_EQ(velora::app::test::Names(*again.FileList), QStringList({"a.bmp"}));
  again.close();
  EXPECT_NE(SettingsText().find("chkIncludeSubfolders=0"), std::string::npos);
}

TEST_F(SubfoldersTest, WhatWaitsForTheTreeAndWhatCannotBeMade) {
  MakeTree();
  TMainForm& f = TreeForm();
  // "Resize selected" before the tree is read: nothing starts, the user is told why.
  f.actRefresh->trigger();
  ASSERT_TRUE(f.FileList->Reading());
  EXPECT_EQ(Status().toStdString(), "Reading the subfolders of " + pictures.Root() + " ...");
  f.actStartExecute();
  EXPECT_EQ(Texts(velora::MessageKind::Warning),
            std::vector<std::string>{
                "The list of pictures is still being read. Please wait until it is shown."});
  EXPECT_FALSE(f.JobLogText().contains("NEW BATCH JOB STARTED"));

  // Pictures dropped on the window are selected once their folder's tree has been read.
  f.OpenPaths({QString::fromStdString(Folder() + "2024/May/C.bmp"),
               QString::fromStdString(Folder() + "2024/May/a.bmp")});
  EXPECT_TRUE(f.FileList->Reading());
  ASSERT_TRUE(velora::app::test::WaitListed(*f.FileList));
  EXPECT_EQ(velora::app::test::SelectedNames(*f.FileList), QStringList({"a.bmp", "C.bmp"}));

  // A subfolder under Output/ that cannot be made: one error, and the run ends before it starts.
  f.edtPath->setText(QString::fromStdString(Folder()));
  ASSERT_TRUE(velora::app::test::WaitListed(*f.FileList));
  std::ofstream(Folder() + "Output/2024") << "a file in the folder's place";
  messages.clear();
  f.actSellAll->trigger();
  f.actStart->trigger();
  const auto errors = Texts(velora::MessageKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Cannot create the output folder: " + Folder() + "Output/2024/", 0), 0u)
      << errors[0];
  EXPECT_FALSE(f.JobLogText().contains("NEW BATCH JOB STARTED"));
  EXPECT_FALSE(Exists("Output/a.jpg"));
  EXPECT_TRUE(f.actStart->isEnabled());
}

}  // namespace
