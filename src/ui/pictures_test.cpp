/*
 * Tests the picture and HTML viewer helpers against a simulated platform rooted in a temporary
 * folder. Expected pictures come from the simulated decoders applied to the same test files. A
 * case therefore passes when DecodePictureFile or DecodePictureData finds the right bytes and
 * hands them to the platform's imaging. Form data is built with the helpers Named and Counted, and
 * one test reads that data back from a text form file. The last test converts an HTML viewer's
 * document and shows it in a simulated rich text control.
 */
#include "ui/pictures.h"

#include <gtest/gtest.h>

#include "platform/sim/pictures/picture_decoders.h"
#include "platform/sim/pictures/test_pictures.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "support/code_pages.h"
#include "support/form_data.h"

namespace qv::ui {
namespace {

using platform::Picture;
using platform::sim::TestPicture;

class PicturesTest : public ::testing::Test {
 protected:
  // Decodes a test file with the simulated decoder directly; the EXPECT reports a test file that
  // this decoder cannot read.
  Picture Expected(std::string_view file) {
    Picture p;
    EXPECT_TRUE(platform::sim::DecodePicture(TestPicture(file), p));
    return p;
  }
  // The component of a dialog file whose one control is given as text.
  Component& Control(const std::string& control) {
    // Wraps the control in a one-object form read as code page 1252 text, loads it, and returns
    // its first control. Each call replaces model_.
    model_ = DialogModel::Load(ReadTextForm("object D: TPoolTemplate\n" + control + "end\n", "d.dfm", testing::ToAnsi1252),
                               "d.dfm");
    return *model_->Controls().front();
  }

  platform::sim::testing::TempRoot root_;
  // Built on root_'s path, so it is declared after root_; members are initialised in declaration
  // order.
  platform::sim::SimPlatform machine_{root_.Path()};
  std::unique_ptr<DialogModel> model_;
};

using testing::Counted;
using testing::Hex;
using testing::Named;

TEST_F(PicturesTest, APictureFileIsDecodedByThePlatform) {
  ASSERT_EQ(machine_.Files().CreateFolderTree("C:\\Setup"), platform::kSuccess);
  ASSERT_EQ(machine_.Files().WriteWholeFile("C:\\Setup\\logo.png", TestPicture("png_rgba8.png")), platform::kSuccess);
  ASSERT_EQ(machine_.Files().WriteWholeFile("C:\\Setup\\notes.txt", "not a picture"), platform::kSuccess);
  EXPECT_EQ(DecodePictureFile(machine_, "C:\\Setup\\logo.png"), Expected("png_rgba8.png"));
  // A text file, a missing file and an empty path each give an empty picture rather than an error.
  EXPECT_TRUE(DecodePictureFile(machine_, "C:\\Setup\\notes.txt").Empty());
  EXPECT_TRUE(DecodePictureFile(machine_, "C:\\Setup\\missing.png").Empty());
  EXPECT_TRUE(DecodePictureFile(machine_, "").Empty());
}

TEST_F(PicturesTest, PictureDataOfAFormFileByItsClass) {
  struct Case {
    const char* what;
    std::string data;
    const char* file;  // what it shows; null: nothing
  };
  // The bitmap, JPEG and GIF classes store a length first, and the PNG and icon classes do not. A
  // stream is still found by its signature when a class writes the other way or is unknown. Data
  // without a class name is read from its first byte. The failing cases: an empty stream, a length
  // byte 0x30 (48) that exceeds the 5 bytes present, and a stream no format recognises.
  const Case cases[] = {
      {"a bitmap: its length, then the file", Named("TBitmap", Counted(TestPicture("bmp_24.bmp"))), "bmp_24.bmp"},
      {"PNG under its three class names", Named("TPngImage", TestPicture("png_rgba8.png")), "png_rgba8.png"},
      {"", Named("TPNGObject", TestPicture("png_palette.png")), "png_palette.png"},
      {"", Named("TPngObject", TestPicture("png_rgba8.png")), "png_rgba8.png"},
      {"JPEG: its length, then the file", Named("TJPEGImage", Counted(TestPicture("jpeg_420.jpg"))), "jpeg_420.jpg"},
      {"an icon file as it is", Named("TIcon", TestPicture("ico_sizes.ico")), "ico_sizes.ico"},
      {"GIF with a length and without", Named("TGIFImage", Counted(TestPicture("gif_transparent.gif"))),
       "gif_transparent.gif"},
      {"", Named("TGIFImage", TestPicture("gif_transparent.gif")), "gif_transparent.gif"},
      {"a class the engine does not know, taken by the stream's signature",
       Named("TWICImage", Counted(TestPicture("png_rgb8.png"))), "png_rgb8.png"},
      {"a bitmap written without its length", Named("TBitmap", TestPicture("bmp_4.bmp")), "bmp_4.bmp"},
      {"bitmap data without a class name (a glyph)", Counted(TestPicture("bmp_8.bmp")), "bmp_8.bmp"},
      {"an empty bitmap", Named("TBitmap", Counted("")), nullptr},
      {"a class name and nothing else", Named("TPngImage", ""), nullptr},
      {"a class name longer than the data", std::string("\x30TBit", 5), nullptr},
      {"a stream of no format", Named("TBitmap", Counted("BX not a bitmap at all")), nullptr},
      {"nothing", "", nullptr},
  };
  for (const Case& c : cases) {
    // The trace names the case and its expected file, or "-" when the result must be empty.
    SCOPED_TRACE(std::string(c.what) + " " + (c.file ? c.file : "-"));
    const Picture shown = DecodePictureData(machine_, c.data);
    if (c.file)
      EXPECT_EQ(shown, Expected(c.file));
    else
      EXPECT_TRUE(shown.Empty());
  }
}

TEST_F(PicturesTest, PictureDataReadFromATextFormFile) {
  // The text form writes Picture.Data as hex between braces. The test expects the control's
  // "Picture" property to give back the bytes that DecodePictureData reads.
  Component& image =
      Control("  object Image1: TImage\n    Picture.Data = {" + Hex(Named("TPngImage", TestPicture("png_interlaced.png"))) +
              "}\n  end\n");
  EXPECT_EQ(DecodePictureData(machine_, image.Text("Picture")), Expected("png_interlaced.png"));
  Component& button =
      Control("  object BitBtn1: TBitBtn\n    Glyph.Data = {" + Hex(Counted(TestPicture("bmp_1.bmp"))) + "}\n  end\n");
  EXPECT_EQ(DecodePictureData(machine_, button.Text("Glyph")), Expected("bmp_1.bmp"));
}

TEST_F(PicturesTest, AnHtmlViewerShowsItsDocumentAsRichTextElseItsText) {
  ASSERT_EQ(machine_.Files().CreateFolderTree("C:\\Setup"), platform::kSuccess);
  ASSERT_EQ(machine_.Files().WriteWholeFile("C:\\Setup\\index.htm",
                                            "<html><head><title>Readme</title></head><body><h1>Welcome</h1>"
                                            "<p>This installs <b>Demo</b> &copy; 2024.</p><ul><li>fast<li>small</ul>"
                                            "<p><a href=\"http://example.com\">Our site</a></p></body></html>"),
            platform::kSuccess);
  // DefFontName and DefFontSize set the look, so Tahoma at 9 points must appear in the font table
  // and as \\fs18.
  Component& viewer = Control(
      "  object Html1: THTMLViewer\n    DefFontName = 'Tahoma'\n    DefFontSize = 9\n    Text = 'Fallback'\n  end\n");
  auto& windows = machine_.Windows();
  const auto window = windows.CreateTopWindow({});
  // A simulated rich text control, used to read back the text that the converted document shows.
  const auto rich = windows.CreateControl(window, {platform::ControlKind::RichText, {0, 0, 200, 100}, "", 0});
  ASSERT_TRUE(rich);

  ASSERT_TRUE(viewer.Set("Document", "C:\\Setup\\index.htm"));
  const std::string rtf = HtmlOrText(machine_.Files(), viewer);
  EXPECT_TRUE(rtf.starts_with("{\\rtf1"));
  EXPECT_NE(rtf.find("\\f0\\fnil\\fcharset0 Tahoma;"), std::string::npos);
  EXPECT_NE(rtf.find("\\fs18"), std::string::npos);
  windows.SetRichText(rich, rtf);
  // Paragraphs come back joined by CR LF. List items show the bullet and &copy; as single
  // code-page bytes, with a tab after each bullet.
  EXPECT_EQ(windows.Text(rich), "Welcome\r\nThis installs Demo \xA9 2024.\r\n\x95\tfast\r\n\x95\tsmall\r\nOur site");

  // A document that is not there: the text.
  ASSERT_TRUE(viewer.Set("Document", "C:\\Setup\\missing.htm"));
  // A Document that cannot be read falls back to the Text property unchanged.
  EXPECT_EQ(HtmlOrText(machine_.Files(), viewer), "Fallback");
  // A text that begins like RTF is still shown as it is.
  ASSERT_TRUE(viewer.Set("Document", ""));
  ASSERT_TRUE(viewer.Set("Text", "{\\rtf1 not rich}"));
  windows.SetRichText(rich, HtmlOrText(machine_.Files(), viewer));
  // Text that begins with "{\\rtf" is wrapped by PlainTextRtf, so the control shows it literally
  // instead of parsing it.
  EXPECT_EQ(windows.Text(rich), "{\\rtf1 not rich}");
}

}  // namespace
}  // namespace qv::ui
