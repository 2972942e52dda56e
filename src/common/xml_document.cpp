/*
 * Reads an XML document from bytes into a Document and writes it back out. Document::Parse first
 * turns the bytes into UTF-8 (Decode: byte order marks, UTF-16 detection, a declared encoding or a
 * caller-supplied decoder) and turns every line end into LF. It then runs Parser, which fills the
 * document's flat element table in document order, linked by indexes for parent, children and an
 * ordered content list. Internal general entities from the DOCTYPE are expanded where referenced,
 * with limits on depth, self-reference and total size. Write walks the same index tree without
 * recursion and turns LF back into CR LF.
 */
#include "common/xml_document.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/codepage1252.h"
#include "common/text.h"
#include "common/utf8.h"

namespace qv::xml {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

bool StartsWith(std::string_view s, size_t at, std::string_view prefix) {
  // The subtraction is clamped, so an `at` past the end cannot underflow.
  return s.size() - std::min(at, s.size()) >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

// --- encodings ---

std::string FromUtf16Bytes(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // An odd trailing byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    unsigned char a = bytes[i], b = bytes[i + 1];
    units.push_back(bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
  }
  return utf8::FromUtf16(units);
}

// The encoding an ASCII-compatible document declares; empty when it declares none.
std::string DeclaredEncoding(std::string_view bytes) {
  // Only a declaration at byte 0 counts.
  if (!StartsWith(bytes, 0, "<?xml")) return {};
  size_t end = bytes.find("?>");
  if (end == std::string_view::npos) return {};
  std::string_view decl = bytes.substr(0, end);
  // The first "encoding" in the declaration is taken. The value is lower-cased so that each name
  // below needs only one spelling.
  size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  at += 8;
  while (at < decl.size() && IsSpace(decl[at])) ++at;
  if (at >= decl.size() || decl[at] != '=') return {};
  ++at;
  while (at < decl.size() && IsSpace(decl[at])) ++at;
  if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return {};
  size_t close = decl.find(decl[at], at + 1);
  if (close == std::string_view::npos) return {};
  return text::LowerCase(decl.substr(at + 1, close - at - 1));
}

bool Decode(std::string_view bytes, const EncodingDecoder& decoder, std::string& out, std::string& error) {
  auto starts = [&](std::string_view prefix) { return StartsWith(bytes, 0, prefix); };
  // A UTF-8 byte order mark overrides any declared encoding, and the rest must pass the UTF-8
  // check below.
  if (starts("\xEF\xBB\xBF")) {
    out = std::string(bytes.substr(3));
  } else if (starts("\xFF\xFE")) {
    // UTF-16 input is converted to UTF-8 and returned without the UTF-8 validity check below.
    out = FromUtf16Bytes(bytes.substr(2), false);
    return true;
  } else if (starts("\xFE\xFF")) {
    out = FromUtf16Bytes(bytes.substr(2), true);
    return true;
  } else if (starts(std::string_view("<\0?\0", 4))) {
    out = FromUtf16Bytes(bytes, false);
    return true;
  } else if (starts(std::string_view("\0<\0?", 4))) {
    out = FromUtf16Bytes(bytes, true);
    return true;
  } else {
    const std::string encoding = DeclaredEncoding(bytes);
    // These names are decoded one byte to one code point, so bytes above 0x7F pass through even
    // for the ascii names.
    if (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "us-ascii" || encoding == "ascii") {
      out.clear();
      for (unsigned char c : bytes) utf8::Append(out, c);
      return true;
    }
    if (encoding == "windows-1252" || encoding == "cp1252") {
      out = cp1252::ToUtf8(bytes);
      return true;
    }
    // Any other declared name goes to the caller's decoder. Without a decoder, or when it refuses,
    // the parse fails with the name in the error.
    if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8") {
      std::u16string units;
      if (!decoder || !decoder(encoding, bytes, units)) {
        error = "unsupported encoding \"" + encoding + "\"";
        return false;
      }
      out = utf8::FromUtf16(units);
      return true;
    }
    // With no declared encoding or a UTF-8 one, the bytes are taken as they are and must be valid
    // UTF-8.
    out = std::string(bytes);
  }
  if (!utf8::IsValid(out)) {
    error = "invalid UTF-8";
    return false;
  }
  return true;
}

// CR LF and lone CRs become LF, as the end-of-line rule of XML says.
std::string NormalizeLineEnds(std::string s) {
  // Rewrites in place: the write index never passes the read index, because each CR LF pair
  // becomes one byte. "a\r\nb\rc" becomes "a\nb\nc".
  size_t w = 0;
  for (size_t r = 0; r < s.size(); ++r) {
    if (s[r] == '\r') {
      s[w++] = '\n';
      if (r + 1 < s.size() && s[r + 1] == '\n') ++r;
    } else {
      s[w++] = s[r];
    }
  }
  s.resize(w);
  return s;
}

// An entity declared by SYSTEM or PUBLIC is marked external and has no value; a reference to it
// expands to nothing.
struct Entity {
  std::string value;  // replacement text (character references already resolved)
  bool external = false;
};

}  // namespace

// Reads the decoded text with a single cursor p_. Each step returns false on error after Fail has
// recorded the first message and its offset. It writes straight into the Document it is given:
// declaration, prolog, doctype and epilog, and the element table through elements_. Only the
// constructor sets p_ to 0, so each Parser reads its text once.
class Parser {
 public:
  Parser(std::string text, Document& document)
      : s_(std::move(text)), document_(document), elements_(document.elements_) {}

  bool Run() {
    if (StartsWith(s_, 0, "\xEF\xBB\xBF")) p_ = 3;  // a byte order mark inside UTF-16
    // White space must follow "<?xml", so an instruction such as "<?xml-stylesheet" is not taken
    // for the declaration and is left to Misc.
    if (StartsWith(s_, p_, "<?xml") && p_ + 5 < s_.size() && IsSpace(s_[p_ + 5])) {
      size_t end = s_.find("?>", p_);
      if (end == std::string::npos) return Fail("unterminated XML declaration");
      // Stored trimmed and without "<?xml" and "?>"; Write adds them back.
      document_.declaration = std::string(text::Trim(std::string_view(s_).substr(p_ + 5, end - p_ - 5)));
      p_ = end + 2;
    }
    if (!Misc(document_.prolog)) return false;
    if (StartsWith(s_, p_, "<!DOCTYPE")) {
      const size_t start = p_;
      if (!Doctype()) return false;
      document_.doctype = s_.substr(start, p_ - start);
      if (!Misc(document_.prolog)) return false;
    }
    if (p_ >= s_.size() || s_[p_] != '<') return Fail("no document element");
    if (!Elements()) return false;
    if (!Misc(document_.epilog)) return false;
    // Only white space, comments and instructions may follow the document element.
    if (p_ != s_.size()) return Fail("content after the document element");
    return true;
  }

  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& message) {
    // Only the first failure is kept, so callers returning through the chain do not overwrite the
    // precise message.
    if (error_.empty()) error_ = message + " at offset " + std::to_string(p_);
    return false;
  }

  void SkipSpace() {
    while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
  }

  bool Name(std::string& name) {
    size_t start = p_;
    if (p_ >= s_.size() || !IsNameStart(static_cast<unsigned char>(s_[p_]))) return Fail("a name expected");
    while (p_ < s_.size() && IsNameChar(static_cast<unsigned char>(s_[p_]))) ++p_;
    name = s_.substr(start, p_ - start);
    return true;
  }

  bool Expect(std::string_view what) {
    if (!StartsWith(s_, p_, what)) return Fail(std::string(what).append(" expected"));
    p_ += what.size();
    return true;
  }

  // Moves past `terminator`, which must come.
  bool SkipPast(std::string_view terminator, const char* what) {
    size_t end = s_.find(terminator, p_);
    if (end == std::string::npos) return Fail(std::string("unterminated ") + what);
    p_ = end + terminator.size();
    return true;
  }

  // A comment or processing instruction at p_ (after its opening), kept as a piece.
  bool Kept(Content::Kind kind, std::string_view terminator, const char* what, std::vector<Content>& into) {
    const size_t start = p_;
    if (!SkipPast(terminator, what)) return false;
    Content piece;
    piece.kind = kind;
    // The kept text has neither the opening, which the caller has already skipped, nor the
    // terminator.
    piece.text = s_.substr(start, p_ - terminator.size() - start);
    into.push_back(std::move(piece));
    return true;
  }

  // Comments, processing instructions and white space outside the document element.
  bool Misc(std::vector<Content>& into) {
    for (;;) {
      SkipSpace();
      if (StartsWith(s_, p_, "<!--")) {
        p_ += 4;
        if (!Kept(Content::Kind::Comment, "-->", "comment", into)) return false;
      } else if (StartsWith(s_, p_, "<?")) {
        p_ += 2;
        if (!Kept(Content::Kind::Instruction, "?>", "processing instruction", into)) return false;
      } else {
        return true;
      }
    }
  }

  bool QuotedLiteral(std::string& value) {
    if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return Fail("a quoted literal expected");
    const char quote = s_[p_++];
    size_t end = s_.find(quote, p_);
    if (end == std::string::npos) return Fail("unterminated literal");
    value = s_.substr(p_, end - p_);
    p_ = end + 1;
    return true;
  }

  // SYSTEM "uri" or PUBLIC "id" "uri", when there.
  bool ExternalId(bool& present) {
    std::string literal;
    present = false;
    if (StartsWith(s_, p_, "SYSTEM")) {
      p_ += 6;
      SkipSpace();
      present = true;
      return QuotedLiteral(literal);
    }
    if (StartsWith(s_, p_, "PUBLIC")) {
      p_ += 6;
      SkipSpace();
      present = true;
      if (!QuotedLiteral(literal)) return false;
      SkipSpace();
      return QuotedLiteral(literal);
    }
    return true;
  }

  bool Doctype() {
    p_ += 9;
    SkipSpace();
    std::string name;
    if (!Name(name)) return false;
    SkipSpace();
    bool external;
    if (!ExternalId(external)) return false;
    SkipSpace();
    if (p_ < s_.size() && s_[p_] == '[') {
      ++p_;
      if (!InternalSubset()) return false;
      SkipSpace();
    }
    return Expect(">");
  }

  bool InternalSubset() {
    for (;;) {
      SkipSpace();
      if (p_ >= s_.size()) return Fail("unterminated document type declaration");
      if (s_[p_] == ']') {
        ++p_;
        return true;
      }
      if (StartsWith(s_, p_, "<!--")) {
        p_ += 4;
        if (!SkipPast("-->", "comment")) return false;
      } else if (StartsWith(s_, p_, "<?")) {
        p_ += 2;
        if (!SkipPast("?>", "processing instruction")) return false;
      } else if (StartsWith(s_, p_, "<!ENTITY")) {
        if (!EntityDecl()) return false;
      } else if (StartsWith(s_, p_, "<!")) {
        if (!SkipDeclaration()) return false;
      } else if (s_[p_] == '%') {
        ++p_;
        std::string name;
        if (!Name(name) || !Expect(";")) return false;
      } else {
        return Fail("unexpected text in the document type declaration");
      }
    }
  }

  // An element, attribute-list or notation declaration: up to its ">" outside quotes.
  bool SkipDeclaration() {
    p_ += 2;
    while (p_ < s_.size()) {
      char c = s_[p_];
      if (c == '>') {
        ++p_;
        return true;
      }
      if (c == '"' || c == '\'') {
        std::string ignored;
        if (!QuotedLiteral(ignored)) return false;
      } else {
        ++p_;
      }
    }
    return Fail("unterminated declaration");
  }

  bool EntityDecl() {
    p_ += 8;
    SkipSpace();
    bool parameter = false;
    if (p_ < s_.size() && s_[p_] == '%') {
      parameter = true;
      ++p_;
      SkipSpace();
    }
    std::string name;
    if (!Name(name)) return false;
    SkipSpace();
    Entity entity;
    bool external;
    if (!ExternalId(external)) return false;
    // An external entity keeps no value. An NDATA notation name is read and dropped.
    if (external) {
      entity.external = true;
      SkipSpace();
      if (StartsWith(s_, p_, "NDATA")) {
        p_ += 5;
        SkipSpace();
        std::string notation;
        if (!Name(notation)) return false;
      }
    } else {
      std::string literal;
      if (!QuotedLiteral(literal)) return false;
      // Character references count at once; entity references when the entity is used.
      if (!ResolveCharacterReferences(literal, entity.value)) return false;
    }
    SkipSpace();
    if (!Expect(">")) return false;
    // The first declaration of a name binds.
    if (!parameter) entities_.emplace(name, std::move(entity));
    return true;
  }

  // "&#N;" or "&#xH;" at `at` of `text` (after the "&#"); false when it is not a valid
  // character of a document.
  bool CharacterReference(std::string_view text, size_t& at, std::string& out) {
    // Only a lowercase 'x' starts a hexadecimal reference.
    bool hex = at < text.size() && text[at] == 'x';
    if (hex) ++at;
    char32_t value = 0;
    size_t digits = 0;
    for (; at < text.size() && text[at] != ';'; ++at, ++digits) {
      char c = text[at];
      int d = c >= '0' && c <= '9'          ? c - '0'
              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                            : -1;
      if (d < 0) return Fail("bad character reference");
      value = value * (hex ? 16 : 10) + char32_t(d);
      // The range is checked after each digit, so the value cannot overflow char32_t: "&#x110000;"
      // fails at its sixth digit.
      if (value > 0x10FFFF) return Fail("character reference out of range");
    }
    if (at >= text.size() || digits == 0) return Fail("bad character reference");
    ++at;
    // Surrogates, 0xFFFE, 0xFFFF, and control characters other than tab, LF and CR are refused.
    const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
                         (value >= 0xE000 && value <= 0xFFFD) || value >= 0x10000;
    if (!allowed) return Fail("character reference to a character documents may not hold");
    utf8::Append(out, value);
    return true;
  }

  bool ResolveCharacterReferences(std::string_view literal, std::string& out) {
    for (size_t at = 0; at < literal.size();) {
      if (StartsWith(literal, at, "&#")) {
        at += 2;
        if (!CharacterReference(literal, at, out)) return false;
      } else {
        out.push_back(literal[at++]);
      }
    }
    return true;
  }

  // The text a reference at `text[at]` (its "&") stands for, appended to `out` with its
  // own references resolved. `inAttribute`: white space becomes blanks.
  bool Reference(std::string_view text, size_t& at, std::string& out, bool inAttribute, int depth) {
    ++at;
    if (at < text.size() && text[at] == '#') {
      ++at;
      return CharacterReference(text, at, out);
    }
    // The name runs to the first ';' and is not checked against the name rules.
    size_t end = text.find(';', at);
    if (end == std::string_view::npos || end == at) return Fail("bad entity reference");
    const std::string name(text.substr(at, end - at));
    at = end + 1;
    static const std::pair<const char*, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto& [n, c] : kPredefined) {
      if (name == n) {
        out.push_back(c);
        return true;
      }
    }
    auto it = entities_.find(name);
    if (it == entities_.end()) return Fail("undefined entity \"" + name + "\"");
    if (it->second.external) return true;  // never fetched
    if (depth >= kMaxEntityDepth) return Fail("entities nest too deep");
    // A name that is already being expanded further up is a cycle, as when an entity's value
    // refers to itself directly or through another entity.
    if (std::find(active_.begin(), active_.end(), name) != active_.end())
      return Fail("entity \"" + name + "\" refers to itself");
    active_.push_back(name);
    const std::string& value = it->second.value;
    bool ok = true;
    for (size_t i = 0; ok && i < value.size();) {
      if (value[i] == '&') {
        // The recursion is bounded by kMaxEntityDepth and by the active_ cycle check.
        ok = Reference(value, i, out, inAttribute, depth + 1);
      } else {
        char c = value[i++];
        // In content, an expanded '<' stays character data and is never parsed as markup; in an
        // attribute it is refused.
        if (inAttribute && c == '<') ok = Fail("\"<\" in an attribute value");
        out.push_back(inAttribute && IsSpace(c) ? ' ' : c);
        // expanded_ counts bytes from every entity expansion in the document, so the limit bounds
        // the total rather than each single reference.
        if (++expanded_ > kMaxExpandedBytes) ok = Fail("entities expand too far");
      }
    }
    // Popped even on failure, so active_ stays matched with the recursion.
    active_.pop_back();
    return ok;
  }

  bool AttributeValue(std::string& value) {
    if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return Fail("an attribute value expected");
    const char quote = s_[p_++];
    value.clear();
    for (;;) {
      if (p_ >= s_.size()) return Fail("unterminated attribute value");
      char c = s_[p_];
      if (c == quote) {
        ++p_;
        return true;
      }
      if (c == '<') return Fail("\"<\" in an attribute value");
      if (c == '&') {
        // Reference moves p_ past the reference and appends its text.
        if (!Reference(s_, p_, value, true, 0)) return false;
        continue;
      }
      // Tab, LF and CR become blanks below; LF already stands for every kind of line end.
      if (static_cast<unsigned char>(c) < 0x20 && !IsSpace(c)) return Fail("a control character");
      value.push_back(IsSpace(c) ? ' ' : c);
      ++p_;
    }
  }

  // A start tag at p_ ("<" seen); `empty` is set for "<name/>".
  bool StartTag(size_t parent, bool hasParent, size_t& index, bool& empty) {
    ++p_;
    Element element;
    if (!Name(element.name)) return false;
    std::set<std::string> names;  // a set: an element may come with very many attributes
    for (;;) {
      const size_t before = p_;
      SkipSpace();
      if (p_ >= s_.size()) return Fail("unterminated start tag");
      if (s_[p_] == '>' || StartsWith(s_, p_, "/>")) break;
      // Without white space since the last attribute, input such as a="1"b="2" fails.
      if (p_ == before) return Fail("white space expected between attributes");
      std::string name, value;
      if (!Name(name)) return false;
      SkipSpace();
      if (!Expect("=")) return false;
      SkipSpace();
      if (!AttributeValue(value)) return false;
      if (!names.insert(name).second) return Fail("attribute \"" + name + "\" given twice");
      element.attributes.emplace_back(std::move(name), std::move(value));
    }
    // The loop breaks only at '>' or "/>", so this byte is either '>' or the '/' of "/>".
    empty = s_[p_] == '/';
    p_ += empty ? 2 : 1;
    if (hasParent) element.parent = parent;
    // An element's index is its position in elements_. The document element is added first, so it
    // sits at index 0 in the table that Parse has just cleared.
    index = elements_.size();
    elements_.push_back(std::move(element));
    if (hasParent) {
      elements_[parent].children.push_back(index);
      Content child;
      child.kind = Content::Kind::Element;
      child.element = index;
      elements_[parent].content.push_back(std::move(child));
    }
    return true;
  }

  // Character data and references join the element's last text piece.
  std::string& TextOf(size_t element) {
    auto& content = elements_[element].content;
    // Adjacent text and references merge into one Text piece; a comment, CDATA section,
    // instruction or child in between starts a new one.
    if (content.empty() || content.back().kind != Content::Kind::Text) content.emplace_back();
    return content.back().text;
  }

  // The document element and everything in it, without recursion.
  bool Elements() {
    size_t root;
    bool empty;
    if (!StartTag(0, false, root, empty)) return false;
    // `open` holds the indexes of elements whose end tags are still due, innermost last; new
    // content goes to open.back().
    std::vector<size_t> open;
    if (!empty) open.push_back(root);
    while (!open.empty()) {
      if (p_ >= s_.size()) return Fail("element \"" + elements_[open.back()].name + "\" is not closed");
      const size_t current = open.back();
      if (StartsWith(s_, p_, "</")) {
        p_ += 2;
        std::string name;
        if (!Name(name)) return false;
        SkipSpace();
        if (!Expect(">")) return false;
        // End tags must match the innermost open element exactly, letter case included.
        if (name != elements_[current].name)
          return Fail("end tag \"" + name + "\" closes \"" + elements_[current].name + "\"");
        open.pop_back();
      } else if (StartsWith(s_, p_, "<!--")) {
        p_ += 4;
        if (!Kept(Content::Kind::Comment, "-->", "comment", elements_[current].content)) return false;
      } else if (StartsWith(s_, p_, "<![CDATA[")) {
        p_ += 9;
        size_t end = s_.find("]]>", p_);
        if (end == std::string::npos) return Fail("unterminated CDATA section");
        Content cdata;
        cdata.kind = Content::Kind::CData;
        cdata.text = s_.substr(p_, end - p_);
        elements_[current].content.push_back(std::move(cdata));
        p_ = end + 3;
      } else if (StartsWith(s_, p_, "<?")) {
        p_ += 2;
        if (!Kept(Content::Kind::Instruction, "?>", "processing instruction", elements_[current].content)) return false;
      } else if (StartsWith(s_, p_, "<!")) {
        // DOCTYPE-style declarations may appear only in the prolog.
        return Fail("markup declaration inside an element");
      } else if (s_[p_] == '<') {
        size_t child;
        if (!StartTag(current, true, child, empty)) return false;
        if (!empty) open.push_back(child);
      } else if (s_[p_] == '&') {
        if (!Reference(s_, p_, TextOf(current), false, 0)) return false;
      } else {
        // Text runs to the next markup or reference, or to the end: when find_first_of finds
        // nothing it returns npos, which min turns into the end.
        size_t end = std::min(s_.find_first_of("<&", p_), s_.size());
        for (size_t i = p_; i < end; ++i) {
          const char c = s_[i];
          if (static_cast<unsigned char>(c) < 0x20 && !IsSpace(c)) return Fail("a control character");
        }
        TextOf(current).append(s_, p_, end - p_);
        p_ = end;
      }
    }
    return true;
  }

  std::string s_;
  size_t p_ = 0;
  Document& document_;
  // Bound to the document's elements_ in the constructor, so StartTag writes straight into the
  // document.
  std::vector<Element>& elements_;
  // General entities only; emplace keeps the first declaration of a name.
  std::map<std::string, Entity> entities_;
  std::vector<std::string> active_;  // entities being expanded
  size_t expanded_ = 0;
  std::string error_;
};

bool Document::Parse(std::string_view bytes, std::string* error, const EncodingDecoder& decoder) {
  *this = Document();
  std::string text, reason;
  bool ok = Decode(bytes, decoder, text, reason);
  if (ok) {
    Parser parser(NormalizeLineEnds(std::move(text)), *this);
    ok = parser.Run();
    reason = parser.Error();
  }
  if (!ok) *this = Document();
  if (error) *error = ok ? std::string() : reason;
  return ok;
}

// Searches in attribute order and returns the first match; the parser has already refused
// duplicates.
const std::string* Document::Attribute(size_t element, std::string_view name) const {
  for (const auto& attribute : elements_[element].attributes)
    if (attribute.first == name) return &attribute.second;
  return nullptr;
}

std::string Document::Text(size_t element) const {
  std::string out;
  // Text on both sides of a comment or processing instruction is one piece, as if they
  // were not there.
  std::string run;
  auto flush = [&] {
    // A run made only of white space is dropped, so indentation between children does not show.
    // CDATA is always kept, white space or not.
    if (std::any_of(run.begin(), run.end(), [](char c) { return !IsSpace(c); })) out += run;
    run.clear();
  };
  // Depth first in document order, with an explicit stack of (element, next content).
  std::vector<std::pair<size_t, size_t>> stack{{element, 0}};
  while (!stack.empty()) {
    // `next` refers into the top of the stack and is advanced before any push. The emplace_back
    // below may reallocate, but these references are not used again in that pass.
    auto& [index, next] = stack.back();
    const auto& content = elements_[index].content;
    if (next == content.size()) {
      flush();
      stack.pop_back();
      continue;
    }
    const Content& piece = content[next++];
    if (piece.kind == Content::Kind::Element) {
      flush();
      stack.emplace_back(piece.element, 0);
    } else if (piece.kind == Content::Kind::CData) {
      flush();
      out += piece.text;
    } else if (piece.kind == Content::Kind::Text) {
      run += piece.text;
    }
  }
  // Only the two ends of the joined text are trimmed.
  size_t first = 0, last = out.size();
  while (first < last && IsSpace(out[first])) ++first;
  while (last > first && IsSpace(out[last - 1])) --last;
  return out.substr(first, last - first);
}

// ---- editing ---------------------------------------------------------------------------

std::string Document::DeclaredEncoding() const { return xml::DeclaredEncoding("<?xml " + declaration + "?>"); }

// `parent` must be an existing index. The new element goes to the end of elements_ and last in its
// parent's content.
size_t Document::AppendElement(size_t parent, std::string name) {
  const size_t index = elements_.size();
  Element element;
  element.name = std::move(name);
  element.parent = parent;
  elements_.push_back(std::move(element));
  Content piece;
  piece.kind = Content::Kind::Element;
  piece.element = index;
  elements_[parent].children.push_back(index);
  elements_[parent].content.push_back(std::move(piece));
  return index;
}

// Drops every element; the declaration, doctype, prolog and epilog stay.
void Document::NewRoot(std::string name) {
  elements_.clear();
  Element root;
  root.name = std::move(name);
  elements_.push_back(std::move(root));
}

// Removal only unlinks: the element stays in elements_ without a parent, so indexes held elsewhere
// stay valid, while Text and Write no longer reach it. Removing the document element clears the
// whole table.
void Document::RemoveElement(size_t element) {
  const size_t parent = elements_[element].parent;
  if (parent == kNoElement) {
    elements_.clear();
    return;
  }
  Element& p = elements_[parent];
  p.children.erase(std::remove(p.children.begin(), p.children.end(), element), p.children.end());
  std::erase_if(p.content, [&](const Content& c) { return c.kind == Content::Kind::Element && c.element == element; });
  elements_[element].parent = kNoElement;
}

void Document::SetText(size_t element, std::string text) {
  Element& e = elements_[element];
  // Children are unlinked rather than erased, as in RemoveElement.
  for (size_t child : e.children) elements_[child].parent = kNoElement;
  e.children.clear();
  e.content.clear();
  Content piece;
  piece.text = std::move(text);
  e.content.push_back(std::move(piece));
}

// Drops white-space-only Text pieces from every element, linked or not; white-space CDATA stays.
void Document::DropWhiteSpaceText() {
  for (Element& e : elements_)
    std::erase_if(e.content, [](const Content& c) {
      return c.kind == Content::Kind::Text && std::all_of(c.text.begin(), c.text.end(), IsSpace);
    });
}

namespace {

// Line feeds are written as the CR LF pairs the file had before it was read.
void AppendLines(std::string& out, std::string_view text) {
  // Used for CDATA, comments, instructions and the doctype, whose text cannot hold escapes; only
  // LF changes, becoming CR LF.
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

// In text content LF becomes CR LF. In attribute values LF and tab are written as character
// references, because a reader would otherwise turn them into blanks. A CR is written as a
// reference in both, because a bare CR would be read back as a line end.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\r\n";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      default:
        out += c;
    }
  }
}

void AppendPiece(std::string& out, const Content& piece) {
  switch (piece.kind) {
    case Content::Kind::Text:
      AppendEscaped(out, piece.text, false);
      break;
    case Content::Kind::CData:
      out += "<![CDATA[";
      AppendLines(out, piece.text);
      out += "]]>";
      break;
    case Content::Kind::Comment:
      out += "<!--";
      AppendLines(out, piece.text);
      out += "-->";
      break;
    case Content::Kind::Instruction:
      out += "<?";
      AppendLines(out, piece.text);
      out += "?>";
      break;
    case Content::Kind::Element:
      // Elements are written by Write itself.
      break;
  }
}

}  // namespace

std::string Document::Write(int indent) const {
  std::string out;
  if (!declaration.empty()) out += "<?xml " + declaration + "?>\r\n";
  for (const Content& piece : prolog) {
    AppendPiece(out, piece);
    out += "\r\n";
  }
  if (!doctype.empty()) {
    AppendLines(out, doctype);
    out += "\r\n";
  }
  // Element-only content (comments and instructions aside) may be laid out by lines.
  auto laidOut = [&](const Element& e) {
    return indent > 0 && !e.content.empty() && std::none_of(e.content.begin(), e.content.end(), [](const Content& c) {
             return c.kind == Content::Kind::CData ||
                    (c.kind == Content::Kind::Text &&
                     std::any_of(c.text.begin(), c.text.end(), [](char ch) { return !IsSpace(ch); }));
           });
  };
  auto newLine = [&](size_t depth) {
    out += "\r\n";
    out.append(depth * size_t(indent), ' ');
  };
  auto startTag = [&](const Element& e) {
    out += '<';
    out += e.name;
    for (const auto& [name, value] : e.attributes) {
      out += ' ';
      out += name;
      out += "=\"";
      AppendEscaped(out, value, true);
      out += '"';
    }
    // An element without content is written as "<name/>" and never pushed, so no end tag follows
    // it.
    out += e.content.empty() ? "/>" : ">";
  };
  if (HasRoot()) {
    // Depth first without recursion: (element, next content piece).
    std::vector<std::pair<size_t, size_t>> stack;
    startTag(elements_[0]);
    if (!elements_[0].content.empty()) stack.emplace_back(0, 0);
    while (!stack.empty()) {
      // Copied rather than bound by reference, because the pushes below may reallocate the stack.
      auto [index, next] = stack.back();
      const Element& e = elements_[index];
      const bool lines = laidOut(e);
      if (next == e.content.size()) {
        stack.pop_back();
        // The end tag goes on its own line at the parent's depth, which is the stack size after
        // the pop.
        if (lines) newLine(stack.size());
        out += "</" + e.name + ">";
        continue;
      }
      stack.back().second = next + 1;
      const Content& piece = e.content[next];
      // laidOut guarantees that any Text here is only white space, so it is skipped.
      if (lines && piece.kind == Content::Kind::Text) continue;  // replaced by the layout
      if (lines) newLine(stack.size());
      if (piece.kind != Content::Kind::Element) {
        AppendPiece(out, piece);
        continue;
      }
      startTag(elements_[piece.element]);
      if (!elements_[piece.element].content.empty()) stack.emplace_back(piece.element, 0);
    }
    out += "\r\n";
  }
  for (const Content& piece : epilog) {
    AppendPiece(out, piece);
    out += "\r\n";
  }
  return out;
}

}  // namespace qv::xml
