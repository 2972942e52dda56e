/*
 * Checks HtmlToRtf and PlainTextRtf by comparing parts of the RTF they produce with expected
 * strings. Body cuts away the fixed header up to the opening formatting run and drops the final
 * brace. ColourTable takes the entries after the colour table's empty first slot. Together these
 * let each case in kCases state only the paragraphs it writes and the colours it adds. Further
 * tests check the whole header for a chosen look, the title, UTF-8 recognised by a meta element or
 * a byte order mark, and a double-byte code page set for one test's duration.
 */
#include "ui/html_document.h"

#include <gtest/gtest.h>

#include "common/code_page.h"
#include "support/code_pages.h"

namespace qv::ui {
namespace {

// The part of the RTF after the fonts, the colours and the opening formatting.
std::string Body(const std::string& rtf) {
  // The opening run for the default look: font 0 at 24 half-points, which is the 12-point default
  // doubled. A header for another look does not contain this run, so Body then returns "(no body)"
  // followed by the whole RTF, and a failing check shows all of it.
  const std::string start = "\\viewkind4\\uc1\\pard\\f0\\fs24 ";
  const size_t at = rtf.find(start);
  if (at == std::string::npos || rtf.back() != '}') return "(no body) " + rtf;
  // Keeps what lies between the opening run and the closing brace. For example, "...\\fs24 \\pard
  // x\\par}" gives "\\pard x\\par"; trailing line breaks are dropped next.
  std::string body = rtf.substr(at + start.size(), rtf.size() - 1 - at - start.size());
  while (!body.empty() && body.back() == '\n') body.pop_back();
  return body;
}

// "{\\colortbl ;" is 12 characters long, which is why 12 is used. The result runs up to the
// table's closing brace. It is empty when the RTF has no table, so cases that add no colour expect
// "".
std::string ColourTable(const std::string& rtf) {
  const size_t at = rtf.find("{\\colortbl ;");
  return at == std::string::npos ? "" : rtf.substr(at + 12, rtf.find('}', at) - at - 12);
}

// One conversion: a description for the trace, the HTML, the expected Body, and the expected
// ColourTable, which defaults to no colours.
struct Case {
  const char* what;
  const char* html;
  const char* body;
  const char* colours = "";
};

// In the heading case the inline colour takes slot 1, and the text after it returns to \\cf0 and
// \\fs24. In the list case each nesting level adds 360 twips of indent, and the ordered list
// counts from its start attribute, 3.
const Case kCases[] = {
    {"blanks collapse and keep the formatting of where they stand",
     "<p>Hello  <b>bold</b>\n and <i>it</i> <u>u</u>.</p><p>Two</p>",
     "\\pard\\sa120 Hello \\b bold\\b0  and \\i it\\i0  \\ul u\\ulnone .\\par\n\\pard\\sa120 Two\\par"},
    {"line breaks, an empty line among them", "a<br>b<br/><br>c", "\\pard a\\line b\\line \\line c\\par"},
    {"headings are bold and larger, with an inline colour", "<h2 style=\"color:green\">Head</h2>text",
     "\\pard\\sa120 \\b\\cf1\\fs36 Head\\par\n\\pard \\b0\\cf0\\fs24 text\\par", "\\red0\\green128\\blue0;"},
    {"lists: bullets, numbers from a start, nesting, items left open",
     "<ul><li>one<li>two<ol start=3><li>a</li><li>b</li></ol></ul>after",
     "\\pard\\li360\\tx360\\fi-360 \\bullet\\tab one\\par\n"
     "\\pard\\li360\\tx360\\fi-360 \\bullet\\tab two\\par\n"
     "\\pard\\li720\\tx720\\fi-360 3.\\tab a\\par\n"
     "\\pard\\li720\\tx720\\fi-360 4.\\tab b\\par\n"
     "\\pard after\\par"},
    {"preformatted text keeps its blanks, tabs and lines, not its first line break", "<pre>\n  x\ty\r\n z</pre>",
     "\\pard\\sa120 \\f1   x\\tab y\\line  z\\par"},
    {"entities and references; the code page's characters as bytes, others as Unicode",
     "Price: &euro;5 &lt;&gt; &amp;amp; &#65;&#x42; &#150; &copy &bogus; &#x263A; &#xD800; &#128512;",
     "\\pard Price: \\'805 <> &amp; AB \\'96 &copy &bogus; \\u9786? \\u-3? \\u-10179?\\u-8704?\\par"},
    {"braces and backslashes of the text are escaped", "{\\} a\\b", "\\pard \\{\\\\\\} a\\\\b\\par"},
    {"a non-breaking blank and a soft hyphen", "a&nbsp;b&shy;c", "\\pard a\\~b\\-c\\par"},
    {"links are underlined in the link colour; anchors are plain text",
     "<a href=\"http://x\">Site</a> <a name=top>anchor</a>", "\\pard \\ul\\cf1 Site\\ulnone\\cf0  anchor\\par",
     "\\red0\\green0\\blue255;"},
    {"font colours and sizes, inline bold and underline",
     "<font color=red size=5>big red</font> <span style=\"font-weight:bold;text-decoration:underline\">bu</span>",
     "\\pard \\cf1\\fs36 big red\\cf0\\fs24  \\b\\ul bu\\par", "\\red255\\green0\\blue0;"},
    {"images show their alternative text", "<img src=a.png alt=\"Logo\"><img src=b.png>", "\\pard Logo\\par"},
    {"table rows are paragraphs, cells are tabs, headers bold",
     "<table><tr><th>A</th><td>B</td></tr><tr><td>C</td><td>D</td></tr></table>",
     "\\pard \\b A\\b0 \\tab B\\par\n\\pard C\\tab D\\par"},
    {"alignment and rules", "<center>mid</center><p align=right>r</p><hr>",
     "\\pard\\qc mid\\par\n\\pard\\sa120\\qr r\\par\n\\pard\\brdrb\\brdrs\\brdrw10\\brsp20 \\par"},
    {"scripts, styles, comments and declarations show nothing",
     "<!DOCTYPE html><style>p{}</style><script>alert(\"<b>x</b>\")</script><!-- c <b> -->ok", "\\pard ok\\par"},
    {"a tag closed that was never opened, and one left open", "</b>x<i>y", "\\pard x\\i y\\par"},
    {"a lone angle bracket is text", "a < b", "\\pard a < b\\par"},
    {"an empty document", "", ""},
};

// Every case uses the default look, so each Body begins after the default opening run.
TEST(HtmlDocumentTest, ConvertsSimpleHtmlIntoRtf) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const HtmlDocument d = HtmlToRtf(c.html);
    EXPECT_EQ(Body(d.rtf), c.body);
    EXPECT_EQ(ColourTable(d.rtf), c.colours);
  }
}

// Checks the header as a whole. It names code page 1252 with charset 0, the chosen font in slot 0,
// and Courier New in slot 1 for preformatted text. The 9-point size becomes \\fs18, and the look's
// own text colour becomes table entry 1, which the opening run selects with \\cf1.
TEST(HtmlDocumentTest, TheHeaderNamesTheCodePageTheFontAndItsSize) {
  HtmlLook look;
  look.fontName = "Tahoma";
  look.fontPoints = 9;
  look.text = 0x123456;  // a colour of its own: the first of the table
  const HtmlDocument d = HtmlToRtf("x", look);
  // The colour 0x123456, read as 0x00BBGGRR, gives red 0x56 = 86, green 0x34 = 52 and blue 0x12 =
  // 18, which is the table entry expected here.
  EXPECT_EQ(d.rtf,
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}{\\f1\\fmodern\\fcharset0 "
            "Courier New;}}\n{\\colortbl ;\\red86\\green52\\blue18;}\n\\viewkind4\\uc1\\pard\\f0\\fs18\\cf1 \\pard x\\par}");
}

// The title's entity is decoded and its surrounding line breaks and blanks are dropped, while
// nothing from the head reaches the body.
TEST(HtmlDocumentTest, TheTitleIsTakenNotShown) {
  const HtmlDocument d = HtmlToRtf("<html><head><title>\n  My &amp; Setup\n</title></head><body>Body</body></html>");
  EXPECT_EQ(d.title, "My & Setup");
  EXPECT_EQ(Body(d.rtf), "\\pard Body\\par");
}

TEST(HtmlDocumentTest, AUtf8DocumentIsReadAsUtf8) {
  // "Café" and a smiley, declared by the meta element or by the byte order mark.
  for (const char* html : {"<meta charset=\"utf-8\"><title>Caf\xC3\xA9</title>Caf\xC3\xA9 \xE2\x98\xBA",
                           "\xEF\xBB\xBF<title>Caf\xC3\xA9</title>Caf\xC3\xA9 \xE2\x98\xBA"}) {
    const HtmlDocument d = HtmlToRtf(html);
    EXPECT_EQ(d.title, "Caf\xE9");
    EXPECT_EQ(Body(d.rtf), "\\pard Caf\\'e9 \\u9786?\\par");
  }
  // Without a declaration the bytes are the code page's.
  EXPECT_EQ(Body(HtmlToRtf("Caf\xE9").rtf), "\\pard Caf\\'e9\\par");
}

// Sets the Japanese code page for this test's scope. Each character's second byte must stay
// written as a byte next to its first byte rather than be escaped as a backslash. The header must
// name code page 932 and charset 128.
TEST(HtmlDocumentTest, DoubleByteCharactersStayWholeInAJapaneseCodePage) {
  text::ScopedAnsiCodePage japanese(testing::Japanese932());
  // "ソ" and "表" end in 0x5C, a backslash; "&eacute;" has no byte of its own here.
  const HtmlDocument d = HtmlToRtf("<title>\x83\x5C</title>\x83\x5C\x95\x5C &eacute;");
  EXPECT_EQ(d.title, "\x83\x5C");
  EXPECT_EQ(Body(d.rtf), "\\pard \\'83\\'5c\\'95\\'5c \\u233?\\par");
  EXPECT_NE(d.rtf.find("\\ansicpg932"), std::string::npos);
  EXPECT_NE(d.rtf.find("\\fcharset128"), std::string::npos);
}

TEST(HtmlDocumentTest, PlainTextThatLooksLikeRtfStaysText) {
  // The braces and the backslash are escaped, and CR LF becomes one \\par, so the text shows as
  // written instead of being parsed as RTF.
  EXPECT_EQ(Body(PlainTextRtf("{\\rtf1 x}\r\nnext")), "\\{\\\\rtf1 x\\}\\par\nnext\\par");
}

}  // namespace
}  // namespace qv::ui
