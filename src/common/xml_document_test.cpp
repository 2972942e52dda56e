/*
 * Checks Document end to end with GoogleTest: what Parse accepts and refuses, how each supported
 * encoding ends up as UTF-8, what Text and Attribute return, and how the editing methods and Write
 * change the output. Every case parses into a fresh Document, except where one Document is reused
 * on purpose. The two helpers build UTF-16 input from ASCII. The last two tests give hostile, cut
 * and randomly changed documents. The hostile ones must finish within a time bound, and the cut
 * and changed ones only have to return.
 */
#include "common/xml_document.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qv::xml {
namespace {

// Each ASCII char becomes a little-endian unit, the char byte then a zero byte, so "<a" gives
// '<',0,'a',0. With bom set, the little-endian byte order mark comes first.
std::string Utf16Le(std::string_view ascii, bool bom) {
  std::string out = bom ? "\xFF\xFE" : "";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Big-endian order puts the zero byte before the char, and the byte order mark is always added.
std::string Utf16Be(std::string_view ascii) {
  std::string out = "\xFE\xFF";
  for (char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

TEST(XmlDocumentTest, WellFormedDocumentsAreRead) {
  const char* documents[] = {
      "<a/>",
      "<?xml version=\"1.0\"?><a></a>",
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n<!-- before --><?pi x?><a b='1' c=\"2\"/><!-- after "
      "-->\n",
      "<!DOCTYPE a><a/>",
      "<!DOCTYPE a SYSTEM \"a.dtd\" [ <!ELEMENT a (#PCDATA)> <!ATTLIST a b CDATA \">\"> %pe; ]><a/>",
      "<ns:a xmlns:ns='urn:x'><ns:b/></ns:a>",
      "<a><![CDATA[<not markup>]]></a>",
      "<a>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;</a>",
  };
  for (const char* text : documents) {
    Document d;
    std::string error;
    // The text and the reader's reason are printed, so a failure shows which input was refused and
    // why.
    EXPECT_TRUE(d.Parse(text, &error)) << text << ": " << error;
  }
}

// Each entry breaks one rule: an unclosed, mismatched or doubled root, text after the root, a bad
// reference or character, a doubled or badly quoted attribute, a recursive entity, an unclosed
// comment or CDATA, a declaration inside content, an unknown encoding, invalid UTF-8.
TEST(XmlDocumentTest, DocumentsThatAreNotWellFormedAreRefused) {
  const char* documents[] = {
      "",
      "just text",
      "<a>",
      "<a></b>",
      "<a/><b/>",
      "<a/>text",
      "<a>&undefined;</a>",
      "<a>&amp</a>",
      "<a b='1' b='2'/>",
      "<a b='<'/>",
      "<a b=1/>",
      "<a b='1'c='2'/>",
      "<a>\x01</a>",
      "<a>&#0;</a>",
      "<a>&#xD800;</a>",
      "<a>&#x110000;</a>",
      "<!DOCTYPE a [<!ENTITY e '&e;'>]><a>&e;</a>",
      "<!DOCTYPE a [<!ENTITY x '&y;'><!ENTITY y '&x;'>]><a>&x;</a>",
      "<a><!-- open </a>",
      "<a><![CDATA[ open </a>",
      "<a><!ELEMENT x ANY></a>",
      "<?xml version='1.0' encoding='klingon'?><a/>",
      "<a>\xC3\x28</a>",  // not UTF-8
  };
  for (const char* text : documents) {
    Document d;
    EXPECT_FALSE(d.Parse(text)) << text;
  }
}

TEST(XmlDocumentTest, EncodingsByByteOrderMarkAndDeclaration) {
  struct Case {
    std::string bytes;
    const char* name;  // UTF-8
  } cases[] = {
      {"\xEF\xBB\xBF<caf\xC3\xA9/>", "caf\xC3\xA9"},
      {Utf16Le("<abc/>", true), "abc"},
      {Utf16Le("<?xml version='1.0' encoding='UTF-16'?><abc/>", false), "abc"},
      {Utf16Be("<abc/>"), "abc"},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><caf\xE9/>", "caf\xC3\xA9"},
      {"<?xml version='1.0' encoding='windows-1252'?><x\x80/>", "x\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    Document d;
    std::string error;
    ASSERT_TRUE(d.Parse(c.bytes, &error)) << c.name << ": " << error;
    // Only the root's name is compared, and always in UTF-8, whatever the source encoding was.
    EXPECT_EQ(d.At(d.Root()).name, c.name);
  }
  // A code page the reader lacks comes through the caller's decoder.
  const std::string legacy = "<?xml version='1.0' encoding='windows-1250'?><a>\x8A</a>";
  Document d;
  // Without a decoder, the encoding this declaration names is refused.
  EXPECT_FALSE(d.Parse(legacy));
  // The decoder maps each byte to the unit of equal value except 0x8A. It returns false for any
  // other encoding, which the reader then refuses.
  auto decoder = [](std::string_view encoding, std::string_view bytes, std::u16string& text) {
    if (encoding != "windows-1250") return false;
    for (unsigned char b : bytes) text.push_back(b == 0x8A ? u'\u0160' : char16_t(b));
    return true;
  };
  ASSERT_TRUE(d.Parse(legacy, nullptr, decoder));
  // The one 16-bit unit comes back from Text as two UTF-8 bytes.
  EXPECT_EQ(d.Text(d.Root()), "\xC5\xA0");
}

TEST(XmlDocumentTest, TextLeavesOutWhiteSpacePiecesAndTrimsTheWhole) {
  const std::string document =
      "<r>\r\n  <a>  one\r\n two  </a>\n  <b><![CDATA[ <three> ]]><c>four</c></b>\n  <d>&#13;&#10;x&#13;y</d></r>";
  Document d;
  ASSERT_TRUE(d.Parse(document));
  const Element& root = d.At(d.Root());
  ASSERT_EQ(root.children.size(), 3u);
  // The CR LF inside the text became LF. Only the ends are trimmed, so the inner blanks stay.
  EXPECT_EQ(d.Text(root.children[0]), "one\n two");
  EXPECT_EQ(d.Text(root.children[1]), "<three> four");
  // Line ends in the file become LF; a referenced CR stays.
  EXPECT_EQ(d.Text(root.children[2]), "x\ry");
  // The white-space lines between children are dropped, but each child's own blanks stay: "  one\n
  // two  " + " <three> " + "four" + "\r\nx\ry", trimmed, leaves three blanks before "<three>".
  EXPECT_EQ(d.Text(d.Root()), "one\n two   <three> four\r\nx\ry");
}

TEST(XmlDocumentTest, WrittenBackAsReadWithCommentsInstructionsAndDocumentType) {
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- head -->\r\n<!DOCTYPE r [<!ENTITY e \"v\">]>\r\n"
      "<r a=\"1 &amp; &quot;2&quot;\">\r\n  <x>t &lt; u<!-- in --><?pi data?></x>\r\n  <y/><z><![CDATA[<c>]]></z>"
      "&#13;</r>\r\n<!-- tail -->\r\n";
  Document d;
  ASSERT_TRUE(d.Parse(document));
  EXPECT_EQ(d.DeclaredEncoding(), "utf-8");
  // The output matches the input byte for byte, including the CR LF line ends, the escaped
  // attribute and the &#13; reference.
  EXPECT_EQ(d.Write(), document);
  // Comments and instructions neither add to nor split an element's text.
  Document t;
  ASSERT_TRUE(t.Parse("<r>x<!--c-->  <?p?><b/>y</r>"));
  // The comment and instruction do not split the text, so "x" and the two blanks form one piece
  // that is not all white space, and the blanks are kept.
  EXPECT_EQ(t.Text(0), "x  y");
}

TEST(XmlDocumentTest, EditedAndLaidOutByLines) {
  Document d;
  ASSERT_TRUE(d.Parse("<r>\n<a k=\"v\">text</a>\n<b><c/></b></r>"));
  const size_t added = d.AppendElement(d.Root(), "n");
  d.Edit(added).attributes.emplace_back("x", "<1>");
  d.SetText(added, "line\none");
  // children lists elements only (a, b, n), so index 1 is b.
  d.RemoveElement(d.At(d.Root()).children[1]);
  d.DropWhiteSpaceText();
  // The LF set by SetText is written as CR LF, and "<1>" is escaped in the attribute.
  EXPECT_EQ(d.Write(), "<r><a k=\"v\">text</a><n x=\"&lt;1&gt;\">line\r\none</n></r>\r\n");
  // r holds only elements, so each child starts its own indented line, while n keeps its text on
  // its line.
  EXPECT_EQ(d.Write(2), "<r>\r\n  <a k=\"v\">text</a>\r\n  <n x=\"&lt;1&gt;\">line\r\none</n>\r\n</r>\r\n");
  d.RemoveElement(d.Root());
  EXPECT_FALSE(d.HasRoot());
  d.NewRoot("s");
  // The declaration is set directly and is written inside "<?xml ... ?>". Write still gives UTF-8.
  d.declaration = "version=\"1.0\" encoding=\"UTF-16\"";
  EXPECT_EQ(d.DeclaredEncoding(), "utf-16");
  EXPECT_EQ(d.Write(), "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<s/>\r\n");
}

TEST(XmlDocumentTest, AttributesAndEntitiesOfTheDocumentType) {
  const std::string document =
      "<!DOCTYPE r [\n"
      "  <!ENTITY name 'Brelmont'>\n"
      "  <!ENTITY full '&name; Viewer &#38;amp; more'>\n"
      "  <!ENTITY name 'ignored: the first declaration binds'>\n"
      "  <!ENTITY ext SYSTEM 'http://example.invalid/x'>\n"
      "]>\n"
      "<r a=\"tab\there&#10;line\" b='&full;' c='say \"hi\"'>&full;&ext;</r>";
  Document d;
  std::string error;
  ASSERT_TRUE(d.Parse(document, &error)) << error;
  // In attribute values a raw tab becomes a blank, but the referenced LF stays.
  EXPECT_EQ(*d.Attribute(d.Root(), "a"), "tab here\nline");
  // "&#38;amp;" becomes "&amp;" when the entity is declared and "&" when full is used. The first
  // declaration of name is the one that counts.
  EXPECT_EQ(*d.Attribute(d.Root(), "b"), "Brelmont Viewer & more");
  EXPECT_EQ(*d.Attribute(d.Root(), "c"), "say \"hi\"");
  EXPECT_EQ(d.Attribute(d.Root(), "missing"), nullptr);
  // The external entity ext adds no text.
  EXPECT_EQ(d.Text(d.Root()), "Brelmont Viewer & more");
}

TEST(XmlDocumentTest, HostileDocumentsEndQuickly) {
  // Entities that double at each level would make gigabytes.
  std::string laughs = "<!DOCTYPE r [<!ENTITY l0 'lol'>";
  // Each level holds ten references to the level below, so l12 would expand to 3·10^12 bytes, far
  // past kMaxExpandedBytes.
  for (int i = 1; i <= 12; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " '" + [&] {
      std::string refs;
      for (int k = 0; k < 10; ++k) refs += "&l" + std::to_string(i - 1) + ";";
      return refs;
    }() + "'>";
  laughs += "]><r>&l12;</r>";
  // Deep nesting, which a recursive reader would not survive.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<e>";
  deep += "x";
  for (int i = 0; i < 200000; ++i) deep += "</e>";

  // Very many attributes, which a pairwise check for doubles would take hours over.
  std::string wide = "<e";
  for (int i = 0; i < 100000; ++i) wide += " a" + std::to_string(i) + "='v'";
  wide += "/>";

  // One clock times all three parses, against the bound below.
  const auto start = std::chrono::steady_clock::now();
  Document d;
  EXPECT_FALSE(d.Parse(laughs));
  ASSERT_TRUE(d.Parse(wide));
  EXPECT_EQ(*d.Attribute(d.Root(), "a99999"), "v");
  ASSERT_TRUE(d.Parse(deep));
  EXPECT_EQ(d.Text(d.Root()), "x");
  // Each of the 200000 nested e elements counts as one element.
  EXPECT_EQ(d.Size(), 200000u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(XmlDocumentTest, EveryCutAndFlippedByteOfADocumentIsHandled) {
  const std::string document =
      "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE c [<!ENTITY e 'v&#65;'>]><c a='1' b=\"&e;\"><!-- x -->"
      "<i n='&lt;'>t&amp;<![CDATA[d]]></i><?p?><j/></c>";
  // Every prefix is parsed and the result ignored. The test passes as long as Parse returns.
  for (size_t cut = 0; cut < document.size(); ++cut) {
    Document d;
    d.Parse(document.substr(0, cut));
  }
  // The fixed seed makes the rounds the same on every run. Each round overwrites three bytes, each
  // at a position and with a value taken from the seed.
  uint32_t seed = 12345;
  for (int round = 0; round < 5000; ++round) {
    std::string mutated = document;
    for (int k = 0; k < 3; ++k) {
      seed = seed * 1103515245 + 12345;
      mutated[(seed >> 8) % mutated.size()] = char(seed >> 24);
    }
    Document d;
    // When a changed document is still accepted, Text is called on every element so the tree built
    // from it is walked too.
    if (d.Parse(mutated))
      for (size_t e = 0; e < d.Size(); ++e) d.Text(e);
  }
}

}  // namespace
}  // namespace qv::xml
