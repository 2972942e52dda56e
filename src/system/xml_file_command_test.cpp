/*
 * Tests Get XML File Settings against files in a simulated C:\App: a UTF-8 document with a
 * comment, mixed line breaks, repeated and unnamed elements and non-ASCII names, then broken,
 * missing, code-page and UTF-16 documents and a run on a Japanese profile. Each check runs the
 * command into RESULT and reads it back from the store.
 */
#include "system/xml_file_command.h"

#include <gtest/gtest.h>

#include "support/command_fixture.h"

namespace qv::system {
namespace {

// Two Items elements, an Item without a name, an Other among the Items and a text with CR LF give
// the path walk its edge cases.
const char* const kConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- settings of the viewer -->\n"
    "<Config version=\"2.4\">\r\n"
    "  <Items>\n"
    "    <Item name=\"first\">one</Item>\n"
    "    <Item>no name</Item>\n"
    "    <Other name=\"not an item\"/>\n"
    "    <Item name=\"third\">line 1\r\nline 2</Item>\n"
    "  </Items>\n"
    "  <Items><Item name=\"second list\"/></Items>\n"
    "  <Gr\xC3\xB6\xC3\x9F"
    "e unit=\"\xE2\x84\xA6\">caf\xC3\xA9</Gr\xC3\xB6\xC3\x9F"
    "e>\n"
    "</Config>\n";

class XmlFileCommandTest : public ::testing::Test {
 protected:
  XmlFileCommandTest() {
    RegisterXmlFileCommand(f.table);
    f.Machine().Files().CreateFolderTree("C:\\App");
    f.Machine().Files().WriteWholeFile("C:\\App\\config.xml", kConfig);
  }
  std::string Get(const std::string& path, const std::string& attribute,
                  const std::string& file = "C:\\App\\config.xml") {
    f.Run("Get XML File Settings", {"RESULT", file, path, attribute});
    return f.store.Get("RESULT");
  }

  testing::CommandFixture f;
};

// The Item without a name is left out of the name list but its text is kept; the item's CR LF
// comes back as one $NEWLINE$; and doubled, leading and trailing backslashes in a path change
// nothing.
TEST_F(XmlFileCommandTest, ElementPathsGiveAttributesOrTextsInReverseDocumentOrder) {
  struct Case {
    const char* path;
    const char* attribute;
    const char* expected;
  } cases[] = {
      {"Config", "version", "2.4"},
      {"config", "version", ""},  // names keep their letter case
      {"Config\\Items\\Item", "name", "third$NEWLINE$first"},
      {"Config\\Items\\Item", "", "line 1$NEWLINE$line 2$NEWLINE$no name$NEWLINE$one"},
      {"\\\\Config\\\\Items\\Item\\", "name", "third$NEWLINE$first"},
      {"Config\\Items\\Missing", "name", ""},
      {"Config\\Missing\\Item", "name", ""},
      {"Config\\Items\\Item", "missing", ""},
      {"", "version", ""},
      // UTF-8 in the file, the ANSI code page in the script; what it lacks becomes "?".
      {"Config\\Gr\xF6\xDF"
       "e",
       "", "caf\xE9"},
      {"Config\\Gr\xF6\xDF"
       "e",
       "unit", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.path, c.attribute), c.expected) << c.path << " / " << c.attribute;
}

TEST_F(XmlFileCommandTest, AMissingOrBrokenFileGivesAnEmptyResult) {
  f.Machine().Files().WriteWholeFile("C:\\App\\broken.xml", "<Config><Item></Config>");
  // RESULT holds a value first, so each check shows that a failure overwrites it with an empty
  // text.
  f.store.Set("RESULT", "before");
  EXPECT_EQ(Get("Config", "version", "C:\\App\\missing.xml"), "");
  EXPECT_EQ(Get("Config\\Item", "", "C:\\App\\broken.xml"), "");
  // A path that names a folder gives an empty result as well.
  EXPECT_EQ(Get("Config", "", "C:\\App"), "");
}

TEST_F(XmlFileCommandTest, DocumentsInTheSystemCodePageAndInUtf16) {
  f.Machine().Files().WriteWholeFile("C:\\App\\ansi.xml",
                                     "<?xml version='1.0' encoding='windows-1252'?><r v='\x80 caf\xE9'/>");
  // A document in a declared code page goes through the decoder, and the value comes back as the
  // same bytes.
  EXPECT_EQ(Get("r", "v", "C:\\App\\ansi.xml"), "\x80 caf\xE9");
  std::string utf16 = "\xFF\xFE";
  // A byte-order mark, then each ASCII character followed by a zero byte: UTF-16 little-endian
  // with no declaration.
  for (char c : std::string("<r v='w'>text</r>")) utf16 += std::string{c, '\0'};
  f.Machine().Files().WriteWholeFile("C:\\App\\wide.xml", utf16);
  EXPECT_EQ(Get("r", "v", "C:\\App\\wide.xml"), "w");
  EXPECT_EQ(Get("r", "", "C:\\App\\wide.xml"), "text");
}

// On a Japanese system (code page 932) element and attribute names and the results are
// double-byte texts: "設定\表" names the element 表 (0x95 0x5C) inside 設定, and
// "ソフト" comes back as 0x83 0x5C 0x83 0x74 0x83 0x67.
TEST(XmlFileCommand, DoubleByteNamesAndResultsOnAJapaneseSystem) {
  // The profile sets the simulated machine's code page to the double-byte one.
  testing::CommandFixture japanese(platform::sim::profiles::Japanese());
  RegisterXmlFileCommand(japanese.table);
  japanese.Machine().Files().CreateFolderTree("C:\\App");
  japanese.Machine().Files().WriteWholeFile(
      "C:\\App\\jp.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<\xE8\xA8\xAD\xE5\xAE\x9A><\xE8\xA1\xA8 \xE5\x90\x8D=\"\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\">"
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xC3\xA9</\xE8\xA1\xA8></\xE8\xA8\xAD\xE5\xAE\x9A>");
  // The second name ends in a byte equal to a backslash, and the result shows it is still taken as
  // one name.
  const std::string path = "\x90\xDD\x92\xE8\\\x95\x5C";
  japanese.Run("Get XML File Settings", {"RESULT", "C:\\App\\jp.xml", path, "\x96\xBC"});
  EXPECT_EQ(japanese.store.Get("RESULT"), "\x83\x5C\x83\x74\x83\x67");
  // The element's text; as in the first test, a character the code page lacks comes back as "?".
  japanese.Run("Get XML File Settings", {"RESULT", "C:\\App\\jp.xml", path, ""});
  EXPECT_EQ(japanese.store.Get("RESULT"), "\x93\xFA\x96\x7B\x8C\xEA ?");
}

}  // namespace
}  // namespace qv::system
