// The dialogs' pictures and HTML documents on the real system: files decoded by its
// imaging, documents shown by its rich edit control.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sim/pictures/picture_decoders.h"
#include "platform/sim/pictures/test_pictures.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_scratch_folder.h"
#include "platform/win32/win32_test_calls.h"
#include "support/code_pages.h"
#include "ui/html_document.h"
#include "ui/pictures.h"

namespace qv::ui {
namespace {

using platform::sim::TestPicture;
using platform::win32::testing::HoldOnScreen;
using platform::win32::testing::RichEditUnicodeText;

class PicturesWindowsTest : public ::testing::Test {
 protected:
  // Creates the test window on the real system. When no window can be made, each test is skipped
  // rather than failed.
  void SetUp() override {
    window_ = machine_.Windows().CreateTopWindow(Spec());
    if (!window_) GTEST_SKIP() << "no windows without a display";
  }
  void TearDown() override {
    // Only a window that was created is destroyed, which also covers skipped tests.
    if (window_) machine_.Windows().Destroy(window_);
  }
  static platform::WindowSpec Spec() {
    platform::WindowSpec spec;
    spec.caption = "Demo Setup";
    spec.left = 40, spec.top = 30, spec.clientWidth = 560, spec.clientHeight = 330;
    return spec;
  }
  Component& Control(const std::string& control) {
    model_ = DialogModel::Load(ReadTextForm("object D: TPoolTemplate\n" + control + "end\n", "d.dfm", testing::ToAnsi1252),
                               "d.dfm");
    return *model_->Controls().front();
  }
  // Writes the bytes into the scratch folder and returns the full path. The write is checked with
  // EXPECT, so a failed write still lets the test go on to fail at decoding.
  std::string Put(const std::string& name, std::string_view bytes) {
    const std::string path = folder_ / name;
    EXPECT_EQ(machine_.Files().WriteWholeFile(path, bytes), platform::kSuccess);
    return path;
  }

  platform::win32::Win32Platform machine_;
  // Constructed from machine_, so it is declared after machine_. Members are destroyed in reverse
  // order, so the folder goes before the platform.
  platform::win32::ScratchFolder folder_{machine_};
  platform::WindowHandle window_ = 0;
  std::unique_ptr<DialogModel> model_;
};

// Mixes headings, both list kinds, a font colour, an underline, a link, preformatted text with
// braces and backslashes, and an image with alternative text. Each of these must reach the control
// as plain text.
constexpr const char* kReadme =
    "<html><head><title>Read me</title></head><body><h1>Welcome to Demo</h1>"
    "<p>This wizard installs <b>Demo 2.0</b> &copy; Example Ltd. Read the <i>notes</i> below.</p>"
    "<ul><li>Fast start<li>Small &amp; light</ul><ol><li>Close other programs</li><li>Click Next</li></ol>"
    "<p><font color=\"#008000\">Green text</font>, <u>underlined</u> and a "
    "<a href=\"http://example.test\">link to our site</a>.</p><pre>C:\\Program Files\\Demo\\{bin}</pre>"
    "<p>Pictures: <img src=\"logo.png\" alt=\"[logo]\"></p></body></html>";

TEST_F(PicturesWindowsTest, TheRichEditControlShowsTheDocumentsText) {
  auto& windows = machine_.Windows();
  // Read-only, wrapping and scrolling, as a viewer in a dialog would be. The expected text does
  // not depend on these options.
  const auto rich = windows.CreateControl(window_, {platform::ControlKind::RichText, {10, 10, 540, 310}, "",
                                                    platform::control_option::kReadOnly | platform::control_option::kWordWrap |
                                                        platform::control_option::kVerticalScroll});
  ASSERT_TRUE(rich);
  Component& viewer = Control("  object Html1: THTMLViewer\n    DefFontName = 'Tahoma'\n    DefFontSize = 9\n  end\n");
  ASSERT_TRUE(viewer.Set("Document", Put("index.htm", kReadme)));
  windows.SetRichText(rich, HtmlOrText(machine_.Files(), viewer));
  // Numbered items show as "1." and "2." followed by a tab, and bullets as the code page's bullet
  // byte. The preformatted braces and backslashes come back unescaped.
  EXPECT_EQ(windows.Text(rich),
            "Welcome to Demo\r\nThis wizard installs Demo 2.0 \xA9 Example Ltd. Read the notes below.\r\n"
            "\x95\tFast start\r\n\x95\tSmall & light\r\n1.\tClose other programs\r\n2.\tClick Next\r\n"
            "Green text, underlined and a link to our site.\r\nC:\\Program Files\\Demo\\{bin}\r\nPictures: [logo]");
  // Without this variable the test ends here. With it, the window is held on screen for that many
  // seconds.
  const char* seconds = std::getenv("QV_SCREENSHOT_SECONDS");
  if (!seconds) return;
  // For a person to look at (see tests/screenshot.sh): the page with a picture beside.
  windows.SetBounds(rich, {10, 10, 380, 310});
  const auto image = windows.CreateControl(window_, {platform::ControlKind::Image, {400, 10, 150, 120}, "",
                                                     platform::control_option::kStretch});
  windows.SetPicture(image, DecodePictureFile(machine_, Put("logo.png", TestPicture("png_rgba8.png"))));
  const auto next = windows.CreateControl(window_, {platform::ControlKind::Button, {470, 290, 80, 25}, "&Next >",
                                                    platform::control_option::kDefaultButton});
  windows.Show(window_, false);
  windows.Focus(next);
  // std::atoi gives 0 for a value that is not a number.
  HoldOnScreen(machine_.Ui(), std::atoi(seconds));
}

TEST_F(PicturesWindowsTest, AUnicodeCharacterReachesTheControlAsItself) {
  auto& windows = machine_.Windows();
  const auto rich = windows.CreateControl(window_, {platform::ControlKind::RichText, {10, 10, 300, 100}, "", 0});
  ASSERT_TRUE(rich);
  // The smiley has no byte in the ANSI code page: the control keeps it (its ANSI text
  // shows "?"), and reads the escaped braces and the euro sign back as text.
  windows.SetRichText(rich, HtmlToRtf("&#x263A; {a} &euro;").rtf);
  EXPECT_EQ(windows.Text(rich), "? {a} \x80");
  EXPECT_EQ(RichEditUnicodeText(rich)[0], u'\x263A');
}

TEST_F(PicturesWindowsTest, PictureFilesAndFormDataAreDecodedByTheSystem) {
  // Each file must decode on the system to the same picture the simulated decoder gives, so the
  // two platforms agree.
  for (const char* file : {"png_palette.png", "bmp_32_alpha.bmp", "ico_png.ico", "gif_transparent.gif"}) {
    SCOPED_TRACE(file);
    platform::Picture expected;
    ASSERT_TRUE(platform::sim::DecodePicture(TestPicture(file), expected));
    EXPECT_EQ(DecodePictureFile(machine_, Put(file, TestPicture(file))), expected);
  }
  EXPECT_TRUE(DecodePictureFile(machine_, folder_ / "missing.png").Empty());
  // A form's bitmap: the class name, the length, the file.
  const std::string_view bmp = TestPicture("bmp_24.bmp");
  const uint32_t n = uint32_t(bmp.size());
  // Length byte 7 for the seven letters of "TBitmap", then the bitmap's size as four bytes with
  // the lowest byte first, then the file itself.
  const std::string data = "\x07TBitmap" + std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)} + std::string(bmp);
  platform::Picture expected;
  ASSERT_TRUE(platform::sim::DecodePicture(bmp, expected));
  EXPECT_EQ(DecodePictureData(machine_, data), expected);
}

}  // namespace
}  // namespace qv::ui
