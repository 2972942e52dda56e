/*
 * Exercises the Edit XML File command end to end against the fixture's file system. Each
 * parameterized case either seeds C:\Data\app.xml or leaves it absent, runs the command through
 * the registered command table, and compares the file's bytes afterwards with the expected text.
 * Two further tests check numbered backups and a UTF-16 document written from script text in the
 * system code page. RegisterEngineCommands must be called on the fixture's table before Run, and
 * the folder must exist before any file is written.
 */
#include <gtest/gtest.h>

#include <optional>

#include "common/comma_text.h"
#include "common/text.h"
#include "engine/engine_commands.h"
#include "support/command_fixture.h"

namespace qv::engine {
namespace {

// Every case reads back this exact path, but the parameterized test names it through the $DATA$
// variable, so a case passes only if the command expands that variable.
constexpr const char* kFile = "C:\\Data\\app.xml";

// Builds the attributes parameter as comma text of comma text: each name and value pair becomes
// one comma text item, and the items are joined again as comma text, so {{"k","2"},{"m","3"}}
// gives two items that are each a name,value comma text.
std::string Attributes(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> items;
  for (const auto& [name, value] : pairs) items.push_back(text::ToCommaText({name, value}));
  return text::ToCommaText(items);
}

// One parameterized case; path through all map one to one onto the element path, element text,
// attributes, operation and all matches parameters, written as a script would write them.
struct XmlCase {
  // Description only; the generated test names use the case index instead.
  const char* what;
  std::optional<std::string> before;  // none: no file
  std::string path;
  std::string text;
  std::string attributes;
  // Operation number as text; the cases cover 0 to 4, where 1 only changes existing elements, 2
  // adds one, 3 deletes matching ones and 4 removes attributes.
  std::string op;
  // "TRUE" processes every matching element; "FALSE" takes only the last match in document order.
  std::string all;
  std::string after;  // the file afterwards
  // Output format parameter; only the layout case sets "1", which indents two spaces per level and
  // puts each element on its own line.
  std::string format = "0";
};

class EditXmlFile : public ::testing::TestWithParam<XmlCase> {};

// Encoding is fixed at UTF-8, and keep white space and backup are both FALSE, so the only file to
// check is the edited document itself.
TEST_P(EditXmlFile, ChangesTheDocument) {
  const XmlCase& c = GetParam();
  testing::CommandFixture f;
  RegisterEngineCommands(f.table);
  auto& files = f.Machine().Files();
  files.CreateFolder("C:\\Data");
  // With no before text the file is absent, so the command must create a new document with a
  // declaration.
  if (c.before) files.WriteWholeFile(kFile, *c.before);
  // The file parameter below is $DATA$\app.xml, so the store variable must resolve to C:\Data for
  // the command to reach kFile.
  f.store.SetVariable("DATA", "C:\\Data", "Test");
  f.Run("Edit XML File",
        {"$DATA$\\app.xml", "UTF-8", c.format, c.path, c.text, c.attributes, c.op, c.all, "FALSE", "FALSE"});
  std::string bytes;
  // Read back whatever the outcome; in these cases every saved document ends in CR LF, so bytes
  // equal to the seeded text show the command left the file unwritten.
  files.ReadWholeFile(kFile, bytes);
  EXPECT_EQ(bytes, c.after);
}

// Declaration written at the top of a document the command creates; an existing document keeps its
// own declaration or its lack of one.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// The unsaved outcomes are operation 1 under another document element, operation 2 with an equal
// element already present, and an unparsable file. In the first case the doubled backslash in the
// path leaves an empty step, which still yields config, app and setting.
INSTANTIATE_TEST_SUITE_P(
    Operations, EditXmlFile,
    ::testing::Values(XmlCase{"a new file gets the path, its text and attributes", std::nullopt,
                              "config\\\\app\\setting", "on", Attributes({{"name", "x"}}), "0", "FALSE",
                              kDecl + "<config><app><setting name=\"x\">on</setting></app></config>\r\n"},
                      XmlCase{"1 changes existing attributes only", "<c><a k=\"1\"/></c>", "c\\a", "",
                              Attributes({{"k", "2"}, {"m", "3"}}), "1", "FALSE", "<c><a k=\"2\"/></c>\r\n"},
                      XmlCase{"1 makes no element", "<c><a/></c>", "c\\b", "t", "", "1", "FALSE", "<c><a/></c>\r\n"},
                      XmlCase{"1 leaves a file with another document element unsaved", "<other/>", "c\\a", "t", "", "1",
                              "FALSE", "<other/>"},
                      XmlCase{"other operations replace another document element", "<other/>", "c\\a", "t", "", "0",
                              "FALSE", "<c><a>t</a></c>\r\n"},
                      XmlCase{"without all matches the last in document order is taken", "<c><a/><a/></c>", "c\\a", "",
                              Attributes({{"k", "v"}}), "0", "FALSE", "<c><a/><a k=\"v\"/></c>\r\n"},
                      XmlCase{"with all matches every one is changed", "<c><a/><a/></c>", "c\\a", "",
                              Attributes({{"k", "v"}}), "0", "TRUE", "<c><a k=\"v\"/><a k=\"v\"/></c>\r\n"},
                      XmlCase{"with all matches the walk goes on from the first", "<c><g/><g/></c>", "c\\g\\x", "n", "",
                              "0", "TRUE", "<c><g><x>n</x></g><g/></c>\r\n"},
                      XmlCase{"2 adds an element", "<c><a k=\"1\">t</a></c>", "c\\a", "t", Attributes({{"k", "2"}}),
                              "2", "TRUE", "<c><a k=\"1\">t</a><a k=\"2\">t</a></c>\r\n"},
                      XmlCase{"2 adds no element equal to one there", "<c><a k=\"1\">t</a></c>", "c\\a", "t",
                              Attributes({{"k", "1"}}), "2", "TRUE", "<c><a k=\"1\">t</a></c>"},
                      XmlCase{"3 deletes the elements with that text and exactly those attributes",
                              "<c><a k=\"1\">t</a><a k=\"1\" m=\"2\">t</a><a k=\"2\">t</a><a k=\"1\">t</a></c>", "c\\a",
                              "t", Attributes({{"k", "1"}}), "3", "TRUE",
                              "<c><a k=\"1\" m=\"2\">t</a><a k=\"2\">t</a></c>\r\n"},
                      XmlCase{"3 of the document element leaves the declaration", "<?xml version=\"1.0\"?><c><a/></c>",
                              "c", "", "", "3", "FALSE", "<?xml version=\"1.0\"?>\r\n"},
                      XmlCase{"4 removes the named attributes", "<c><a k=\"1\" m=\"2\"/></c>", "c\\a", "t",
                              Attributes({{"k", ""}, {"n", "3"}}), "4", "FALSE", "<c><a m=\"2\"/></c>\r\n"},
                      XmlCase{"4 without attributes removes them all", "<c><a k=\"1\" m=\"2\">t</a></c>", "c\\a", "x",
                              "", "4", "FALSE", "<c><a>t</a></c>\r\n"},
                      XmlCase{"an output format lays the document out", "<c>\r\n<a>t</a><b><d/></b></c>", "c\\b\\d", "",
                              "", "0", "FALSE", "<c>\r\n  <a>t</a>\r\n  <b>\r\n    <d/>\r\n  </b>\r\n</c>\r\n", "1"},
                      XmlCase{"a file that cannot be read stays as it is", "<c><a></c>", "c\\a", "t", "", "0", "FALSE",
                              "<c><a></c>"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Both runs pass the backup flag as TRUE. The first run finds ".backup. 0" free and saves the
// seeded <c/> there. The second run finds that name taken and uses ".backup. 1", which holds the
// first run's output: operation 0 with text 1 on c\a added <a>1</a>.
TEST(EditXmlFileTest, BackupTakesTheFirstFreeNumber) {
  testing::CommandFixture f;
  RegisterEngineCommands(f.table);
  auto& files = f.Machine().Files();
  files.CreateFolder("C:\\Data");
  files.WriteWholeFile(kFile, "<c/>");
  const std::vector<std::string> params = {kFile, "", "0", "c\\a", "1", "", "0", "FALSE", "FALSE", "TRUE"};
  f.Run("Edit XML File", params);
  f.Run("Edit XML File", params);
  std::string first, second;
  files.ReadWholeFile(std::string(kFile) + ".backup. 0", first);
  files.ReadWholeFile(std::string(kFile) + ".backup. 1", second);
  EXPECT_EQ(first, "<c/>");
  EXPECT_EQ(second, "<c><a>1</a></c>\r\n");
}

// Expects little-endian UTF-16 output with the FF FE byte order mark and a declaration naming
// UTF-16, the single code page byte E9 arriving as U+00E9.
TEST(EditXmlFileTest, ScriptTextsInTheSystemCodePageAndADocumentInUtf16) {
  testing::CommandFixture f;
  RegisterEngineCommands(f.table);
  auto& files = f.Machine().Files();
  files.CreateFolder("C:\\Data");
  // "café" in code page 1252.
  f.Run("Edit XML File", {kFile, "UTF-16", "0", "c", "caf\xE9", "", "0", "FALSE", "FALSE", "FALSE"});
  std::string bytes;
  files.ReadWholeFile(kFile, bytes);
  EXPECT_EQ(bytes,
            "\xFF\xFE" + text::Utf16LeBytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<c>caf\u00E9</c>\r\n"));
}

}  // namespace
}  // namespace qv::engine
