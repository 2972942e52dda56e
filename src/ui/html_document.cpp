/*
 * Converts an HTML page, or plain text, into an RTF document for a rich-text control, together
 * with the page's title. HtmlToRtf chooses UTF-8 or the ANSI code page from a byte order mark or a
 * declared charset. It then feeds the markup to RtfBuilder, whose Convert scans tags, comments and
 * text in one pass, and whose Finish wraps the collected body in Frame's font and colour tables.
 * The builder keeps a stack of open elements, each inheriting its parent's style. It writes
 * paragraphs lazily, when content arrives, and writes formatting only as changes to what was last
 * written.
 */
#include "ui/html_document.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/code_page.h"
#include "common/codepage1252.h"
#include "common/text.h"
#include "common/utf8.h"

namespace qv::ui {
namespace {

// Pairs an entity name with its code point, for the entities outside the contiguous Latin-1 run.
struct NamedCharacter {
  std::string_view name;
  char32_t code;
};

// The Latin-1 entities in the order of their characters, from U+00A0.
constexpr std::string_view kLatin1[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Entities looked up when the name is not in kLatin1; matching is exact, so case matters, as with
// "Yuml" here against "yuml" there.
constexpr NamedCharacter kOthers[] = {
    {"amp", '&'},        {"lt", '<'},         {"gt", '>'},         {"quot", '"'},       {"apos", '\''},
    {"OElig", 0x152},    {"oelig", 0x153},    {"Scaron", 0x160},   {"scaron", 0x161},   {"Yuml", 0x178},
    {"fnof", 0x192},     {"circ", 0x2C6},     {"tilde", 0x2DC},    {"ensp", 0x2002},    {"emsp", 0x2003},
    {"thinsp", 0x2009},  {"ndash", 0x2013},   {"mdash", 0x2014},   {"lsquo", 0x2018},   {"rsquo", 0x2019},
    {"sbquo", 0x201A},   {"ldquo", 0x201C},   {"rdquo", 0x201D},   {"bdquo", 0x201E},   {"dagger", 0x2020},
    {"Dagger", 0x2021},  {"bull", 0x2022},    {"hellip", 0x2026},  {"permil", 0x2030},  {"lsaquo", 0x2039},
    {"rsaquo", 0x203A},  {"euro", 0x20AC},    {"trade", 0x2122},   {"larr", 0x2190},    {"uarr", 0x2191},
    {"rarr", 0x2192},    {"darr", 0x2193},    {"harr", 0x2194},    {"minus", 0x2212},   {"le", 0x2264},
    {"ge", 0x2265},      {"ne", 0x2260},      {"infin", 0x221E},   {"hearts", 0x2665},  {"check", 0x2713},
};

// Searches the Latin-1 table first, where the index gives the code point (index 0, "nbsp", is
// U+00A0; index 95 is U+00FF), then kOthers; an unknown name gives none.
std::optional<char32_t> NamedEntity(std::string_view name) {
  for (size_t i = 0; i < 96; ++i)
    if (kLatin1[i] == name) return char32_t(0xA0 + i);
  for (const auto& e : kOthers)
    if (e.name == name) return e.code;
  return std::nullopt;
}

// The character of an entity or character reference at `at` (on its "&"), moving past
// it; none (and nothing moves) for an ampersand that begins none.
std::optional<char32_t> Entity(std::string_view s, size_t& at) {
  // The semicolon must lie within 12 bytes of the ampersand, so the body is at most 11 characters;
  // an "&" far from any ";" stays text.
  const size_t semicolon = s.find(';', at + 1);
  if (semicolon == std::string_view::npos || semicolon - at > 12) return std::nullopt;
  const std::string_view body = s.substr(at + 1, semicolon - at - 1);
  std::optional<char32_t> code;
  // A body of "#" alone falls to the named lookup and fails there.
  if (body.size() > 1 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    // The bound is checked after each digit, so v never passes 0x10FFFF and cannot overflow;
    // "#x41" gives 0x41 and "#65" gives 65.
    uint32_t v = 0;
    for (char c : digits) {
      int d = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = v * (hex ? 16 : 10) + uint32_t(d);
      if (v > 0x10FFFF) return std::nullopt;
    }
    // What browsers show for the references of the C1 range and the invalid ones.
    if (v >= 0x80 && v <= 0x9F && cp1252::ToUtf16(uint8_t(v)) != 0) v = cp1252::ToUtf16(uint8_t(v));
    // NUL and surrogate values become U+FFFD, e.g. "&#0;" or "&#xD800;".
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
    code = v;
  } else {
    code = NamedEntity(body);
  }
  // Only a resolved reference moves `at`; on none, callers emit the "&" themselves and step one
  // byte.
  if (code) at = semicolon + 1;
  return code;
}

// The character set an RTF font names for the code page (\fcharset).
int CharsetOf(uint32_t codePage) {
  // Code pages without a case here, 1252 among them, get charset 0.
  switch (codePage) {
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    case 874: return 222;
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    default: return 0;
  }
}

// Drops the characters that would end the name or the font table early, and writes bytes of 0x80
// and above as \'hh so the name's bytes reach the reader unchanged.
void AppendFontName(std::string& out, std::string_view name) {
  for (char c : name) {
    if (c == '\\' || c == '{' || c == '}' || c == ';') continue;
    if (uint8_t(c) >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", uint8_t(c));
      out += hex;
    } else {
      out += c;
    }
  }
}

// The RTF around a body: fonts (0 the document's, 1 the fixed-width one) and colours.
std::string Frame(const HtmlLook& look, const std::vector<platform::Colour>& colours, const std::string& body) {
  // \ansicpg tells readers how to read the \'hh bytes that Text, Hex and PlainTextRtf write, so it
  // follows the system ANSI code page.
  const uint32_t cp = text::AnsiCodePage().number;
  const std::string charset = std::to_string(CharsetOf(cp));
  std::string out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(cp) + "\\deff0{\\fonttbl{\\f0\\fnil\\fcharset" + charset + " ";
  AppendFontName(out, look.fontName.empty() ? std::string_view("Times New Roman") : std::string_view(look.fontName));
  // The colour table opens with an empty entry, which is why ColourIndex counts from 1 and \cf0
  // means the control's own colour.
  out += ";}{\\f1\\fmodern\\fcharset" + charset + " Courier New;}}\n{\\colortbl ;";
  // Colours are 0x00BBGGRR, so the low byte is red: 0x0088FF gives \red255\green136\blue0.
  for (platform::Colour c : colours)
    out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
           std::to_string((c >> 16) & 0xFF) + ";";
  out += "}\n\\viewkind4\\uc1" + body + "}";
  return out;
}

// An unset or non-positive size falls back to 12 points; the result is in half-points, clamped to
// 4 to 144 points, so 10 gives 20 and 200 gives 288.
int HalfPoints(const HtmlLook& look) { return std::clamp(look.fontPoints > 0 ? look.fontPoints : 12, 4, 144) * 2; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// A colour as HTML writes it ("#rrggbb", "#rgb" or one of the sixteen names), as
// 0x00BBGGRR.
std::optional<platform::Colour> HtmlColour(std::string_view v) {
  // The "#" is optional, so "ff0000" reads as "#ff0000".
  v = text::Trim(v);
  if (!v.empty() && v[0] == '#') v.remove_prefix(1);
  auto hexValue = [](std::string_view digits) -> std::optional<uint32_t> {
    uint32_t n = 0;
    for (char c : digits) {
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return std::nullopt;
      n = n * 16 + uint32_t(d);
    }
    return n;
  };
  // Names of three or six letters, such as "red" or "silver", are tried as hex first and fall
  // through to the names because they hold a non-hex letter.
  if (v.size() == 6 || v.size() == 3) {
    if (auto n = hexValue(v)) {
      uint32_t r, g, b;
      if (v.size() == 6) {
        r = *n >> 16, g = (*n >> 8) & 0xFF, b = *n & 0xFF;
      } else {
        // Each short digit is doubled, as multiplying by 17 does: "#f80" gives r 255, g 136, b 0,
        // stored as 0x0088FF.
        r = (*n >> 8) * 17, g = ((*n >> 4) & 15) * 17, b = (*n & 15) * 17;
      }
      return r | g << 8 | b << 16;
    }
  }
  // Stored already in 0x00BBGGRR order, so "red" is 0x0000FF; both spellings of grey and also
  // orange are accepted.
  static const std::pair<std::string_view, platform::Colour> kNames[] = {
      {"black", 0x000000},  {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"grey", 0x808080},
      {"white", 0xFFFFFF},  {"maroon", 0x000080}, {"red", 0x0000FF},    {"purple", 0x800080},
      {"fuchsia", 0xFF00FF}, {"green", 0x008000}, {"lime", 0x00FF00},   {"olive", 0x008080},
      {"yellow", 0x00FFFF}, {"navy", 0x800000},   {"blue", 0xFF0000},   {"teal", 0x808000},
      {"aqua", 0xFFFF00},   {"orange", 0x00A5FF}};
  for (const auto& [name, colour] : kNames)
    if (text::EqualsNoCase(v, name)) return colour;
  return std::nullopt;
}

// Character formatting of an element; equality lets WriteStyle skip writing when nothing changed.
struct CharStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int colour = 0;  // in the colour table; 0 the control's own
  int font = 0;
  // Half-points, as \fs takes them; 24 is 12 points.
  int halfPoints = 24;

  bool operator==(const CharStyle&) const = default;
};

// Paragraph formatting, turned into \pard words by OpenParagraph.
struct ParaStyle {
  int left = 0;  // twips
  int first = 0;
  int align = 0;  // 0 left, 1 centred, 2 right
  // Space after the paragraph, in twips (\sa).
  int after = 0;
};

// One entry of the builder's stack; it starts as a copy of its parent, so styles, preformatting
// and list depth are inherited.
struct Element {
  std::string name;  // lower case
  CharStyle chars;
  ParaStyle para;
  bool preformatted = false;
  // Lists: whether numbered, and the number of the next item.
  bool numbered = false;
  // Counted on the ul or ol entry; an li copies these but its mark takes the number from the
  // enclosing list.
  int next = 1;
  int depth = 0;  // lists around it
};

using Attributes = std::vector<std::pair<std::string, std::string>>;

// ASCII-only lower-casing; other bytes pass through, so multi-byte text is untouched.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The first attribute of that name, or null; ReadAttributes lower-cases names, so `name` must be
// lower case. Values are raw, with no references resolved.
const std::string* Attribute(const Attributes& attributes, std::string_view name) {
  for (const auto& [n, v] : attributes)
    if (n == name) return &v;
  return nullptr;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that begin and end a paragraph.
bool IsBlock(std::string_view name) {
  return IsOneOf(name, {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "pre", "blockquote", "table",
                        "tr", "center", "dl", "dt", "dd", "address"});
}

// Used once per document: construct, Convert, then Finish. open_[0] is a root that End and Close
// never remove, so Top always has an element.
class RtfBuilder {
 public:
  RtfBuilder(const HtmlLook& look, bool utf8) : look_(look), utf8_(utf8) {
    Element root;
    root.name = "#root";
    root.chars.halfPoints = HalfPoints(look);
    // The default colour and system colours stay at index 0, the control's own, and add nothing to
    // the table.
    if (look.text != platform::kDefaultColour && !(look.text & platform::kSystemColourBit))
      root.chars.colour = ColourIndex(look.text);
    open_.push_back(root);
    body_ = "\\pard\\f0\\fs" + std::to_string(root.chars.halfPoints);
    if (root.chars.colour) body_ += "\\cf" + std::to_string(root.chars.colour);
    body_ += " ";
    // written_ records what the header already set, so the first WriteStyle writes only
    // differences from it.
    written_ = root.chars;
  }

  // Text runs go to Text and tags to Start or End; comments, doctypes and processing instructions
  // are skipped to their end, or to the end of input when unterminated.
  void Convert(std::string_view html) {
    size_t i = 0;
    while (i < html.size()) {
      if (html[i] != '<') {
        const size_t end = html.find('<', i);
        Text(html.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
        i = end == std::string_view::npos ? html.size() : end;
        continue;
      }
      if (html.substr(i, 4) == "<!--") {
        const size_t end = html.find("-->", i + 4);
        i = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      const char next = i + 1 < html.size() ? html[i + 1] : '\0';
      if (next == '!' || next == '?') {
        const size_t end = html.find('>', i);
        i = end == std::string_view::npos ? html.size() : end + 1;
        continue;
      }
      const bool closing = next == '/';
      const size_t nameAt = i + (closing ? 2 : 1);
      size_t j = nameAt;
      while (j < html.size() && (std::isalnum(static_cast<unsigned char>(html[j])) || html[j] == '-' || html[j] == ':')) ++j;
      if (j == nameAt) {
        Text(html.substr(i, 1));  // a "<" that begins no tag
        ++i;
        continue;
      }
      // Attributes of a closing tag are read only to step past them.
      const std::string name = Lower(html.substr(nameAt, j - nameAt));
      Attributes attributes;
      bool selfClosing = false;
      j = ReadAttributes(html, j, attributes, selfClosing);
      i = j;
      if (closing) {
        End(name);
        continue;
      }
      // Elements whose content is no markup: what they hold is not shown, or is the title.
      if (name == "script" || name == "style" || name == "title" || name == "textarea") {
        // The closing tag is searched without regard to case; without one, the rest of the input
        // is the content and nothing more is parsed.
        const size_t end = text::FindNoCase(html, "</" + name, i);
        const std::string_view content = html.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        if (name == "title") title_ = Title(content);
        if (name == "textarea") Text(content);
        const size_t close = end == std::string_view::npos ? end : html.find('>', end);
        i = close == std::string_view::npos ? html.size() : close + 1;
        continue;
      }
      // Self-closing elements such as "<p/>" are never pushed and need no end tag.
      Start(name, attributes, selfClosing);
    }
  }

  HtmlDocument Finish() {
    HtmlDocument d;
    d.title = title_;
    // A paragraph still open at the end gets its closing \par here.
    d.rtf = Frame(look_, colours_, body_ + (paragraphOpen_ ? "\\par" : ""));
    return d;
  }

 private:
  // Returns the index just past '>', or the end of input. A '/' marks the tag self-closing only if
  // no attribute follows it, so "<br/>" counts but "<a/ href=x>" does not.
  static size_t ReadAttributes(std::string_view html, size_t j, Attributes& attributes, bool& selfClosing) {
    while (j < html.size() && html[j] != '>') {
      if (IsSpace(html[j])) {
        ++j;
        continue;
      }
      if (html[j] == '/') {
        selfClosing = true;
        ++j;
        continue;
      }
      const size_t at = j;
      while (j < html.size() && !IsSpace(html[j]) && html[j] != '=' && html[j] != '>' && html[j] != '/') ++j;
      std::string name = Lower(html.substr(at, j - at));
      std::string value;
      while (j < html.size() && IsSpace(html[j])) ++j;
      if (j < html.size() && html[j] == '=') {
        ++j;
        while (j < html.size() && IsSpace(html[j])) ++j;
        // A quoted value runs to the matching quote and may hold '>' or blanks; an unquoted one
        // stops at a blank or '>'.
        if (j < html.size() && (html[j] == '"' || html[j] == '\'')) {
          const char quote = html[j];
          const size_t end = html.find(quote, j + 1);
          value = std::string(html.substr(j + 1, end == std::string_view::npos ? std::string_view::npos : end - j - 1));
          j = end == std::string_view::npos ? html.size() : end + 1;
        } else {
          const size_t start = j;
          while (j < html.size() && !IsSpace(html[j]) && html[j] != '>') ++j;
          value = std::string(html.substr(start, j - start));
        }
      }
      // A stray '=' gives an empty name; its value is consumed and dropped.
      if (!name.empty()) {
        selfClosing = false;
        attributes.emplace_back(std::move(name), std::move(value));
      }
    }
    return j < html.size() ? j + 1 : j;
  }

  // The title: references resolved, blanks collapsed, in the ANSI code page.
  std::string Title(std::string_view content) const {
    std::string out;
    bool space = false;
    auto put = [&](std::string_view bytes) {
      // A space is written only between two pieces of content, so leading and trailing blanks
      // vanish and each run becomes one space: "  My \n Page " gives "My Page".
      if (space && !out.empty()) out += ' ';
      space = false;
      out += bytes;
    };
    for (size_t k = 0; k < content.size();) {
      const char c = content[k];
      if (IsSpace(c)) {
        space = true;
        ++k;
      } else if (c == '&') {
        if (auto code = Entity(content, k)) {
          put(AnsiOf(*code));
        } else {
          put("&");
          ++k;
        }
      } else if (utf8_ && uint8_t(c) >= 0x80) {
        char32_t code = 0;
        if (!utf8::Next(content, k, code)) code = 0xFFFD, ++k;
        put(AnsiOf(code));
      } else {
        // Without UTF-8 a double-byte character is copied whole, so its second byte is never taken
        // for a blank or an ampersand.
        const size_t n = text::CharLength(content, k);
        put(content.substr(k, n));
        k += n;
      }
    }
    return out;
  }

  // A character beyond ASCII survives only under code page 1252 and only if that page has it;
  // anything else becomes "?".
  static std::string AnsiOf(char32_t code) {
    if (code < 0x80) return std::string(1, char(code));
    if (text::AnsiCodePage().number == 1252 && code <= 0xFFFF) {
      const int b = cp1252::FromUtf16(char16_t(code));
      if (b >= 0) return std::string(1, char(b));
    }
    return "?";
  }

  // A linear search keeps each colour once; the first new colour gets 1, the next 2, because entry
  // 0 is the empty one.
  int ColourIndex(platform::Colour c) {
    for (size_t k = 0; k < colours_.size(); ++k)
      if (colours_[k] == c) return int(k) + 1;
    colours_.push_back(c);
    return int(colours_.size());
  }

  const Element& Top() const { return open_.back(); }

  // Void elements write their effect and return at once; any other element copies the top, is
  // adjusted by name, attributes and style, and is pushed unless self-closing.
  void Start(const std::string& name, const Attributes& attributes, bool selfClosing) {
    if (name == "br") {
      LineBreak();
      return;
    }
    if (name == "img") {
      if (const std::string* alt = Attribute(attributes, "alt")) Text(*alt);
      return;
    }
    if (name == "hr") {
      BlockBreak();
      body_ += "\\pard\\brdrb\\brdrs\\brdrw10\\brsp20 \\par\n";
      return;
    }
    if (IsOneOf(name, {"meta", "link", "input", "base", "col", "area", "param", "wbr", "source"})) return;

    const bool block = IsBlock(name) || IsOneOf(name, {"body", "form", "section", "article", "header", "footer", "nav"});
    // A block ends an open paragraph; an item ends the item before it.
    if (block) {
      // Walks down from the top, stopping at the root, at a container so a nested list does not
      // close the item it sits in, or after closing one paragraph, item or definition.
      for (size_t k = open_.size(); k-- > 1;) {
        if (open_[k].name == "p" || (name == "li" && open_[k].name == "li") ||
            ((name == "dt" || name == "dd") && (open_[k].name == "dt" || open_[k].name == "dd"))) {
          Close(k);
          break;
        }
        if (IsOneOf(open_[k].name, {"ul", "ol", "table", "div", "blockquote", "body"})) break;
      }
    }
    Element e = Top();
    e.name = name;
    // Space after is not inherited; only the element's own name sets it.
    e.para.after = 0;
    const int base = HalfPoints(look_);
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
      static constexpr int kScale[6] = {200, 150, 117, 100, 83, 67};  // percent of the text size
      e.chars.bold = true;
      // With 12-point text (24 half-points), h1 gives 48 and h6 gives 16, never below 8.
      e.chars.halfPoints = std::max(8, base * kScale[name[1] - '1'] / 100);
      // base is in half-points, so base * 5 twips is half the text height: 120 twips, 6 points,
      // for 12-point text.
      e.para.after = base * 5;
    } else if (name == "p" || name == "dl") {
      e.para.after = base * 5;
    } else if (name == "ul" || name == "ol") {
      e.numbered = name == "ol";
      e.next = 1;
      if (const std::string* start = Attribute(attributes, "start")) {
        int64_t n = 1;
        // A start that fails to parse keeps 1; one that parses is clamped to plus or minus 99999.
        if (text::ParseInt64(*start, n)) e.next = int(std::clamp<int64_t>(n, -99999, 99999));
      }
      ++e.depth;
      // Each level of nesting indents 360 twips more.
      e.para.left = 360 * e.depth;
    } else if (name == "li") {
      e.para.left = 360 * std::max(1, e.depth);
      // A hanging indent: the mark starts 360 twips left of the text, and the tab after it lands
      // on the \tx that OpenParagraph sets at the left indent.
      e.para.first = -360;
    } else if (name == "dd" || name == "blockquote") {
      e.para.left += 720;
    } else if (name == "pre" || name == "code" || name == "tt" || name == "kbd" || name == "samp") {
      e.chars.font = 1;
      if (name == "pre") e.preformatted = true, e.para.after = base * 5;
    } else if (name == "b" || name == "strong" || name == "th") {
      e.chars.bold = true;
    } else if (name == "i" || name == "em" || name == "cite" || name == "var" || name == "dfn") {
      e.chars.italic = true;
    } else if (name == "u" || name == "ins") {
      e.chars.underline = true;
    } else if (name == "s" || name == "strike" || name == "del") {
      e.chars.strike = true;
    } else if (name == "a") {
      if (Attribute(attributes, "href")) {
        e.chars.underline = true;
        e.chars.colour = ColourIndex(look_.link);
      }
    } else if (name == "font") {
      if (const std::string* colour = Attribute(attributes, "color"))
        if (auto c = HtmlColour(*colour)) e.chars.colour = ColourIndex(*c);
      if (const std::string* size = Attribute(attributes, "size")) e.chars.halfPoints = FontSize(*size, e.chars.halfPoints);
    } else if (name == "big" || name == "small") {
      // big scales by 6/5 and small by 5/6: 24 half-points become 28 or 20.
      e.chars.halfPoints = std::max(8, e.chars.halfPoints * (name == "big" ? 6 : 5) / (name == "big" ? 5 : 6));
    } else if (name == "center") {
      e.para.align = 1;
    }
    // The align attribute, and then the inline style, override what the name set; an unknown align
    // value means left.
    if (const std::string* align = Attribute(attributes, "align"))
      e.para.align = text::EqualsNoCase(*align, "center") ? 1 : text::EqualsNoCase(*align, "right") ? 2 : 0;
    if (const std::string* style = Attribute(attributes, "style")) ApplyStyle(*style, e);

    // The break comes before the push, so the next paragraph opens later with the new element's
    // paragraph style.
    if (block) BlockBreak();
    if (name == "li") {
      // The item's mark: a bullet, or the list's next number.
      Element* list = nullptr;
      // The li is not pushed yet, so the nearest ul or ol is its own list, whose counter advances
      // in place; with no list around, a bullet is used.
      for (size_t k = open_.size(); k-- > 1;)
        if (open_[k].name == "ul" || open_[k].name == "ol") {
          list = &open_[k];
          break;
        }
      // The mark waits in prefix_ until OpenParagraph writes it at the item's first content.
      prefix_ = list && list->numbered ? std::to_string(list->next++) + ".\\tab " : "\\bullet\\tab ";
    }
    if (name == "td" || name == "th") {
      // Cells are separated by tabs, the first getting none; the tab is not visible, so a
      // following blank is still dropped.
      if (cellsInRow_++ > 0) Put("\\tab ", false);
    }
    if (name == "tr") cellsInRow_ = 0;
    // Lets Text drop one newline right after the opening tag.
    if (name == "pre") skipNewline_ = true;
    if (!selfClosing) open_.push_back(std::move(e));
  }

  // HTML sizes 1 to 7 map to kPoints, clamped, so "3" gives 24 half-points and "9" gives 72; a
  // leading sign makes a parsed value relative to 3. An unparsable size keeps `current`.
  static int FontSize(const std::string& size, int current) {
    static constexpr int kPoints[7] = {8, 10, 12, 14, 18, 24, 36};
    int64_t n = 0;
    std::string_view s = text::Trim(size);
    const bool relative = !s.empty() && (s[0] == '+' || s[0] == '-');
    if (!text::ParseInt64(s, n)) return current;
    if (relative) n += 3;
    return kPoints[std::clamp<int64_t>(n, 1, 7) - 1] * 2;
  }

  // The few inline styles of simple documents: colour, bold, italic, underline.
  void ApplyStyle(std::string_view style, Element& e) {
    // Declarations split on ';', then on the first ':'; property and value are trimmed and
    // lower-cased, one without a colon is skipped, and later ones override earlier.
    for (std::string_view rest = style; !rest.empty();) {
      const size_t end = rest.find(';');
      const std::string_view declaration = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      const size_t colon = declaration.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string property = Lower(text::Trim(declaration.substr(0, colon)));
      const std::string value = Lower(text::Trim(declaration.substr(colon + 1)));
      if (property == "color") {
        if (auto c = HtmlColour(value)) e.chars.colour = ColourIndex(*c);
      } else if (property == "font-weight") {
        // Any other weight, "normal" included, turns bold off even where the element name set it.
        e.chars.bold = value == "bold" || value == "bolder" || value == "700" || value == "800" || value == "900";
      } else if (property == "font-style") {
        e.chars.italic = value == "italic" || value == "oblique";
      } else if (property == "text-decoration") {
        // Both come from the one value, so "underline line-through" sets both and "none" clears
        // both.
        e.chars.underline = value.find("underline") != std::string::npos;
        e.chars.strike = value.find("line-through") != std::string::npos;
      } else if (property == "text-align") {
        e.para.align = value == "center" ? 1 : value == "right" ? 2 : 0;
      }
    }
  }

  // Closes the nearest open element of that name and all above it; an end tag with no open match
  // is ignored.
  void End(const std::string& name) {
    if (name == "br") {  // "</br>" is taken for a break, as browsers do
      LineBreak();
      return;
    }
    for (size_t k = open_.size(); k-- > 1;)
      if (open_[k].name == name) {
        Close(k);
        return;
      }
  }

  // Closes the element at `index` and every one opened after it.
  void Close(size_t index) {
    // A break is needed if any element being closed is a block, so closing a div that still holds
    // an open span ends the paragraph.
    bool block = false;
    for (size_t k = index; k < open_.size(); ++k) block = block || IsBlock(open_[k].name);
    // The paragraph ends with the spacing of what it belonged to.
    if (block) BlockBreak();
    open_.resize(index);
  }

  // Repeated calls write nothing more, so empty or nested blocks add no blank paragraphs.
  void BlockBreak() {
    if (paragraphOpen_) body_ += "\\par\n";
    paragraphOpen_ = false;
    pendingSpace_ = false;
    lineStart_ = true;
  }

  // Opens a paragraph first if needed; a pending blank before the break is dropped.
  void LineBreak() {
    OpenParagraph();
    body_ += "\\line ";
    pendingSpace_ = false;
    lineStart_ = true;
  }

  // Paragraph properties come from the top element when the first content arrives, not when the
  // block tag was seen.
  void OpenParagraph() {
    if (paragraphOpen_) return;
    const ParaStyle& p = Top().para;
    body_ += "\\pard";
    if (p.left) body_ += "\\li" + std::to_string(p.left) + "\\tx" + std::to_string(p.left);
    if (p.first) body_ += "\\fi" + std::to_string(p.first);
    if (p.after) body_ += "\\sa" + std::to_string(p.after);
    if (p.align == 1) body_ += "\\qc";
    if (p.align == 2) body_ += "\\qr";
    body_ += " ";
    paragraphOpen_ = true;
    lineStart_ = true;
    // The list mark is written in the item's character style, ahead of any pending blank and text.
    if (!prefix_.empty()) {
      WriteStyle(Top().chars);
      body_ += prefix_;
      prefix_.clear();
    }
  }

  // Character formatting, as changes to what was written.
  void WriteStyle(const CharStyle& want) {
    // Writes only the control words that differ, then a space ending the last one: going from
    // plain to bold italic writes "\b\i ".
    if (want == written_) return;
    std::string words;
    if (want.bold != written_.bold) words += want.bold ? "\\b" : "\\b0";
    if (want.italic != written_.italic) words += want.italic ? "\\i" : "\\i0";
    if (want.underline != written_.underline) words += want.underline ? "\\ul" : "\\ulnone";
    if (want.strike != written_.strike) words += want.strike ? "\\strike" : "\\strike0";
    if (want.colour != written_.colour) words += "\\cf" + std::to_string(want.colour);
    if (want.font != written_.font) words += "\\f" + std::to_string(want.font);
    if (want.halfPoints != written_.halfPoints) words += "\\fs" + std::to_string(want.halfPoints);
    body_ += words + " ";
    written_ = want;
  }

  // Writes RTF for a character of the text (not a blank being collapsed).
  void Put(const std::string& rtf, bool visible = true) {
    // Each piece of text goes through here: the paragraph is opened, a pending blank is written,
    // then the text in the top element's style.
    OpenParagraph();
    // The blank between words has the formatting of where it stood.
    if (pendingSpace_) {
      WriteStyle(blankStyle_);
      body_ += ' ';
    }
    pendingSpace_ = false;
    WriteStyle(Top().chars);
    body_ += rtf;
    // Output that is not visible, such as a cell tab, leaves lineStart_ set so a following blank
    // is still dropped.
    if (visible) lineStart_ = false;
  }

  static std::string Escaped(char32_t code) {
    // Backslash and braces are RTF syntax; other control characters are dropped; no-break space
    // and soft hyphen use RTF's own symbols.
    if (code == '\\' || code == '{' || code == '}') return std::string("\\") + char(code);
    if (code < 0x20 || code == 0x7F) return "";
    if (code < 0x80) return std::string(1, char(code));
    if (code == 0xA0) return "\\~";
    if (code == 0xAD) return "\\-";
    if (text::AnsiCodePage().number == 1252 && code <= 0xFFFF) {
      const int b = cp1252::FromUtf16(char16_t(code));
      if (b >= 0) return Hex(uint8_t(b));
    }
    // Characters the code page lacks: Unicode, with "?" for readers that know none.
    std::string out;
    auto unit = [&](uint32_t u) { out += "\\u" + std::to_string(int16_t(uint16_t(u))) + "?"; };
    // Characters beyond U+FFFF become a surrogate pair: U+1F600 gives 0xD83D and 0xDE00.
    if (code > 0xFFFF) {
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code);
    }
    return out;
  }

  static std::string Hex(uint8_t b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\'%02x", b);
    return hex;
  }

  void Blank() {
    // In preformatted text every blank is written as it stands.
    if (Top().preformatted) {
      Put(" ");
      return;
    }
    // Otherwise a run of blanks becomes one pending space, only after visible content on the line;
    // Put writes it only if more content follows, so trailing blanks vanish.
    if (paragraphOpen_ && !lineStart_ && !pendingSpace_) {
      pendingSpace_ = true;
      blankStyle_ = Top().chars;
    }
  }

  void Text(std::string_view s) {
    // Read once, which holds because Text gets one run between tags.
    const bool pre = Top().preformatted;
    for (size_t k = 0; k < s.size();) {
      const char c = s[k];
      // Only the first character after the pre tag may be dropped, as one CRLF, CR or LF; any
      // other character clears the flag.
      if (pre && skipNewline_) {
        skipNewline_ = false;
        if (c == '\r' && k + 1 < s.size() && s[k + 1] == '\n') {
          k += 2;
          continue;
        }
        if (c == '\n' || c == '\r') {
          ++k;
          continue;
        }
      }
      skipNewline_ = false;
      // In preformatted text CRLF, CR and LF each become one \line.
      if (pre && (c == '\n' || c == '\r')) {
        k += c == '\r' && k + 1 < s.size() && s[k + 1] == '\n' ? 2 : 1;
        LineBreak();
        continue;
      }
      if (pre && c == '\t') {
        Put("\\tab ");
        ++k;
        continue;
      }
      if (IsSpace(c)) {
        Blank();
        ++k;
        continue;
      }
      if (c == '&') {
        if (auto code = Entity(s, k)) {
          Put(Escaped(*code));
          continue;
        }
        Put("&");
        ++k;
        continue;
      }
      // ASCII bytes go through Escaped, which drops control characters other than the blanks
      // handled above.
      if (uint8_t(c) < 0x80) {
        Put(Escaped(char32_t(uint8_t(c))));
        ++k;
      } else if (utf8_) {
        char32_t code = 0;
        if (!utf8::Next(s, k, code)) code = 0xFFFD, ++k;
        Put(Escaped(code));
      } else {
        // A character of the ANSI code page, both bytes of a double-byte one as they are:
        // its second byte may be a backslash or a brace.
        const size_t n = text::CharLength(s, k);
        std::string bytes;
        for (size_t m = 0; m < n; ++m) bytes += Hex(uint8_t(s[k + m]));
        Put(bytes);
        k += n;
      }
    }
  }

  HtmlLook look_;
  bool utf8_;
  // Element stack with the root at index 0; Top is its last entry.
  std::vector<Element> open_;
  std::vector<platform::Colour> colours_;
  std::string body_;
  std::string title_;
  std::string prefix_;
  // Formatting last written to body_, and that of the pending blank.
  CharStyle written_;
  CharStyle blankStyle_;
  // paragraphOpen_: a \pard is written and its \par not yet; pendingSpace_: a collapsed blank
  // waits for content; lineStart_: nothing visible since the last paragraph or line start.
  bool paragraphOpen_ = false;
  bool pendingSpace_ = false;
  bool lineStart_ = true;
  bool skipNewline_ = false;
  int cellsInRow_ = 0;
};

// Whether the document is UTF-8: its byte order mark, or a charset it declares.
bool DeclaresUtf8(std::string_view html) {
  // The byte order mark decides at once; otherwise the first 2048 bytes are lower-cased and each
  // "charset" in them is checked.
  if (html.substr(0, 3) == "\xEF\xBB\xBF") return true;
  const std::string head = Lower(html.substr(0, 2048));
  for (size_t at = head.find("charset"); at != std::string::npos; at = head.find("charset", at + 7)) {
    size_t k = at + 7;
    while (k < head.size() && (IsSpace(head[k]) || head[k] == '=' || head[k] == '"' || head[k] == '\'')) ++k;
    if (head.compare(k, 5, "utf-8") == 0 || head.compare(k, 4, "utf8") == 0) return true;
  }
  return false;
}

}  // namespace

HtmlDocument HtmlToRtf(std::string_view html, const HtmlLook& look) {
  const bool utf8 = DeclaresUtf8(html);
  // The mark is removed after detection so it is not converted as text.
  if (html.substr(0, 3) == "\xEF\xBB\xBF") html.remove_prefix(3);
  RtfBuilder builder(look, utf8);
  builder.Convert(html);
  return builder.Finish();
}

// Wraps plain text in the same frame, with no colours, each line a paragraph.
std::string PlainTextRtf(std::string_view text, const HtmlLook& look) {
  std::string escaped;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    // A CR before an LF is skipped, so CRLF makes one paragraph break and a lone CR still makes
    // one.
    if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      escaped += "\\par\n";
    } else if (c == '\\' || c == '{' || c == '}') {
      escaped += '\\', escaped += c;
    } else if (uint8_t(c) >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", uint8_t(c));
      escaped += hex;
    } else if (c == '\t') {
      escaped += "\\tab ";
    } else {
      escaped += c;
    }
  }
  return Frame(look, {}, "\\pard\\f0\\fs" + std::to_string(HalfPoints(look)) + " " + escaped + "\\par");
}

}  // namespace qv::ui
