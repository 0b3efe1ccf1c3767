// The output format and the photo information: the two lists, their keys in the settings
// file, the quality greyed for PNG, and runs that write what velora-resize writes.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>

#include "jpeg/jpeg.h"
#include "jpeg_segments.h"
#include "mainform_fixture.h"
#include "png_builder.h"

using namespace velora::app;
using namespace velora::app::testing;

namespace {

// The row of a list whose text is `text`, selected as a user would pick it.
void Pick(QComboBox* list, const char* text) {
  const int row = list->findText(text);
  ASSERT_GE(row, 0) << text;
  list->setCurrentIndex(row);
}

bool HasExif(const velora::test::Bytes& jpeg) {
  for (const velora::test::Segment& s : velora::test::SegmentsOf(jpeg)) {
    if (s.marker == 0xE1 && s.data.size() > 6 &&
        std::equal(s.data.begin(), s.data.begin() + 6, "Exif\0\0")) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Stored as velora-resize's words; a file without the keys, or with a word the program does
// not know, loads as JPEG without photo information.
TEST_F(MainFormTest, FormatAndPhotoInformationAreStoredAndOlderFilesLoadAsBefore) {
  struct Case {
    const char* file;  // the settings file; empty: what the window itself wrote
    const char* format;
    const char* metadata;
  };
  const Case cases[] = {
      {"", "WebP", "Keep, without location"},
      {"[Settings]\ntrkQuality=80\n", "JPEG", "Remove all"},
      {"[Settings]\ncmbFormat=png\ncmbMetadata=all\n", "PNG", "Keep all"},
      {"[Settings]\ncmbFormat=same\ncmbMetadata=no-location\n", "Same as the picture",
       "Keep, without location"},
      {"[Settings]\ncmbFormat=gif\ncmbMetadata=\n", "JPEG", "Remove all"},
  };
  for (const Case& c : cases) {
    if (*c.file == '\0') {
      TMainForm& f = ReadyForm();
      Pick(f.cmbFormat, "WebP");
      Pick(f.cmbMetadata, "Keep, without location");
      f.close();
      const std::string text = SettingsText();
      EXPECT_NE(text.find("cmbFormat=webp\n"), std::string::npos) << text;
      EXPECT_NE(text.find("cmbMetadata=no-location\n"), std::string::npos) << text;
    } else {
      WriteSettings(c.file);
    }
    TMainForm& f = MakeForm();
    EXPECT_EQ(f.cmbFormat->currentText(), c.format) << c.file;
    EXPECT_EQ(f.cmbMetadata->currentText(), c.metadata) << c.file;
    f.close();
  }
}

// PNG is lossless: the quality and the JPEG size estimate are greyed while it is chosen.
TEST_F(MainFormTest, PngGreysTheQualityAndTheSizeEstimate) {
  TMainForm& f = ReadyForm();
  const std::vector<QWidget*> quality = {f.lblQuality1, f.trkQuality, f.lblQualityTicks,
                                         f.lblQuality2, f.Label7,     f.proBar};
  for (const char* format : {"PNG", "WebP", "PNG", "Same as the picture", "JPEG"}) {
    Pick(f.cmbFormat, format);
    for (QWidget* part : quality) {
      EXPECT_EQ(part->isEnabled(), std::string(format) != "PNG")
          << format << " " << part->objectName().toStdString();
    }
  }
}

// Each format and each choice of photo information gives the bytes velora-resize gives
// with the same options, under the names of the written format.
TEST_F(MainFormTest, EachFormatAndPhotoInformationWritesWhatTheCommandLineWrites) {
  AddPicture("a.bmp", 61, 40, 1);
  // A half-transparent PNG, and a photo with a camera's EXIF.
  velora::test::PngImage rgba{30, 20, 8, 6, {}};
  for (int i = 0; i < rgba.width * rgba.height; ++i) {
    rgba.samples.insert(rgba.samples.end(), {uint16_t(i % 256), 90, 200, uint16_t(i % 3 * 120)});
  }
  const velora::test::Bytes png = velora::test::MakePng(rgba);
  std::ofstream(pictures.Path("t.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), png.size());
  velora::TBitmap photo;
  velora::test::FillPattern(photo, 48, 36, 3);
  velora::TJPEGImage jpeg;
  jpeg.CopyGraphic(&photo);
  jpeg.EncodeJpeg();
  const velora::test::Bytes withExif = velora::test::WithSegments(
      jpeg.CompressedBytes(), {{0xE1, velora::test::ExifWithOrientation(true, 1)}});
  std::ofstream(pictures.Path("p.jpg"), std::ios::binary)
      .write(reinterpret_cast<const char*>(withExif.data()), withExif.size());

  struct Case {
    const char* format;  // the list's row
    const char* metadata;
    const char* options;  // velora-resize's
    std::vector<std::string> outputs;
    bool exifKept;  // in p's output, when it is a JPEG
  };
  const Case cases[] = {
      {"PNG", "Remove all", "--format png", {"a.png", "t.png", "p.png"}, false},
      {"WebP", "Keep all", "--format webp --metadata all", {"a.webp", "t.webp", "p.webp"}, true},
      {"Same as the picture",
       "Keep, without location",
       "--format same --metadata no-location",
       {"a.jpg", "t.png", "p.jpg"},
       true},
      {"JPEG", "Remove all", "", {"a.jpg", "t.jpg", "p.jpg"}, false},
  };
  TMainForm& f = ReadyForm();
  f.actSellAll->trigger();
  for (const Case& c : cases) {
    std::filesystem::remove_all(Folder() + "Output");
    Pick(f.cmbFormat, c.format);
    Pick(f.cmbMetadata, c.metadata);
    f.actStart->trigger();

    velora::test::TempDir cliOut;
    const std::string cli = std::string(VELORA_BINARY_DIR) + "/src/cli/velora-resize";
    const std::string command = "'" + cli + "' " + c.options + " --quiet --output '" +
                                cliOut.Root() + "' '" + pictures.Root() + "'";
    ASSERT_EQ(velora::test::RunCommand(command), 0) << command;
    for (const std::string& name : c.outputs) {
      const std::string mine = velora::test::ReadFile(Folder() + "Output/" + name);
      ASSERT_FALSE(mine.empty()) << c.format << " " << name;
      EXPECT_EQ(mine, velora::test::ReadFile(cliOut.Path(name))) << c.format << " " << name;
      EXPECT_TRUE(f.JobLogText().contains(QString::fromStdString("Output/" + name)))
          << c.format << " " << name;
    }
    if (c.outputs.back() == "p.jpg") {
      const std::string written = velora::test::ReadFile(Folder() + "Output/p.jpg");
      EXPECT_EQ(HasExif(velora::test::Bytes(written.begin(), written.end())), c.exifKept)
          << c.format;
    }
  }
}
