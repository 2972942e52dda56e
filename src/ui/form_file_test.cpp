/*
 * Tests the form reader and writer against a text form with a value of every kind and against
 * headings with inherited, inline, positioned and unnamed objects. A write-then-read round trip
 * must reproduce the same text. Malformed text must fail with the exact file, line, column and
 * message. A binary stream built byte by byte must give the same tree and, when cut at any point,
 * must fail with a binary position.
 */
#include "ui/form_file.h"

#include <gtest/gtest.h>

#include "support/binary_form.h"
#include "support/code_pages.h"

namespace qv::ui {
namespace {

using testing::BinaryForm;
using testing::ToAnsi1252;

// Every text test reads under one file name so that error messages can be compared exactly;
// ToAnsi1252 supplies the conversion for codes such as #233.
FormObject Text(const std::string& text) { return ReadTextForm(text, "welcome.dfm", ToAnsi1252); }

// A dialog as a designer writes it, with a value of every kind.
constexpr const char* kWelcome = R"(object Welcome: TPoolTemplate
  Left = -8
  Top = $1F
  Caption = 'Welcome to '#13#10'the ''Demo'' setup'
  Color = clBtnFace
  Font.Height = -11
  Font.Style = [fsBold, fsItalic]
  Scale = 1.25E1
  Ratio = 0.5
  Empty = []
  Hint = 'A long text that goes on ' +
    'over two lines'
  Accent = 'caf'#233
  Glass = True
  Parent = nil
  object lblTitle: TLabel
    Caption = 'Title'
    Items.Strings = (
      'one'
      'two')
    Numbers = (
      1
      -2)
  end
  object Image1: TImage
    Picture.Data = {
      07544269746D6170
      0102}
  end
  object Grid: TListView
    Columns = <
      item
        Caption = 'Name'
        Width = 120
      end
      item
        Caption = 'Size'
      end>
  end
end
)";

// Top = $1F is hex for 31. Caption joins quoted segments and #13#10 into one string with the
// doubled quotes undone, and Hint joins two lines at the "+".
TEST(FormFileTest, TheTextFormWithEveryKindOfValue) {
  FormObject root = Text(kWelcome);
  EXPECT_EQ(root.name, "Welcome");
  EXPECT_EQ(root.className, "TPoolTemplate");
  ASSERT_EQ(root.children.size(), 3u);
  using K = FormValue::Kind;
  // Integers are compared by value and all other kinds by text. The lower-case "font.height"
  // checks that Find ignores letter case.
  struct Case {
    const char* property;
    K kind;
    std::string text;
    int64_t integer;
  } cases[] = {
      {"Left", K::Integer, "", -8},
      {"Top", K::Integer, "", 31},
      {"Caption", K::String, "Welcome to \r\nthe 'Demo' setup", 0},
      {"Color", K::Ident, "clBtnFace", 0},
      {"font.height", K::Integer, "", -11},
      {"Hint", K::String, "A long text that goes on over two lines", 0},
      {"Accent", K::String, "caf\xE9", 0},
      {"Glass", K::Ident, "True", 0},
      {"Parent", K::Nil, "nil", 0},
  };
  for (const auto& c : cases) {
    const FormProperty* p = root.Find(c.property);
    ASSERT_NE(p, nullptr) << c.property;
    EXPECT_EQ(p->value.kind, c.kind) << c.property;
    if (c.kind == K::Integer)
      EXPECT_EQ(p->value.integer, c.integer) << c.property;
    else
      EXPECT_EQ(p->value.text, c.text) << c.property;
  }
  EXPECT_TRUE(root.Find("Glass")->value.AsBoolean());
  EXPECT_EQ(root.Find("Font.Style")->value.set, (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_TRUE(root.Find("Empty")->value.set.empty());
  // 1.25E1 has an exponent, so it reads as Float 12.5; 0.5 is a Float through its fraction.
  EXPECT_DOUBLE_EQ(root.Find("Scale")->value.number, 12.5);
  EXPECT_DOUBLE_EQ(root.Find("Ratio")->value.number, 0.5);

  const FormObject& label = root.children[0];
  EXPECT_EQ(label.className, "TLabel");
  const FormValue& items = label.Find("Items.Strings")->value;
  ASSERT_EQ(items.list.size(), 2u);
  EXPECT_EQ(items.list[1].text, "two");
  // A "-2" inside a list is read as a negative number.
  EXPECT_EQ(label.Find("Numbers")->value.list[1].integer, -2);

  // A picture's data starts with the class name of the picture.
  const std::string& data = root.children[1].Find("Picture.Data")->value.text;
  // The hex digits split over two lines join into one 10-byte string.
  EXPECT_EQ(data, std::string("\x07TBitmap\x01\x02", 10));

  const FormValue& columns = root.children[2].Find("Columns")->value;
  ASSERT_EQ(columns.items.size(), 2u);
  // properties[1] is Width, the second property of the first item.
  EXPECT_EQ(columns.items[0].properties[1].value.integer, 120);
  EXPECT_EQ(columns.items[1].properties[0].value.text, "Size");
}

// Covers "inherited" and "inline" headings, a "[2]" child position, and an object with a class but
// no name.
TEST(FormFileTest, InheritedInlineUnnamedAndPositionedComponents) {
  FormObject root = Text(
      "inherited Page: TPage2\n"
      "  inline Frame1: TFrame [2]\n"
      "  end\n"
      "  object TBevel\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(root.kind, FormObject::Kind::Inherited);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].kind, FormObject::Kind::Inline);
  EXPECT_EQ(root.children[0].index, 2);
  EXPECT_EQ(root.children[1].name, "");
  EXPECT_EQ(root.children[1].className, "TBevel");
}

TEST(FormFileTest, WritingAndReadingAgainKeepsEveryValue) {
  FormObject first = Text(kWelcome);
  const std::string written = WriteTextForm(first);
  FormObject second = Text(written);
  // Writing the reread tree must give the same text again; the caption with control codes and the
  // binary data are also compared directly.
  EXPECT_EQ(WriteTextForm(second), written);
  EXPECT_EQ(second.Find("Caption")->value.text, first.Find("Caption")->value.text);
  EXPECT_EQ(second.children[1].Find("Picture.Data")->value.text, first.children[1].Find("Picture.Data")->value.text);
}

// Each case gives the 1-based line and column the error must carry. The unterminated string fails
// at column 18, the line break right after 'open; the odd binary data fails at the "}".
TEST(FormFileTest, MalformedFilesNameTheFileLineAndColumn) {
  struct Case {
    const char* text;
    int line;
    int column;
    const char* reason;
  } cases[] = {
      {"object A: TForm\n  Caption = 'open\nend\n", 2, 18, "unterminated string"},
      {"object A: TForm\n  Left 12\nend\n", 2, 8, "expected \"=\" after the property name"},
      {"object A: TForm\n  Left = 12\n", 3, 1, "the file ends before \"end\" of A"},
      {"thing A: TForm\nend\n", 1, 1, "expected \"object\", \"inherited\" or \"inline\", found \"thing\""},
      {"object A: TForm\n  Data = {0A0}\nend\n", 2, 14, "binary data with an odd number of digits"},
      {"object A: TForm\n  Left = 99999999999999999999\nend\n", 2, 10, "number out of range: 99999999999999999999"},
      {"object A: TForm\n  Hint = 'a' +\n  12\nend\n", 3, 3, "expected a string after \"+\""},
      {"object A: TForm\n  Set = [a b]\nend\n", 2, 12, "expected \",\" or \"]\" in a set"},
      {"object A: TForm\n  Cols = <\n    thing\n  >\nend\n", 3, 5, "expected \"item\", found \"thing\""},
      {"object A: TForm\nend\nend\n", 3, 1, "text after the end of the form"},
  };
  for (const auto& c : cases) {
    try {
      Text(c.text);
      ADD_FAILURE() << "read: " << c.text;
    } catch (const FormError& e) {
      EXPECT_EQ(e.File(), "welcome.dfm");
      EXPECT_EQ(e.At().line, c.line) << c.text;
      EXPECT_EQ(e.At().column, c.column) << c.text;
      EXPECT_EQ(e.Reason(), c.reason) << c.text;
      // what() joins file, position and reason as "file(line,column): reason".
      EXPECT_EQ(std::string(e.what()), "welcome.dfm(" + std::to_string(c.line) + "," + std::to_string(c.column) +
                                           "): " + c.reason);
    }
  }
}

// The same kinds of properties in the binary encoding; the trailing comments name each value's
// tag.
TEST(FormFileTest, TheBinaryFormGivesTheSameTree) {
  BinaryForm f;
  f.Short("TPoolTemplate").Short("Welcome");
  f.Short("Left").Byte(2).Byte(0xF8);                          // vaInt8 -8
  // Little-endian, so E0 01 is 0x01E0.
  f.Short("Width").Byte(3).Byte(0xE0).Byte(0x01);              // vaInt16 480
  f.Short("Caption").Byte(6).Short("Welcome");                 // vaString
  f.Short("Hint").Byte(18).Int32(4).Raw(std::string("c\0a\0f\0\xE9\0", 8));  // vaWString "café"
  f.Short("Color").Byte(7).Short("clBtnFace");                 // vaIdent
  f.Short("Glass").Byte(9);                                    // vaTrue
  f.Short("Font.Style").Byte(11).Short("fsBold").Byte(0);      // vaSet
  f.Short("Lines.Strings").Byte(1).Byte(6).Short("one").Byte(6).Short("two").Byte(0);  // vaList
  f.Short("Picture.Data").Byte(10).Int32(3).Raw("\x02XY");     // vaBinary
  // Mantissa 0xC8 in its top byte and exponent 0x4002 give 12.5.
  f.Short("Scale").Byte(5).Raw(std::string("\0\0\0\0\0\0\0\xC8\x02\x40", 10));  // vaExtended 12.5
  f.Short("Columns").Byte(14).Byte(1).Short("Width").Byte(2).Byte(40).Byte(0).Byte(0);  // vaCollection
  f.Byte(0);                                                   // end of properties
  f.Short("TLabel").Short("lblTitle").Short("Caption").Byte(12).Int32(5).Raw("Title").Byte(0).Byte(0);
  // Flag byte F3 is inherited (1) plus child position (2), followed by the position as vaInt8 1.
  f.Byte(0xF3).Byte(2).Byte(1).Short("TFrame").Short("Frame1").Byte(0).Byte(0);  // inherited, child pos 1
  f.Byte(0);                                                   // end of children

  FormObject root = ReadForm(f.Bytes(), "welcome.dfm", ToAnsi1252);
  EXPECT_EQ(root.className, "TPoolTemplate");
  EXPECT_EQ(root.Find("Left")->value.integer, -8);
  EXPECT_EQ(root.Find("Width")->value.integer, 480);
  EXPECT_EQ(root.Find("Caption")->value.text, "Welcome");
  EXPECT_EQ(root.Find("Hint")->value.text, "caf\xE9");
  EXPECT_EQ(root.Find("Color")->value.text, "clBtnFace");
  EXPECT_TRUE(root.Find("Glass")->value.AsBoolean());
  EXPECT_EQ(root.Find("Font.Style")->value.set, std::vector<std::string>{"fsBold"});
  EXPECT_EQ(root.Find("Lines.Strings")->value.list.at(1).text, "two");
  EXPECT_EQ(root.Find("Picture.Data")->value.text, "\x02XY");
  EXPECT_DOUBLE_EQ(root.Find("Scale")->value.number, 12.5);
  EXPECT_EQ(root.Find("Columns")->value.items.at(0).properties.at(0).value.integer, 40);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].Find("Caption")->value.text, "Title");
  EXPECT_EQ(root.children[1].kind, FormObject::Kind::Inherited);
  EXPECT_EQ(root.children[1].index, 1);

  // Cut anywhere, the stream is an error at the place it ends, never a crash.
  for (size_t cut = 4; cut < f.Bytes().size(); ++cut) {
    try {
      ReadForm(f.Bytes().substr(0, cut), "welcome.dfm", ToAnsi1252);
      ADD_FAILURE() << "read a stream cut at " << cut;
    } catch (const FormError& e) {
      EXPECT_EQ(e.At().line, 0);
    }
  }
}

}  // namespace
}  // namespace qv::ui
