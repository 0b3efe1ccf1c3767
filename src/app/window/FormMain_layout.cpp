// The main window's layout: every control with its name, caption, hint and design value.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "controls/LabelField.h"
#include "controls/PATHEdit.h"
#include "controls/PageControl.h"
#include "controls/SpinEdit.h"
#include "controls/TarnoFileListBox.h"
#include "controls/TicksLabel.h"
#include "controls/click_label.h"
#include "controls/internet_label.h"
#include "preview/PreviewImage.h"
#include "resample/filters.h"
#include "window/FormMain.h"

namespace velora::app {

namespace {

// Hints are written with "\r\n" (and a lone "\r") as line breaks.
QString HintText(const char* text) {
  QString hint = QString::fromUtf8(text);
  // The two-character break is replaced first; replacing '\r' first would turn each "\r\n" into
  // "\n\n" and show a blank line. For example "a\r\nb\rc" becomes "a\nb\nc".
  hint.replace("\r\n", "\n");
  hint.replace('\r', '\n');
  return hint;
}

// Returns the pointer it was given, typed as W*, so a new widget can be named, hinted and stored
// in a typed member in one expression. When hint is null, any tooltip already set is left alone.
template <typename W>
W* Named(W* widget, const char* name, const char* hint = nullptr) {
  widget->setObjectName(name);
  if (hint) widget->setToolTip(HintText(hint));
  return widget;
}

QColor Rgb(int r, int g, int b) {
  return QColor(r, g, b);
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  // palette() hands back the widget's current palette; a modified copy must be set back for the
  // change to take effect, and the other roles keep their values.
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

// A background of the widget's own colour.
void Paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  SetColour(widget, role, colour);
  // Without auto-fill the widget leaves its background unpainted and the colour set above would
  // not show.
  widget->setAutoFillBackground(true);
}

// A list of fixed choices, each row holding its choice as the row's data, with the label
// that names it.
template <class Choice>
QComboBox* ChoiceList(QLabel* label, const char* name, const char* hint,
                      std::initializer_list<std::pair<const char*, Choice>> rows) {
  auto* list = Named(new QComboBox, name, hint);
  // The row's data is stored as an int, not as Choice, so a reader gets an int back and must cast
  // it to the enum itself.
  for (const auto& [text, value] : rows) list->addItem(text, static_cast<int>(value));
  // As buddy, the list takes focus when the label's mnemonic is used.
  label->setBuddy(list);
  return list;
}

QPushButton* Button(const char* name, const char* caption, const char* hint = nullptr) {
  // The caption is read as UTF-8; a null hint leaves the button without a tooltip.
  auto* button = Named(new QPushButton(QString::fromUtf8(caption)), name, hint);
  // A focused button takes Enter itself, as buttons do on every desktop.
  button->setAutoDefault(true);
  return button;
}

QPushButton* ActionButton(const char* name, QAction* action) {
  // Created with an empty caption because the text comes from the action just below.
  auto* button = Button(name, "");
  button->setText(action->text());
  button->setToolTip(action->toolTip());
  button->setEnabled(action->isEnabled());
  // A click goes through the action, so the button, the menu entry and the shortcut all run the
  // same slot.
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
  // Connected with the button as context, so the connection ends when the button is destroyed.
  // Only the enabled state and the text follow the action; a tooltip changed later on the action
  // is not copied. For example, btnAbort starts disabled because actAbort does, and it enables
  // when actAbort does.
  QObject::connect(action, &QAction::changed, button, [button, action] {
    button->setEnabled(action->isEnabled());
    button->setText(action->text());
  });
  return button;
}

}  // namespace

// Creates an action owned by owner, with an optional hint as tooltip and an optional shortcut. An
// empty shortcut, as for actExit, leaves the action with no key.
QAction* MakeAction(QObject* owner, const char* name, const char* caption, const char* hint,
                    QKeySequence shortcut) {
  auto* action = new QAction(QString::fromUtf8(caption), owner);
  action->setObjectName(name);
  if (hint) action->setToolTip(HintText(hint));
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    // Window context lets the key work wherever focus is inside this window, not only while the
    // menu or the button has focus.
    action->setShortcutContext(Qt::WindowShortcut);
  }
  return action;
}

void TMainForm::BuildActions() {
  // Each action gets a function key: F9 starts, F11 aborts, F5 refreshes and F4 selects all.
  actStart =
      MakeAction(this, "actStart", "Resize selected",
                 "Start the resizing process. \rOnly the pictures selected will be processed.",
                 QKeySequence(Qt::Key_F9));
  actAbort = MakeAction(this, "actAbort", "Abort", "Stop the batch resize process",
                        QKeySequence(Qt::Key_F11));
  actAbort->setEnabled(false);  // only a running batch can be aborted
  actRefresh = MakeAction(this, "actRefresh", "Refresh files", nullptr, QKeySequence(Qt::Key_F5));
  actSellAll = MakeAction(this, "actSellAll", "Select all", nullptr, QKeySequence(Qt::Key_F4));
  actExit = MakeAction(this, "actExit", "Exit", nullptr, QKeySequence());
  // A shortcut fires only for an action added to a visible widget; adding all five to the form
  // makes the keys work even for actions shown in no menu, such as actSellAll.
  for (QAction* action : {actStart, actAbort, actRefresh, actSellAll, actExit}) addAction(action);
}

void TMainForm::BuildMenus() {
  mnuOp = menuBar()->addMenu("&Operations");
  mnuOp->setObjectName("mnuOp");
  // The mnu members are the same QAction objects as the act ones, so disabling actAbort also greys
  // its menu entry and btnAbort.
  mnuStart = actStart;
  mnuAbort = actAbort;
  mnuRefresh = actRefresh;
  mnuOp->addAction(actStart);
  mnuOp->addAction(actAbort);
  mnuOp->addAction(actRefresh);
  // Created with Ctrl+F4 alone; the line below replaces that single key with the two-key list.
  mnuExit2 = MakeAction(this, "mnuExit2", "E&xit", nullptr, QKeySequence(Qt::CTRL | Qt::Key_F4));
  // The desktops' standard Quit key works beside the program's own Ctrl+F4 (written out:
  // QKeySequence::Quit is empty where the platform's key scheme has no Quit key).
  mnuExit2->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Q)});
  mnuOp->addAction(mnuExit2);
  // Added to the form as well so both keys work while the menu is closed.
  addAction(mnuExit2);

  mnuInfo = menuBar()->addMenu("&Info");
  mnuInfo->setObjectName("mnuInfo");
  // Actions made by addAction(text) belong to the menu, carry no hint and no shortcut, and are
  // named just after.
  mnuAbout = mnuInfo->addAction("About");
  mnuAbout->setObjectName("mnuAbout");
  mnuOnlineHelp =
      MakeAction(this, "mnuOnlineHelp", "Online manual", nullptr, QKeySequence(Qt::Key_F1));
  mnuInfo->addAction(mnuOnlineHelp);
  addAction(mnuOnlineHelp);
  mnuSupport = mnuInfo->addAction("Online support");
  mnuSupport->setObjectName("mnuSupport");
  mnuUpdates = mnuInfo->addAction("Check for updates");
  mnuUpdates->setObjectName("mnuUpdates");
  mnuInfo->addSeparator();
  mnuProgramPage = mnuInfo->addAction("Program web page");
  mnuProgramPage->setObjectName("mnuProgramPage");
  mnuCompanyPage = mnuInfo->addAction("Similar software");
  mnuCompanyPage->setObjectName("mnuCompanyPage");
  mnuInfo->addSeparator();
  mnuLicense = mnuInfo->addAction("License agreement");
  mnuLicense->setObjectName("mnuLicense");

  // The popup holds only actExit, which is also reachable as mnuExit.
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("PopupMenu");
  mnuExit = actExit;
  PopupMenu->addAction(actExit);
}

QWidget* TMainForm::BuildHeader() {
  pnlHeader = Named(new QFrame, "pnlHeader");
  // A fixed 64-pixel height keeps the header from growing when the window is made taller.
  pnlHeader->setFixedHeight(64);
  Paint(pnlHeader, QPalette::Window, Rgb(192, 200, 191));

  Label6 = Named(new QLabel("Process images in this folder:"), "Label6");
  // A copy of the label's own font, so only the weight changes.
  QFont bold = Label6->font();
  bold.setBold(true);
  Label6->setFont(bold);

  edtPath = Named(new TPathEdit, "edtPath",
                  "Locate the folder that contains the pictures you want to process");
  btnBrowse = Button("btnBrowse", "Browse",
                     "Locate the folder that contains the pictures you want to process");
  FilterCombo = Named(new TFilterComboBox, "FilterCombo",
                      "Select which type of pictures you want to process");
  FilterCombo->setFixedWidth(228);
  chkIncludeSubfolders =
      Named(new QCheckBox("Include subfolders"), "chkIncludeSubfolders",
            "Also list the pictures in every subfolder of this folder (never the \"Output\" "
            "folders).\r\nTheir outputs go into the same subfolders under \"Output\".");
  InternetLabel = Named(new TInternetLabel("www"), "InternetLabel");

  // Five columns: 0 path (the only stretching column), 1 Browse, 2 an empty gap of at least 12
  // pixels, 3 the fixed-width filter box, 4 the subfolder box with the web label above it at the
  // top right.
  auto* grid = new QGridLayout(pnlHeader);
  grid->setContentsMargins(8, 4, 8, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  // The caption spans the path and Browse columns, over the controls it names.
  grid->addWidget(Label6, 0, 0, 1, 2);
  grid->addWidget(InternetLabel, 0, 4, Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(edtPath, 1, 0);
  grid->addWidget(btnBrowse, 1, 1);
  grid->addWidget(FilterCombo, 1, 3);
  // Beside the filter box: both say which files the list shows.
  grid->addWidget(chkIncludeSubfolders, 1, 4);
  grid->setColumnStretch(0, 1);
  grid->setColumnMinimumWidth(2, 12);
  return pnlHeader;
}

QWidget* TMainForm::BuildLeftPanel() {
  pnlLeft = Named(new QFrame, "pnlLeft");
  lblTop = Named(new QLabel("Files to be resized:"), "lblTop");
  lblTop->setFixedHeight(19);
  FileList = Named(new TTarnoFileList, "FileList",
                   "All files in this list will be resized. The output will be placed into the "
                   "\"Output\" folder.");
  // The list's visible area is its viewport, so the viewport is painted, and the list's own
  // palette carries the same Base colour.
  Paint(FileList->viewport(), QPalette::Base, Rgb(222, 222, 207));
  SetColour(FileList, QPalette::Base, Rgb(222, 222, 207));
  btnRefresh = ActionButton("btnRefresh", actRefresh);
  btnSellAll = ActionButton("btnSellAll", actSellAll);
  btnInvert = Button("btnInvert", "Invert selection");

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  buttons->addWidget(btnRefresh);
  buttons->addWidget(btnSellAll);
  buttons->addWidget(btnInvert);
  auto* column = new QVBoxLayout(pnlLeft);
  column->setContentsMargins(6, 4, 2, 6);
  column->setSpacing(2);
  column->addWidget(lblTop);
  // Stretch 1 gives the list all the panel's extra height; the caption and the button row keep
  // their natural heights.
  column->addWidget(FileList, 1);
  column->addLayout(buttons);
  return pnlLeft;
}

QWidget* TMainForm::BuildResizerPage() {
  tabResizer = Named(new QWidget, "tabResizer");

  // Quality.
  pnlTop = Named(new QFrame, "pnlTop");
  // A fixed 88-pixel height keeps the quality block the same height however the page is resized.
  pnlTop->setFixedHeight(88);
  lblQuality1 =
      Named(new QLabel("Quality for the output images:"), "lblQuality1",
            "Recommended: 75-95.\r\rFor best image quality we recommend you to set this to "
            "90-95. If you want small files (for\rexample to send them over a slow "
            "internet connection) and you accept a little bit lower\rimage quality set "
            "this to 75-80. The higher the image quality, the larger the file.");
  trkQuality = Named(new QSlider(Qt::Horizontal), "trkQuality");
  // Quality runs from 5 to 95. With ticks every 10 from the minimum, marks fall at 5, 15, 25 and
  // so on to 95, ten marks in all; Page Up and Page Down move by 10.
  trkQuality->setRange(5, 95);
  trkQuality->setTickInterval(10);
  trkQuality->setTickPosition(QSlider::TicksBelow);
  trkQuality->setPageStep(10);
  trkQuality->setValue(5);
  lblQualityTicks = Named(
      new TTicksLabel("5                                  50                                95",
                      trkQuality),
      "lblQualityTicks");
  QFont small = lblQualityTicks->font();
  small.setFamily("Sans Serif");
  // Seven eighths of the current size: a 9-point font becomes 7.875 points.
  small.setPointSizeF(small.pointSizeF() * 7.0 / 8.0);
  lblQualityTicks->setFont(small);
  lblQuality2 = Named(new QLabel("JPEG quality"), "lblQuality2");
  // Minimum width is the caption's own text width plus 8 pixels, so the caption is never clipped
  // when the slider column takes the space.
  lblQuality2->setMinimumWidth(lblQuality2->fontMetrics().horizontalAdvance("JPEG quality") + 8);
  Label7 = Named(new QLabel("Approximate file size (in KB):"), "Label7",
                 "This is an inaccurate approximation.");
  proBar = Named(new QProgressBar, "proBar");
  proBar->setRange(0, 296);
  // No text on the bar and a fixed 12-pixel height: it shows the estimate only as a fill.
  proBar->setTextVisible(false);
  proBar->setFixedHeight(12);
  // Greyed (for PNG) the estimate's fill fades as its caption does.
  QPalette faded = proBar->palette();
  // The bar draws its fill in the Highlight colour; when disabled it uses the disabled Mid colour
  // instead.
  faded.setColor(QPalette::Disabled, QPalette::Highlight,
                 faded.color(QPalette::Disabled, QPalette::Mid));
  proBar->setPalette(faded);

  // The format beside the quality: PNG leaves the quality aside (see cmbFormatChange).
  static const char* kFormatHint =
      "The file format of the output images.\r\nJPEG and WebP are compressed "
      "with the quality above; PNG is lossless and keeps transparency, as WebP "
      "does.\r\n\"Same as the picture\" keeps JPEG, PNG and WebP pictures in "
      "their format and saves the others as JPEG.";
  lblFormat = Named(new QLabel("Save as:"), "lblFormat", kFormatHint);
  // Rows in the order JPEG, PNG, WebP, Same, each holding its OutputFormat as an int.
  cmbFormat = ChoiceList<OutputFormat>(lblFormat, "cmbFormat", kFormatHint,
                                       {{"JPEG", OutputFormat::Jpeg},
                                        {"PNG", OutputFormat::Png},
                                        {"WebP", OutputFormat::Webp},
                                        {"Same as the picture", OutputFormat::Same}});

  // Three columns: 0 slider and tick labels (stretching), 1 the "JPEG quality" caption with at
  // least 32 pixels, 2 the format caption and list. The size row spans columns 0 and 1 in row 3.
  auto* quality = new QGridLayout(pnlTop);
  quality->setContentsMargins(8, 6, 8, 4);
  quality->setVerticalSpacing(0);
  quality->addWidget(lblQuality1, 0, 0, 1, 2);
  quality->addWidget(trkQuality, 1, 0);
  quality->addWidget(lblQuality2, 1, 1);
  quality->addWidget(lblQualityTicks, 2, 0);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(Label7);
  sizeRow->addWidget(proBar, 1);
  quality->addLayout(sizeRow, 3, 0, 1, 2);
  quality->addWidget(lblFormat, 0, 2);
  quality->addWidget(cmbFormat, 1, 2);
  quality->setColumnStretch(0, 1);
  quality->setColumnMinimumWidth(1, 32);

  // Mode.
  grpImgSize = Named(new QGroupBox("I want to:"), "grpImgSize");
  // The group box's caption is bold; children placed in it would inherit that font.
  QFont boldCaption = grpImgSize->font();
  boldCaption.setBold(true);
  grpImgSize->setFont(boldCaption);
  // Returns the widget with an explicit non-bold weight; a weight a widget sets itself overrides
  // what it would inherit, so captions stay plain inside the bold group. Each is applied before
  // the widget is added to the layout.
  auto plain = [&](QWidget* w) {
    QFont f = w->font();
    f.setBold(false);
    w->setFont(f);
    return w;
  };
  radXDecrease = Named(new QRadioButton("Decrease image size x times"), "radXDecrease",
                       "This will make each output image x times smaller.");
  radXIncrease = Named(new QRadioButton("Increase image size x times (magnify)"), "radXIncrease",
                       "This will magnify each output image x times.");
  radSameSize =
      Named(new QRadioButton("Make all images of the same width and height"), "radSameSize",
            "This will make all output images to have the same width and height.\r\nYou "
            "must specify the width and height in the red box.\r\nYou may distort your "
            "images if they have a ratio different from the one chosen.");
  radSameWidth = Named(new QRadioButton("Make all images of the same width:"), "radSameWidth",
                       "This will make all output images to have the same width.\r\nYou must "
                       "specify the width (in pixels) in the blue box.");
  radSameHeight = Named(new QRadioButton("Make all images of the same height:"), "radSameHeight",
                        "This will make all output images to have the same height.\r\nYou must "
                        "specify the height (in pixels) in the blue box.");
  radFitInBox = Named(
      new QRadioButton("Make all images fit in a box of W x H (keep proportions)"), "radFitInBox",
      "This will make each output image as large as fits in the box of the width and height "
      "in the red box.\r\nThe proportions of each image are kept.");
  // Magnify is the mode the window opens in.
  radXIncrease->setChecked(true);
  chkNeverEnlarge = Named(new QCheckBox("Never enlarge"), "chkNeverEnlarge",
                          "Images already no larger than the size you set keep their own size.");
  spnWH = Named(new TSpinEdit(kSideBox), "spnWH", "(in pixels)");
  Paint(spnWH, QPalette::Base, Rgb(202, 216, 223));
  spnWH->setFixedWidth(90);
  // Hidden at start, as is the distortion warning below.
  spnWH->hide();
  lblAspect = Named(new TClickLabel("IMAGE MAY GET DISTORTED"), "lblAspect",
                    "In this mode, the aspect ratio of some images may be broken after resize.");
  lblAspect->setAlignment(Qt::AlignCenter);
  SetColour(lblAspect, QPalette::WindowText, Rgb(254, 63, 35));
  lblAspect->setCursor(Qt::PointingHandCursor);
  lblAspect->hide();

  auto* modes = new QGridLayout(grpImgSize);
  modes->setVerticalSpacing(2);
  const QList<QRadioButton*> radios{radXDecrease, radXIncrease,  radSameSize,
                                    radSameWidth, radSameHeight, radFitInBox};
  // One row per mode, in list order: rows 0 to 5.
  for (int i = 0; i < radios.size(); ++i) modes->addWidget(plain(radios[i]), i, 0);
  // spnWH stands beside the selected caption: one row for each of its two places.
  modes->addWidget(plain(spnWH), 3, 1, Qt::AlignLeft);
  // Rows 6 and 7 come after the six modes and span both columns.
  modes->addWidget(plain(chkNeverEnlarge), 6, 0, 1, 2);
  modes->addWidget(plain(lblAspect), 7, 0, 1, 2);
  modes->setColumnStretch(1, 1);
  // The side box moves between two rows: both keep its height, so no caption moves with it.
  for (const int row : {3, 4}) modes->setRowMinimumHeight(row, spnWH->sizeHint().height());

  // Factor.
  grpX = Named(new QGroupBox("x:"), "grpX", "Increase/decrease the size of your images x times.");
  Paint(grpX, QPalette::Window, Rgb(203, 214, 199));
  spnRound = Named(new TSpinEdit(kRoundBox), "spnRound");
  // The factor shows as 2 . 0 at start, from this box and spnZecimal below.
  spnRound->SetValue(2);
  // The box's line edit accepts at most two characters, so the whole part can be typed up to 99.
  spnRound->findChild<QLineEdit*>()->setMaxLength(2);
  spnRound->SetDigitsOnly(true);
  lblPunct = Named(new QLabel("."), "lblPunct");
  QFont punct = lblPunct->font();
  punct.setBold(true);
  // One and a half times the point size: a 10-point font becomes 15 points.
  punct.setPointSizeF(punct.pointSizeF() * 1.5);
  lblPunct->setFont(punct);
  spnZecimal = Named(new TSpinEdit(kZecimalBox), "spnZecimal");
  spnZecimal->SetValue(0);
  auto* factor = new QHBoxLayout(grpX);
  factor->addWidget(spnRound);
  factor->addWidget(lblPunct);
  factor->addWidget(spnZecimal);
  // The stretch keeps the three boxes packed at the left of the group.
  factor->addStretch(1);

  // Fixed size.
  grpOutRatio = Named(new QGroupBox("Output image size:"), "grpOutRatio", "Size (in pixels)");
  Paint(grpOutRatio, QPalette::Window, Rgb(214, 200, 199));
  spnWidth = Named(new TSpinEdit(kWidthBox), "spnWidth", "Output width (in pixels)");
  // Width starts at 0 and height at 151.
  spnWidth->SetValue(0);
  lblThumbSize = Named(new QLabel(" x "), "lblThumbSize");
  spnHeight = Named(new TSpinEdit(kHeightBox), "spnHeight", "Output height (in pixels)");
  spnHeight->SetValue(151);
  btn43 = Button("btn43", "Set 4/3",
                 "Set 4/3 aspect ratio.\r\nMost computer screens and digital cameras use this "
                 "aspect ratio.");
  // Two rows, so the group is no wider than the factor's group in its place and the page
  // keeps one width whichever of the two shows.
  auto* fixed = new QGridLayout(grpOutRatio);
  fixed->addWidget(spnWidth, 0, 0);
  fixed->addWidget(lblThumbSize, 0, 1);
  fixed->addWidget(spnHeight, 0, 2);
  // The 4/3 button takes the second row alone, left aligned under the three boxes.
  fixed->addWidget(btn43, 1, 0, 1, 3, Qt::AlignLeft);
  // The empty fourth column takes all the extra width, so the boxes stay packed at the left.
  fixed->setColumnStretch(3, 1);
  // Hidden at start: the factor group shows in the shared place instead.
  grpOutRatio->hide();

  // Both mirror their actions; btnAbort starts disabled with actAbort.
  btnStart = ActionButton("btnStart", actStart);
  btnAbort = ActionButton("btnAbort", actAbort);
  QFont startFont = btnStart->font();
  startFont.setBold(true);
  btnStart->setFont(startFont);

  // Preview and quick buttons.
  pnlPreview = Named(new QFrame, "pnlPreview");
  pnlPreview->setFrameShape(QFrame::StyledPanel);
  imgLoader = Named(new TPreviewImage, "imgLoader", "Preview of current selected picture");
  auto* previewLayout = new QVBoxLayout(pnlPreview);
  previewLayout->setContentsMargins(2, 2, 2, 2);
  previewLayout->addWidget(imgLoader);

  pnlQuickBtn = Named(new QFrame, "pnlQuickBtn");
  btnResult = Button("btnResult", "Show result", "Navigate to the output folder.");
  btnManual = Button("btnManual", "Online manual", "Read the online manual");
  btnSupport = Button("btnSupport", "Online support", "Submit a ticket to our help desk");
  auto* quick = new QVBoxLayout(pnlQuickBtn);
  quick->setContentsMargins(0, 0, 0, 0);
  // The stretch above the buttons sets them at the bottom of the column.
  quick->addStretch(1);
  quick->addWidget(btnResult);
  quick->addWidget(btnManual);
  quick->addWidget(btnSupport);

  auto* run = new QVBoxLayout;
  run->addWidget(btnStart);
  run->addWidget(btnAbort);
  // The trailing stretch keeps Start and Abort at the top of their cell.
  run->addStretch(1);

  // The factor group and the fixed-size group share one place: only one shows at a time.
  auto* middle = new QGridLayout;
  // The mode group spans both rows on the left; grpX and grpOutRatio occupy the same cell (0, 1)
  // on the right, with the run buttons beneath.
  middle->addWidget(grpImgSize, 0, 0, 2, 1);
  middle->addWidget(grpX, 0, 1);
  middle->addWidget(grpOutRatio, 0, 1);
  middle->addLayout(run, 1, 1);
  // Extra width is shared 3 to 2: of 50 spare pixels, 30 go to the modes and 20 to the right
  // column.
  middle->setColumnStretch(0, 3);
  middle->setColumnStretch(1, 2);

  // What each mode shows keeps its room while hidden: switching modes never changes the
  // page's size, so neither the window nor the mode buttons move under the pointer.
  for (QWidget* modeControl : {static_cast<QWidget*>(grpX), static_cast<QWidget*>(grpOutRatio),
                               static_cast<QWidget*>(spnWH), static_cast<QWidget*>(lblAspect)}) {
    QSizePolicy policy = modeControl->sizePolicy();
    // A hidden widget keeps its share of the layout, so showing or hiding it never shifts its
    // neighbours.
    policy.setRetainSizeWhenHidden(true);
    modeControl->setSizePolicy(policy);
  }

  auto* bottom = new QHBoxLayout;
  // The preview takes all extra width; the quick buttons keep their natural width.
  bottom->addWidget(pnlPreview, 1);
  bottom->addWidget(pnlQuickBtn);

  auto* page = new QVBoxLayout(tabResizer);
  page->setContentsMargins(6, 6, 6, 6);
  page->addWidget(pnlTop);
  page->addLayout(middle);
  // Only the bottom row stretches, so extra height goes to the preview while the quality and mode
  // blocks keep their sizes.
  page->addLayout(bottom, 1);
  return tabResizer;
}

QWidget* TMainForm::BuildSettingsPage() {
  tabSettings = Named(new QWidget, "tabSettings");

  grpSystem = Named(new QGroupBox("System"), "grpSystem");
  btnDesktopShortcut = Button("btnDesktopShortcut", "Create shortcut",
                              "Create a shortcut to this program on desktop");
  chkAutoStartUp = Named(new QCheckBox("Start when I log in"), "chkAutoStartUp",
                         "This program will start when you log in");
  Label2 = Named(new QLabel("Auto search for updates every                   days"), "Label2");
  spnAutoUpdate = Named(new TSpinEdit(NumberBox{0, 365}), "spnAutoUpdate");
  spnAutoUpdate->SetValue(1);
  auto* system = new QVBoxLayout(grpSystem);
  system->addWidget(btnDesktopShortcut, 0, Qt::AlignLeft);
  system->addWidget(chkAutoStartUp);
  system->addWidget(new TLabelField(Label2, spnAutoUpdate));
  // The stretch pushes the group's controls to its top when the row is taller.
  system->addStretch(1);

  GroupHelp = Named(new QGroupBox("Help"), "GroupHelp");
  radHintsOff = Named(new QRadioButton("Turn off the embedded help system"), "radHintsOff",
                      "Don't use the embedded help system. No pop-up will appear and no info will "
                      "be displayed in status bar.");
  radHintsTooltips = Named(new QRadioButton("Show help as tool-tips"), "radHintsTooltips",
                           "Show a hint when you hold the mouse cursor over an item (button, "
                           "checkbox, etc)");
  radHintsStatBar = Named(new QRadioButton("Show help in status bar also"), "radHintsStatBar",
                          "Show information about an item in status bar.");
  lblHintHide =
      Named(new QLabel("Hide hint after                    milliseconds."), "lblHintHide");
  spnHideHint = Named(new TSpinEdit(NumberBox{800, 20000}, 100), "spnHideHint");
  spnHideHint->SetValue(4000);
  auto* help = new QVBoxLayout(GroupHelp);
  help->addWidget(radHintsOff);
  help->addWidget(radHintsTooltips);
  help->addWidget(radHintsStatBar);
  help->addWidget(new TLabelField(lblHintHide, spnHideHint));
  help->addStretch(1);

  GroupBox1 = Named(new QGroupBox("Interface"), "GroupBox1");
  chkSkins =
      Named(new QCheckBox("Use skins *"), "chkSkins", "Enable the Skin System (requires restart)");
  chkSounds = Named(new QCheckBox("Use sounds"), "chkSounds", "Make a sound on 'COPY' event");
  chkTrayIcon = Named(new QCheckBox("Minimize to tray"), "chkTrayIcon");
  Label1 = Named(new QLabel("Opacity"), "Label1");
  spnOpacity = Named(new TSpinEdit(NumberBox{30, 255}, 3), "spnOpacity");
  spnOpacity->SetValue(199);
  Label4 =
      Named(new QLabel("* Experimental. It will require a little bit more memory. Takes effect "
                       "after restart. May slow down the program"),
            "Label4");
  Label4->setWordWrap(true);
  SetColour(Label4, QPalette::WindowText, Qt::gray);
  auto* iface = new QGridLayout(GroupBox1);
  iface->addWidget(chkSkins, 0, 0, 1, 2);
  iface->addWidget(chkSounds, 1, 0, 1, 2);
  iface->addWidget(chkTrayIcon, 2, 0, 1, 2);
  iface->addWidget(Label1, 3, 0);
  iface->addWidget(spnOpacity, 3, 1, Qt::AlignLeft);
  iface->addWidget(Label4, 4, 0, 1, 2);
  iface->setColumnStretch(1, 1);
  // Row 5 is empty; its stretch keeps rows 0 to 4 at the top of the group.
  iface->setRowStretch(5, 1);

  static const char* kFilterHint =
      "Choose the filter for the resampling process.\r\nIf you don't understand this, leave it to "
      "its default state or experiment with different values (don't worry, you won't break "
      "anything).\r\nFilters like B-Spline and Mitchell are better (it will give better image "
      "quality) but are also slower (it will take more time to convert many images).\r\nBox is "
      "the worst filter but is also the fastest.\r\n\r\nWe recommend B-Spline and Mitchell.";
  grpPreview = Named(new QGroupBox("Image"), "grpPreview");
  chkProtect = Named(new QCheckBox("Protect against invalid images"), "chkProtect",
                     "If the image is higher than 10000 pixels then your computer may not\r\nhave "
                     "enough memory to process it or it may be corrupt.\r\nIf this checkbox is "
                     "checked, the program will ignore such huge images.");
  chkProtect->setChecked(true);
  chkPreview = Named(new QCheckBox("Show preview panel"), "chkPreview",
                     "Show the current processed image in a small preview window. This will slow "
                     "down the program by about 5%.");
  Label5 = Named(new QLabel("Resampling quality:"), "Label5", kFilterHint);
  cmbResampleQ = Named(new QComboBox, "cmbResampleQ", kFilterHint);
  // A combo box makes its line edit and completer only when it becomes editable, so this must come
  // before the completer() calls below.
  cmbResampleQ->setEditable(true);
  // Typed text is used to look up an item and never becomes a new row.
  cmbResampleQ->setInsertPolicy(QComboBox::NoInsert);
  // Typing part of an item's name pops up the matching items, case ignored.
  cmbResampleQ->completer()->setCompletionMode(QCompleter::PopupCompletion);
  cmbResampleQ->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  chkAddFltName = Named(new QCheckBox("Add filter name to the image name"), "chkAddFltName",
                        "Append the name of the filter used at the end of the resulting file's "
                        "name.\r\nVery useful for comparing filters' quality.");
  static const char* kMetadataHint =
      "What the output images keep of the pictures' photo information (EXIF: "
      "date taken, camera, exposure; XMP).\r\n\"Keep, without location\" "
      "removes where the photo was taken.\r\nThe output is always upright, "
      "so its orientation is reset; the old thumbnail is removed.";
  lblMetadata = Named(new QLabel("Photo information:"), "lblMetadata", kMetadataHint);
  // Rows in the order None, NoLocation, All, each holding its MetadataChoice as an int.
  cmbMetadata = ChoiceList<MetadataChoice>(lblMetadata, "cmbMetadata", kMetadataHint,
                                           {{"Remove all", MetadataChoice::None},
                                            {"Keep, without location", MetadataChoice::NoLocation},
                                            {"Keep all", MetadataChoice::All}});
  auto* image = new QGridLayout(grpPreview);
  image->addWidget(chkProtect, 0, 0, 1, 2);
  image->addWidget(chkPreview, 1, 0, 1, 2);
  image->addWidget(Label5, 2, 0);
  image->addWidget(cmbResampleQ, 2, 1);
  image->addWidget(chkAddFltName, 3, 0, 1, 2);
  image->addWidget(lblMetadata, 4, 0);
  image->addWidget(cmbMetadata, 4, 1);
  image->setColumnStretch(1, 1);
  image->setRowStretch(5, 1);

  chkOverwrite =
      Named(new QCheckBox("Overwrite existing images"), "chkOverwrite",
            "If this is NOT checked the program will not overwrite the images that already "
            "exist in the output folder.\rRecommended: Checked");
  // Overwriting is on by default, as its hint recommends.
  chkOverwrite->setChecked(true);

  // A 2 by 2 grid of groups with the overwrite box spanning both columns below; the empty row 3
  // takes the extra height.
  auto* grid = new QGridLayout(tabSettings);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->addWidget(grpSystem, 0, 0);
  grid->addWidget(GroupHelp, 0, 1);
  grid->addWidget(GroupBox1, 1, 0);
  grid->addWidget(grpPreview, 1, 1);
  grid->addWidget(chkOverwrite, 2, 0, 1, 2);
  grid->setRowStretch(3, 1);
  return tabSettings;
}

QWidget* TMainForm::BuildLicensePage() {
  tabLicense = Named(new QWidget, "tabLicense");
  mmoLicense = Named(new QPlainTextEdit, "mmoLicense");
  mmoLicense->setFrameShape(QFrame::NoFrame);
  // Read-only text; its scroll bar is always shown, so the width never changes as the text loads.
  mmoLicense->setReadOnly(true);
  mmoLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  btnAgree = Button("btnAgree", "I agree");
  auto* page = new QVBoxLayout(tabLicense);
  page->addWidget(mmoLicense, 1);
  // The agree button keeps its natural width, centred under the text.
  page->addWidget(btnAgree, 0, Qt::AlignHCenter);
  return tabLicense;
}

QWidget* TMainForm::BuildLogPage() {
  tabLog = Named(new QWidget, "tabLog");
  // The log starts with "Log:" as its first line.
  Memo = Named(new QPlainTextEdit("Log:"), "Memo");
  // Without wrapping, long lines scroll sideways and each entry stays on one line.
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetColour(Memo, QPalette::Text, Qt::black);
  auto* page = new QVBoxLayout(tabLog);
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(Memo);
  return tabLog;
}

}  // namespace velora::app
