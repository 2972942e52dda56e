/*
 * Parses form files into a FormObject tree and writes the tree back as text. ReadForm uses
 * BinaryReader when the bytes start with "TPF0" and TextReader otherwise. Each reader walks its
 * input once with a cursor, recursing through objects, properties and values, and throws FormError
 * at the first fault with the current position. Both readers route text through MixedText, which
 * passes bytes below 0x80 through and hands runs of wider UTF-16 units to the caller's
 * AnsiConverter. WriteObject, WriteProperties and WriteValue recurse over the same tree to produce
 * the text form, two blanks of indent per level.
 */
#include "ui/form_file.h"

#include <cmath>
#include <cstring>

#include "common/text.h"

namespace qv::ui {

FormError::FormError(std::string file, FilePosition at, const std::string& message)
    : std::runtime_error(file + (at.line > 0 ? "(" + std::to_string(at.line) + "," + std::to_string(at.column) + ")"
                                             : " at byte " + std::to_string(at.column - 1)) +
                         ": " + message),
      file_(std::move(file)),
      at_(at),
      reason_(message) {}

// Only identifiers count, so the string 'True' is not a truth value. The binary tags vaTrue and
// vaFalse are read as these same identifiers, so both forms answer alike.
bool FormValue::IsBoolean() const {
  return kind == Kind::Ident && (text::EqualsNoCase(text, "True") || text::EqualsNoCase(text, "False"));
}

// Any value that is not a boolean identifier gives false, as False does.
bool FormValue::AsBoolean() const { return IsBoolean() && text::EqualsNoCase(text, "True"); }

// Linear search in file order; when a name occurs twice, the first one written wins.
const FormProperty* FormObject::Find(std::string_view property) const {
  for (const auto& p : properties)
    if (text::EqualsNoCase(p.name, property)) return &p;
  return nullptr;
}

namespace {

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Gives -1 for any character that is not a hex digit. That includes the '\0' that Peek returns at
// the end, so every digit loop stops there.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Text in pieces of ANSI bytes and UTF-16 units, turned into ANSI at the end.
class MixedText {
 public:
  // Holds the converter by reference, so the converter must outlive this object; every use here is
  // local to one call.
  explicit MixedText(const AnsiConverter& toAnsi) : toAnsi_(toAnsi) {}
  // Pending wide units are written out first so that bytes and converted text keep their order.
  void AddByte(char c) { Flush(), ansi_.push_back(c); }
  void AddUnit(char16_t u) {
    // Units below 0x80 are ASCII and are taken as bytes. Higher units, including both halves of a
    // surrogate pair, gather in wide_ so that the converter sees a whole run at once.
    if (u < 0x80) {
      AddByte(char(u));
      return;
    }
    wide_.push_back(u);
  }
  // Flushes the last wide run and returns the finished text.
  std::string Finish() {
    Flush();
    return ansi_;
  }

 private:
  void Flush() {
    if (wide_.empty()) return;
    // Without a converter, each wide unit becomes one '?', so a surrogate pair gives two.
    ansi_ += toAnsi_ ? toAnsi_(wide_) : std::string(wide_.size(), '?');
    wide_.clear();
  }
  const AnsiConverter& toAnsi_;
  std::string ansi_;
  std::u16string wide_;
};

// ---- the text form ------------------------------------------------------------------

class TextReader {
 public:
  // Keeps a view of the text and references to the name and converter; ReadTextForm uses the
  // reader as a temporary so all three outlive it.
  TextReader(std::string_view text, const std::string& file, const AnsiConverter& toAnsi)
      : s_(text), file_(file), toAnsi_(toAnsi) {}

  // A form is exactly one object. Blanks are allowed around it; anything else after its "end"
  // fails at that place.
  FormObject Root() {
    SkipBlanks();
    FormObject root = Object();
    SkipBlanks();
    if (pos_ < s_.size()) Fail("text after the end of the form");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) { throw FormError(file_, Here(), message); }
  [[noreturn]] void FailAt(FilePosition at, const std::string& message) { throw FormError(file_, at, message); }
  // Columns are 1-based: the offset from the start of the current line plus one.
  FilePosition Here() const { return {line_, int(pos_ - lineStart_) + 1}; }
  bool AtEnd() const { return pos_ >= s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
  // Keeps line_ and lineStart_ in step with the cursor. Only '\n' starts a line, so a "\r\n"
  // ending counts once. Callers must check AtEnd first.
  void Advance() {
    if (s_[pos_] == '\n') {
      ++line_;
      lineStart_ = pos_ + 1;
    }
    ++pos_;
  }
  void SkipBlanks() {
    while (!AtEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n')) Advance();
  }
  // Blanks within one line only: the "+" that continues a string stands at its end.
  void SkipLineBlanks() {
    while (!AtEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t')) Advance();
  }
  // Blanks, including line breaks, are skipped before the check, so a fault is reported at the
  // first character that is not c.
  void Expect(char c, const char* what) {
    SkipBlanks();
    if (Peek() != c) Fail(std::string("expected ") + what);
    Advance();
  }

  // An identifier; with `dotted`, a property path such as "Font.Name".
  std::string Ident(const char* what, bool dotted = false) {
    // A dot is taken only when a letter or underscore follows it, so "Font.Name" is one path while
    // "Font." stops before the dot.
    SkipBlanks();
    if (!IsIdentStart(Peek())) Fail(std::string("expected ") + what);
    size_t start = pos_;
    while (!AtEnd() && (IsIdentChar(Peek()) || (dotted && Peek() == '.' && pos_ + 1 < s_.size() &&
                                                  IsIdentStart(s_[pos_ + 1]))))
      Advance();
    return std::string(s_.substr(start, pos_ - start));
  }

  // The next word without taking it.
  std::string PeekWord() {
    SkipBlanks();
    size_t p = pos_;
    while (p < s_.size() && IsIdentChar(s_[p])) ++p;
    return std::string(s_.substr(pos_, p - pos_));
  }

  static bool IsObjectWord(const std::string& w) {
    return text::EqualsNoCase(w, "object") || text::EqualsNoCase(w, "inherited") || text::EqualsNoCase(w, "inline");
  }

  // The heading is a keyword, then "name: class" or a lone class, then an optional "[n]" child
  // position. The colon and the "[" must stand on the heading's line, because only SkipLineBlanks
  // comes before them.
  FormObject Object() {
    FormObject o;
    o.at = Here();
    const std::string word = Ident("\"object\"");
    if (text::EqualsNoCase(word, "object"))
      o.kind = FormObject::Kind::Object;
    else if (text::EqualsNoCase(word, "inherited"))
      o.kind = FormObject::Kind::Inherited;
    else if (text::EqualsNoCase(word, "inline"))
      o.kind = FormObject::Kind::Inline;
    else
      FailAt(o.at, "expected \"object\", \"inherited\" or \"inline\", found \"" + word + "\"");
    std::string first = Ident("a component name or class");
    SkipLineBlanks();
    // Without a colon, the first identifier is the class and the name stays empty, as in "object
    // TBevel".
    if (Peek() == ':') {
      Advance();
      o.name = first;
      o.className = Ident("a class name");
    } else {
      o.className = first;
    }
    SkipLineBlanks();
    if (Peek() == '[') {
      Advance();
      SkipBlanks();
      FilePosition at = Here();
      FormValue v = Number();
      // Only an integer is accepted; "[1.5]" fails at the start of the number.
      if (v.kind != FormValue::Kind::Integer) FailAt(at, "expected a child position");
      o.index = int(v.integer);
      Expect(']', "\"]\"");
    }
    // Body entries are told apart by their first word: "end" closes the object, the three object
    // words open a child, and anything else is a property.
    for (;;) {
      SkipBlanks();
      // The fault is reported at the end of the file and names the object, or its class when it
      // has no name.
      if (AtEnd()) Fail("the file ends before \"end\" of " + (o.name.empty() ? o.className : o.name));
      std::string word2 = PeekWord();
      if (text::EqualsNoCase(word2, "end")) {
        Ident("\"end\"");
        return o;
      }
      if (IsObjectWord(word2)) {
        o.children.push_back(Object());
        continue;
      }
      o.properties.push_back(Property());
    }
  }

  FormProperty Property() {
    FormProperty p;
    p.at = Here();
    p.name = Ident("a property name", true);
    Expect('=', "\"=\" after the property name");
    SkipBlanks();
    p.value = Value();
    return p;
  }

  // Dispatches on the first character, and a leading '-' or '+' means a number. Identifiers may be
  // dotted, and "nil" in any letter case becomes Kind::Nil.
  FormValue Value() {
    SkipBlanks();
    FormValue v;
    v.at = Here();
    const char c = Peek();
    if (c == '\'' || c == '#') return String();
    if (c == '$' || c == '-' || c == '+' || IsDigit(c)) return Number();
    if (c == '[') return Set();
    if (c == '(') return List();
    if (c == '{') return Binary();
    if (c == '<') return Collection();
    if (IsIdentStart(c)) {
      v.text = Ident("a value", true);
      v.kind = text::EqualsNoCase(v.text, "nil") ? FormValue::Kind::Nil : FormValue::Kind::Ident;
      return v;
    }
    // Peek gives '\0' at the end, so the end of the file is told apart before the generic message.
    if (AtEnd()) Fail("the file ends where a value is expected");
    Fail(std::string("unexpected \"") + c + "\" where a value is expected");
  }

  // Numbers after '$' are always integers. Decimal numbers become Float only with a fraction or an
  // exponent that has digits: "2.5E-3" and "1E5" are floats, "12" stays an integer.
  FormValue Number() {
    FormValue v;
    v.at = Here();
    if (Peek() == '$') {
      Advance();
      uint64_t n = 0;
      int digits = 0;
      while (HexValue(Peek()) >= 0) {
        // Sixteen hex digits fill 64 bits, so a seventeenth fails before n could overflow.
        if (++digits > 16) Fail("hexadecimal number out of range");
        n = n * 16 + uint64_t(HexValue(Peek()));
        Advance();
      }
      if (!digits) Fail("expected hexadecimal digits after \"$\"");
      v.kind = FormValue::Kind::Integer;
      v.integer = int64_t(n);
      return v;
    }
    size_t start = pos_;
    if (Peek() == '-' || Peek() == '+') Advance();
    if (!IsDigit(Peek())) Fail("expected a number");
    while (IsDigit(Peek())) Advance();
    bool isFloat = false;
    // A dot counts as a fraction only when a digit follows it.
    if (Peek() == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1])) {
      isFloat = true;
      Advance();
      while (IsDigit(Peek())) Advance();
    }
    if (Peek() == 'E' || Peek() == 'e') {
      size_t mark = pos_;
      Advance();
      if (Peek() == '-' || Peek() == '+') Advance();
      if (IsDigit(Peek())) {
        isFloat = true;
        while (IsDigit(Peek())) Advance();
      } else {
        // An 'E' without digits is left unread. In "1E", for example, the literal is "1".
        pos_ = mark;  // not an exponent after all
      }
    }
    // The literal excludes the suffix skipped next, so strtod and ParseInt64 see only sign,
    // digits, dot and exponent.
    std::string literal(s_.substr(start, pos_ - start));
    // The single, currency and date suffixes of floating values.
    if (isFloat && (Peek() == 's' || Peek() == 'c' || Peek() == 'd' || Peek() == 'S' || Peek() == 'C' || Peek() == 'D'))
      Advance();
    if (isFloat) {
      v.kind = FormValue::Kind::Float;
      v.number = std::strtod(literal.c_str(), nullptr);
      return v;
    }
    v.kind = FormValue::Kind::Integer;
    // Reported at the start of the number: in "  Left = 99999999999999999999" that is column 10.
    if (!text::ParseInt64(literal, v.integer)) FailAt(v.at, "number out of range: " + literal);
    return v;
  }

  // A string is a chain of quoted segments and '#' codes, joined directly, by blanks on one line,
  // or by a "+" that may span lines. For example, 'Welcome to '#13#10'the ''Demo'' setup' gives
  // "Welcome to \r\nthe 'Demo' setup".
  FormValue String() {
    FormValue v;
    v.kind = FormValue::Kind::String;
    v.at = Here();
    MixedText out(toAnsi_);
    for (;;) {
      if (Peek() == '\'') {
        Advance();
        for (;;) {
          // A quoted segment may not span lines; the fault is reported at the line break or at the
          // end of the file.
          if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("unterminated string");
          char ch = Peek();
          Advance();
          // A doubled quote stands for one quote; a single quote closes the segment.
          if (ch == '\'') {
            if (Peek() != '\'') break;
            Advance();
          }
          out.AddByte(ch);
        }
      } else if (Peek() == '#') {
        Advance();
        uint32_t code = 0;
        int digits = 0;
        if (Peek() == '$') {
          Advance();
          while (HexValue(Peek()) >= 0) code = code * 16 + uint32_t(HexValue(Peek())), ++digits, Advance();
        } else {
          while (IsDigit(Peek())) code = code * 10 + uint32_t(Peek() - '0'), ++digits, Advance();
        }
        // A code is decimal or $hex, with one to six digits and at most $FFFF, e.g. #233 or #$E9.
        // It goes through AddUnit, so codes below 128 are plain bytes.
        if (!digits || digits > 6 || code > 0xFFFF) Fail("expected a character code after \"#\"");
        out.AddUnit(char16_t(code));
      } else {
        // A "+" at the end of a line continues the string on the next.
        size_t mark = pos_;
        // The cursor is saved so that, if no further segment follows, the blanks just skipped are
        // given back.
        int line = line_;
        size_t lineStart = lineStart_;
        SkipLineBlanks();
        if (Peek() == '+') {
          Advance();
          SkipBlanks();
          // After "+", blanks and line breaks may come before the next segment.
          if (Peek() == '\'' || Peek() == '#') continue;
          Fail("expected a string after \"+\"");
        }
        if (Peek() == '\'' || Peek() == '#') continue;
        // No more segments: the cursor returns to just after the last one.
        pos_ = mark, line_ = line, lineStart_ = lineStart;
        break;
      }
    }
    v.text = out.Finish();
    return v;
  }

  // Elements are identifiers or integers separated by commas. Integers are stored as their decimal
  // text, so every element is a string. "[]" is the empty set.
  FormValue Set() {
    FormValue v;
    v.kind = FormValue::Kind::Set;
    v.at = Here();
    Advance();  // [
    SkipBlanks();
    if (Peek() == ']') {
      Advance();
      return v;
    }
    for (;;) {
      SkipBlanks();
      if (IsDigit(Peek()) || Peek() == '-') {
        v.set.push_back(std::to_string(Number().integer));
      } else {
        v.set.push_back(Ident("a set element"));
      }
      SkipBlanks();
      if (Peek() == ',') {
        Advance();
        continue;
      }
      if (Peek() == ']') {
        Advance();
        return v;
      }
      Fail("expected \",\" or \"]\" in a set");
    }
  }

  // Values are separated by blanks only and may be of any kind, nested lists included; "()" is an
  // empty list.
  FormValue List() {
    FormValue v;
    v.kind = FormValue::Kind::List;
    v.at = Here();
    Advance();  // (
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Fail("the file ends inside a list");
      if (Peek() == ')') {
        Advance();
        return v;
      }
      v.list.push_back(Value());
    }
  }

  // Each pair of hex digits makes one byte, high digit first. Blanks and line breaks may fall
  // anywhere, even inside a pair. high holds a pending first digit, so a '}' while it is set means
  // an odd count.
  FormValue Binary() {
    FormValue v;
    v.kind = FormValue::Kind::Binary;
    v.at = Here();
    Advance();  // {
    int high = -1;
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Fail("the file ends inside binary data");
      if (Peek() == '}') {
        if (high >= 0) Fail("binary data with an odd number of digits");
        Advance();
        return v;
      }
      int h = HexValue(Peek());
      if (h < 0) Fail(std::string("unexpected \"") + Peek() + "\" in binary data");
      Advance();
      if (high < 0) {
        high = h;
      } else {
        // For example, "0A" gives byte 10.
        v.text.push_back(char(high * 16 + h));
        high = -1;
      }
    }
  }

  // Each item is "item", an optional "[n]" order on the same line, its properties, then "end". '>'
  // closes the collection, so "<>" is empty.
  FormValue Collection() {
    FormValue v;
    v.kind = FormValue::Kind::Collection;
    v.at = Here();
    Advance();  // <
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Fail("the file ends inside a collection");
      if (Peek() == '>') {
        Advance();
        return v;
      }
      FilePosition at = Here();
      std::string word = Ident("\"item\" or \">\"");
      if (!text::EqualsNoCase(word, "item")) FailAt(at, "expected \"item\", found \"" + word + "\"");
      FormItem item;
      SkipLineBlanks();
      if (Peek() == '[') {
        Advance();
        SkipBlanks();
        item.order = Number().integer;
        Expect(']', "\"]\"");
      }
      for (;;) {
        SkipBlanks();
        if (AtEnd()) Fail("the file ends inside a collection item");
        if (text::EqualsNoCase(PeekWord(), "end")) {
          Ident("\"end\"");
          break;
        }
        item.properties.push_back(Property());
      }
      v.items.push_back(std::move(item));
    }
  }

  // The text, file name and converter are borrowed. pos_ is the offset into s_, and lineStart_ is
  // where line line_ begins; Here uses both.
  std::string_view s_;
  const std::string& file_;
  const AnsiConverter& toAnsi_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t lineStart_ = 0;
};

// ---- the binary form ----------------------------------------------------------------

enum ValueType : uint8_t {
  // Each binary value starts with one of these tag bytes. The byte 0 (vaNull) also ends the runs
  // of properties, children, list values and collection items.
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUtf8String = 20,
  vaDouble = 21,
};

// A first byte whose high nibble is F marks an object that starts with filer flags. Its low nibble
// holds the kInherited, kChildPos and kInline bits.
constexpr uint8_t kFilerFlagsMark = 0xF0;
constexpr uint8_t kInherited = 1, kChildPos = 2, kInline = 4;

// The 80-bit extended float of x87 as a double.
double ExtendedToDouble(const unsigned char* b) {
  // Bytes 0–7 are the little-endian mantissa with its explicit top bit; bytes 8–9 hold the 15-bit
  // exponent, biased by 16383, and the sign. The top mantissa bit has weight 2^63, so the value is
  // mantissa * 2^(exponent - 16383 - 63). For example, mantissa 0xC8 << 56 with exponent 0x4002
  // gives 200 * 2^56 * 2^-60 = 12.5.
  uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | b[i];
  const int exponent = ((b[9] & 0x7F) << 8) | b[8];
  const bool negative = b[9] & 0x80;
  if (exponent == 0 && mantissa == 0) return negative ? -0.0 : 0.0;
  if (exponent == 0x7FFF) return negative ? -HUGE_VAL : HUGE_VAL;
  double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
  return negative ? -value : value;
}

class BinaryReader {
 public:
  BinaryReader(std::string_view bytes, const std::string& file, const AnsiConverter& toAnsi)
      : b_(bytes), file_(file), toAnsi_(toAnsi) {}

  // The stream must begin with "TPF0", and the root object follows at offset 4.
  FormObject Root() {
    if (b_.substr(0, 4) != "TPF0") Fail("not a binary form (no \"TPF0\")");
    pos_ = 4;
    FormObject root = Object();
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) { throw FormError(file_, Here(), message); }
  FilePosition Here() const { return {0, int(pos_) + 1}; }
  // Compares n with the bytes left rather than pos_ + n with the size, so a huge n cannot wrap
  // around.
  void Need(size_t n) {
    if (b_.size() - pos_ < n) Fail("the stream ends too early");
  }
  uint8_t Byte() {
    Need(1);
    return uint8_t(b_[pos_++]);
  }
  uint8_t PeekByte() {
    Need(1);
    return uint8_t(b_[pos_]);
  }
  // Little-endian: bytes are folded from the last to the first, so E0 01 gives 0x01E0 = 480.
  uint64_t Unsigned(int size) {
    Need(size_t(size));
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | uint8_t(b_[pos_ + size_t(i)]);
    pos_ += size_t(size);
    return v;
  }
  std::string Bytes(size_t n) {
    Need(n);
    std::string s(b_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  // One length byte, then that many bytes, so a short string holds at most 255 bytes.
  std::string ShortString() { return Bytes(Byte()); }
  // A 4-byte little-endian length, checked against the remaining bytes before anything is
  // allocated.
  size_t Length() {
    uint32_t n = uint32_t(Unsigned(4));
    if (n > b_.size() - pos_) Fail("a length beyond the end of the stream");
    return n;
  }

  // Child positions and item orders are stored as tagged values; anything but an integer fails at
  // the tag's offset.
  int64_t Integer() {
    FilePosition at = Here();
    FormValue v = Value();
    if (v.kind != FormValue::Kind::Integer) throw FormError(file_, at, "expected an integer");
    return v.integer;
  }

  // The layout is an optional flag byte, the class, the name, properties up to a 0 byte, then
  // children up to another 0 byte. Each ++pos_ steps over the terminator that PeekByte has just
  // checked.
  FormObject Object() {
    FormObject o;
    o.at = Here();
    if ((PeekByte() & 0xF0) == kFilerFlagsMark) {
      const uint8_t flags = Byte() & 0x0F;
      if (flags & kInherited) o.kind = FormObject::Kind::Inherited;
      // If both bits are set, inline wins because it is assigned last.
      if (flags & kInline) o.kind = FormObject::Kind::Inline;
      // The child position follows the flag byte as a tagged integer, so F3 02 01 is inherited
      // with position 1.
      if (flags & kChildPos) o.index = int(Integer());
    }
    o.className = ShortString();
    o.name = ShortString();
    // An empty name is allowed; an empty class fails.
    if (o.className.empty()) Fail("a component without a class name");
    while (PeekByte() != vaNull) o.properties.push_back(Property());
    ++pos_;
    while (PeekByte() != vaNull) o.children.push_back(Object());
    ++pos_;
    return o;
  }

  FormProperty Property() {
    FormProperty p;
    p.at = Here();
    p.name = ShortString();
    p.value = Value();
    return p;
  }

  // Need checks all units before any is read. Units are read as little-endian pairs; ASCII units
  // become bytes and the rest go through the converter.
  std::string Wide(size_t units) {
    Need(units * 2);
    std::u16string w;
    for (size_t i = 0; i < units; ++i) w.push_back(char16_t(Unsigned(2)));
    MixedText out(toAnsi_);
    for (char16_t u : w) out.AddUnit(u);
    return out.Finish();
  }

  // Decodes UTF-8 into UTF-16 units for MixedText. The lead byte gives the number of continuation
  // bytes, and its payload mask is 0x3F >> more: 0x1F, 0x0F or 0x07. For example, C3 A9 gives 0x03
  // << 6 | 0x29 = 0xE9. A sequence cut off by the end keeps the bits it has.
  std::string Utf8(std::string_view s) {
    MixedText out(toAnsi_);
    for (size_t i = 0; i < s.size();) {
      unsigned char c = uint8_t(s[i]);
      uint32_t cp = c;
      int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (more) cp = c & (0x3F >> more);
      ++i;
      for (int k = 0; k < more && i < s.size(); ++k, ++i) cp = (cp << 6) | (uint8_t(s[i]) & 0x3F);
      // Code points above 0xFFFF become a surrogate pair; 0x1F600 gives 0xD83D 0xDE00.
      if (cp > 0xFFFF) {
        cp -= 0x10000;
        out.AddUnit(char16_t(0xD800 + (cp >> 10)));
        out.AddUnit(char16_t(0xDC00 + (cp & 0x3FF)));
      } else {
        out.AddUnit(char16_t(cp));
      }
    }
    return out.Finish();
  }

  // Reads one tag byte, then its payload. Integer tags are sign-extended through the matching
  // signed type, so vaInt8 F8 gives -8. Every float tag fills number, and the boolean and nil tags
  // fill text as the text form writes them.
  FormValue Value() {
    FormValue v;
    v.at = Here();
    const uint8_t type = Byte();
    using K = FormValue::Kind;
    switch (type) {
      case vaInt8: v.kind = K::Integer, v.integer = int8_t(Unsigned(1)); break;
      case vaInt16: v.kind = K::Integer, v.integer = int16_t(Unsigned(2)); break;
      case vaInt32: v.kind = K::Integer, v.integer = int32_t(Unsigned(4)); break;
      case vaInt64: v.kind = K::Integer, v.integer = int64_t(Unsigned(8)); break;
      case vaExtended: {
        Need(10);
        v.kind = K::Float;
        v.number = ExtendedToDouble(reinterpret_cast<const unsigned char*>(b_.data() + pos_));
        pos_ += 10;
        break;
      }
      // memcpy reinterprets the IEEE bit pattern as a float without breaking aliasing rules.
      case vaSingle: {
        uint32_t bits = uint32_t(Unsigned(4));
        float f;
        std::memcpy(&f, &bits, 4);
        v.kind = K::Float, v.number = f;
        break;
      }
      case vaDouble:
      // A date is stored as a double and is read as one.
      case vaDate: {
        uint64_t bits = Unsigned(8);
        double d;
        std::memcpy(&d, &bits, 8);
        v.kind = K::Float, v.number = d;
        break;
      }
      // Currency is a 64-bit integer scaled by 10000, so 15000 gives 1.5.
      case vaCurrency: v.kind = K::Float, v.number = double(int64_t(Unsigned(8))) / 10000.0; break;
      case vaString: v.kind = K::String, v.text = ShortString(); break;
      case vaLString: v.kind = K::String, v.text = Bytes(Length()); break;
      case vaWString: {
        // A count of UTF-16 units, so twice as many bytes are needed; the product is taken in 64
        // bits.
        uint32_t units = uint32_t(Unsigned(4));
        if (uint64_t(units) * 2 > b_.size() - pos_) Fail("a length beyond the end of the stream");
        v.kind = K::String, v.text = Wide(units);
        break;
      }
      case vaUtf8String: v.kind = K::String, v.text = Utf8(Bytes(Length())); break;
      case vaIdent: v.kind = K::Ident, v.text = ShortString(); break;
      case vaFalse: v.kind = K::Ident, v.text = "False"; break;
      case vaTrue: v.kind = K::Ident, v.text = "True"; break;
      case vaNil: v.kind = K::Nil, v.text = "nil"; break;
      case vaBinary: v.kind = K::Binary, v.text = Bytes(Length()); break;
      case vaSet: {
        v.kind = K::Set;
        // Elements are short strings ended by an empty one, that is, a 0 length byte.
        for (std::string e = ShortString(); !e.empty(); e = ShortString()) v.set.push_back(e);
        break;
      }
      case vaList: {
        v.kind = K::List;
        while (PeekByte() != vaNull) v.list.push_back(Value());
        ++pos_;
        break;
      }
      case vaCollection: {
        v.kind = K::Collection;
        while (PeekByte() != vaNull) {
          FormItem item;
          const uint8_t t = PeekByte();
          // An item may start with an integer order before its vaList.
          if (t == vaInt8 || t == vaInt16 || t == vaInt32) item.order = Integer();
          if (Byte() != vaList) Fail("expected a collection item");
          while (PeekByte() != vaNull) item.properties.push_back(Property());
          ++pos_;
          v.items.push_back(std::move(item));
        }
        ++pos_;
        break;
      }
      default:
        // Steps back so that the error points at the unknown tag byte.
        --pos_;
        Fail("unknown value type " + std::to_string(type));
    }
    return v;
  }

  std::string_view b_;
  const std::string& file_;
  const AnsiConverter& toAnsi_;
  size_t pos_ = 0;
};

// ---- writing the text form ----------------------------------------------------------

void WriteString(std::string& out, const std::string& s) {
  // Printable bytes go in quoted runs with quotes doubled; bytes below 32 become #n codes outside
  // quotes, so "a\r\nb" gives 'a'#13#10'b'. An empty string is written as ''. Bytes from 128 up
  // are written unchanged.
  bool quoted = false;
  if (s.empty()) out += "''";
  for (unsigned char c : s) {
    if (c < 32) {
      if (quoted) out += '\'', quoted = false;
      out += '#' + std::to_string(c);
      continue;
    }
    if (!quoted) out += '\'', quoted = true;
    if (c == '\'') out += '\'';
    out += char(c);
  }
  if (quoted) out += '\'';
}

// Declared ahead because WriteProperties and WriteValue call each other.
void WriteValue(std::string& out, const FormValue& v, const std::string& indent);

void WriteProperties(std::string& out, const std::vector<FormProperty>& properties, const std::string& indent) {
  for (const auto& p : properties) {
    // A nested value indents relative to its property's own indent.
    out += indent + p.name + " = ";
    WriteValue(out, p.value, indent);
    out += "\n";
  }
}

// %.17g keeps enough digits for the double to read back exactly. If the text has no '.', exponent
// or 'n' (as in "nan" and "inf"), ".0" is appended, so 12 is written "12.0" and reads back as
// Float rather than Integer.
std::string FloatText(double d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", d);
  std::string s = buffer;
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

void WriteValue(std::string& out, const FormValue& v, const std::string& indent) {
  using K = FormValue::Kind;
  switch (v.kind) {
    case K::Integer: out += std::to_string(v.integer); break;
    case K::Float: out += FloatText(v.number); break;
    case K::String: WriteString(out, v.text); break;
    case K::Ident: out += v.text; break;
    case K::Nil: out += "nil"; break;
    case K::Set:
      out += "[";
      for (size_t i = 0; i < v.set.size(); ++i) out += (i ? ", " : "") + v.set[i];
      out += "]";
      break;
    // Each element goes on its own line two blanks deeper, with ")" right after the last element.
    case K::List:
      out += "(";
      for (const auto& e : v.list) {
        out += "\n" + indent + "  ";
        WriteValue(out, e, indent + "  ");
      }
      out += ")";
      break;
    case K::Binary: {
      static const char* kHex = "0123456789ABCDEF";
      out += "{";
      for (size_t i = 0; i < v.text.size(); ++i) {
        // A new line starts every 32 bytes, that is, every 64 upper-case hex digits.
        if (i % 32 == 0) out += "\n" + indent + "  ";
        out += kHex[uint8_t(v.text[i]) >> 4];
        out += kHex[uint8_t(v.text[i]) & 15];
      }
      out += "}";
      break;
    }
    // Items stand two blanks deeper and their properties four. An order is written whenever it is
    // present, so an order of 0 is kept.
    case K::Collection:
      out += "<";
      for (const auto& item : v.items) {
        out += "\n" + indent + "  item";
        if (item.order) out += " [" + std::to_string(*item.order) + "]";
        out += "\n";
        WriteProperties(out, item.properties, indent + "    ");
        out += indent + "  end";
      }
      out += ">";
      break;
  }
}

void WriteObject(std::string& out, const FormObject& o, const std::string& indent) {
  static const char* kWords[] = {"object", "inherited", "inline"};
  // kWords follows the order of FormObject::Kind, so the enum value indexes it.
  out += indent + kWords[int(o.kind)] + " ";
  if (!o.name.empty()) out += o.name + ": ";
  out += o.className;
  // Tests whether the optional holds a value, so a child position of 0 is still written.
  if (o.index) out += " [" + std::to_string(*o.index) + "]";
  out += "\n";
  // Properties come before children, both two blanks deeper than the heading.
  WriteProperties(out, o.properties, indent + "  ");
  for (const auto& c : o.children) WriteObject(out, c, indent + "  ");
  out += indent + "end\n";
}

}  // namespace

FormObject ReadTextForm(std::string_view text, const std::string& fileName, const AnsiConverter& toAnsi) {
  // A byte order mark of UTF-8 is no part of the form.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // The reader is a temporary, so the text, name and converter it refers to last for the whole
  // read.
  return TextReader(text, fileName, toAnsi).Root();
}

FormObject ReadBinaryForm(std::string_view bytes, const std::string& fileName, const AnsiConverter& toAnsi) {
  return BinaryReader(bytes, fileName, toAnsi).Root();
}

FormObject ReadForm(std::string_view bytes, const std::string& fileName, const AnsiConverter& toAnsi) {
  // Same test as BinaryReader::Root, so a stream that starts with "TPF0" never reaches the text
  // reader.
  if (bytes.substr(0, 4) == "TPF0") return ReadBinaryForm(bytes, fileName, toAnsi);
  return ReadTextForm(bytes, fileName, toAnsi);
}

std::string WriteTextForm(const FormObject& root) {
  std::string out;
  // The root starts without indent, and the result ends with the root's "end" line.
  WriteObject(out, root, "");
  return out;
}

}  // namespace qv::ui
