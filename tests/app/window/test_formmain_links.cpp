// The product's web addresses and the user guide: an address left empty hides what would
// open it, F1 falls back to the guide installed with the program, and the guide the build
// made is where the program looks for it.
#include <QAction>
#include <QFile>
#include <QPushButton>
#include <fstream>

#include "controls/internet_label.h"
#include "mainform_fixture.h"
#include "window/user_guide.h"

using namespace velora::app;
using namespace velora::app::testing;
using velora::FolderPart;
using velora::ForceFolder;

namespace {

// One flag for each thing a web address or the guide can make visible; support and manual each
// count as shown only when both the menu item and the button on the resizer tab are.
struct Shown {
  bool www, programPage, similar, support, manual;
};

Shown WhatShows(const TMainForm& f) {
  // isVisibleTo measures the label and the buttons against their own panel or tab, so the result
  // does not depend on which page is active; the menu actions are checked with isVisible.
  return {f.InternetLabel->isVisibleTo(f.pnlHeader), f.mnuProgramPage->isVisible(),
          f.mnuCompanyPage->isVisible(),
          f.mnuSupport->isVisible() && f.btnSupport->isVisibleTo(f.tabResizer),
          f.mnuOnlineHelp->isVisible() && f.btnManual->isVisibleTo(f.tabResizer)};
}

}  // namespace

TEST_F(MainFormTest, EachEmptyAddressHidesWhatWouldOpenIt) {
  const std::string guide = pictures.Write("guide.html", "<html></html>");
  struct Case {
    TWebAddresses links;
    std::string userGuide;
    Shown shown;
  };
  // The addresses are, in order, the product page, the web manual, the vendor's page and the
  // support page; the product page alone drives both the header label and the program page item,
  // and a web manual or an installed guide shows the manual items.
  const Case cases[] = {
      {{}, "", {false, false, false, false, false}},
      {{}, guide, {false, false, false, false, true}},
      {{"http://127.0.0.1:9/p", "", "", ""}, "", {true, true, false, false, false}},
      {{"", "http://127.0.0.1:9/m", "", ""}, "", {false, false, false, false, true}},
      {{"", "", "http://127.0.0.1:9/v", ""}, "", {false, false, true, false, false}},
      {{"", "", "", "http://127.0.0.1:9/s"}, "", {false, false, false, true, false}},
  };
  // The fixture's links and userGuide are set before ReadyForm because MakeForm copies them into
  // each new window; ReadyForm's settings write also ends the window of the previous pass.
  for (size_t i = 0; i < std::size(cases); ++i) {
    links = cases[i].links;
    userGuide = cases[i].userGuide;
    TMainForm& f = ReadyForm();
    const Shown shown = WhatShows(f);
    EXPECT_EQ(shown.www, cases[i].shown.www) << i;
    EXPECT_EQ(shown.programPage, cases[i].shown.programPage) << i;
    EXPECT_EQ(shown.similar, cases[i].shown.similar) << i;
    EXPECT_EQ(shown.support, cases[i].shown.support) << i;
    EXPECT_EQ(shown.manual, cases[i].shown.manual) << i;
  }
}

TEST_F(MainFormTest, EveryLinkOpensItsOwnAddress) {
  links = {"http://127.0.0.1:9/product", "http://127.0.0.1:9/manual", "http://127.0.0.1:9/vendor",
           "http://127.0.0.1:9/forum"};
  // The header label's address reaches the desktop directly rather than the shell hook, so it is
  // checked here and never appears in `opened`.
  OpenedUrls desktop;  // the header label hands its address to the desktop itself
  TMainForm& f = ReadyForm();
  emit f.InternetLabel->Click();
  ASSERT_EQ(desktop.urls.size(), 1u);
  EXPECT_EQ(desktop.urls[0], QUrl("http://127.0.0.1:9/product"));
  f.mnuProgramPage->trigger();
  f.mnuCompanyPage->trigger();
  f.mnuSupport->trigger();
  QTest::keyClick(&f, Qt::Key_F1);
  f.btnManual->click();
  f.lblAspectClick();
  // The three menu items give product, vendor and forum; F1, the manual button and the aspect
  // label each open the web manual.
  const std::vector<std::string> expected = {
      "http://127.0.0.1:9/product", "http://127.0.0.1:9/vendor", "http://127.0.0.1:9/forum",
      "http://127.0.0.1:9/manual",  "http://127.0.0.1:9/manual", "http://127.0.0.1:9/manual"};
  EXPECT_EQ(opened, expected);
  // The welcome text names the vendor's page on the line after its sentence.
  EXPECT_TRUE(f.WelcomeText.contains("for more downloads.\nhttp://127.0.0.1:9/vendor"));
}

TEST_F(MainFormTest, WithoutAWebManualF1OpensTheInstalledGuide) {
  userGuide = pictures.Write("user-guide.html", "<html></html>");
  TMainForm& f = ReadyForm();
  QTest::keyClick(&f, Qt::Key_F1);
  f.btnManual->click();
  // With no web manual, F1 and the manual button both open the installed guide's path.
  const std::vector<std::string> expected = {userGuide, userGuide};
  EXPECT_EQ(opened, expected);
  // Without a vendor's site the log starts as the plain log it is: no sentence that
  // points nowhere.
  EXPECT_FALSE(f.WelcomeText.contains("web site"));
}

// Before any guide is written the lookup is empty; afterwards each program folder finds the copy
// under its own prefix, not the other one.
TEST(UserGuide, FoundBesideTheProgramInstalledOrBuilt) {
  velora::test::TempDir root;
  const std::string relative = UserGuideBelowPrefix();
  ForceFolder(root.Path("usr/bin/"));
  ForceFolder(root.Path("build/src/app/"));
  EXPECT_EQ(FindUserGuide(root.Path("usr/bin/")), "");
  for (const std::string prefix : {"usr/", "build/"}) {
    const std::string guide = root.Path(prefix + relative);
    ForceFolder(FolderPart(guide));
    std::ofstream(guide) << "<html></html>";
  }
  EXPECT_EQ(FindUserGuide(root.Path("usr/bin/")), root.Path("usr/" + relative));
  EXPECT_EQ(FindUserGuide(root.Path("build/src/app/")), root.Path("build/" + relative));
}

// Reads the guide the build produced and checks its title and some of the words it must contain.
TEST(UserGuide, TheBuildMadeItFromTheProjectsText) {
  const std::string build = VELORA_BINARY_DIR;
  const std::string guide = FindUserGuide(build + "/src/app/");
  ASSERT_FALSE(guide.empty());
  const std::string page = velora::test::ReadFile(guide);
  EXPECT_NE(page.find("<title>Velora Image Resizer user guide</title>"), std::string::npos);
  for (const char* words : {"<h2>Keys</h2>", "F9", "Ctrl+Q", "Start when I log in"}) {
    EXPECT_NE(page.find(words), std::string::npos) << words;
  }
}
