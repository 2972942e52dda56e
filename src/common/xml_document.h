#pragma once
// A small XML reader for the documents setups meet: the XML declaration with its
// encoding (UTF-8, UTF-16 with or without a byte order mark, Latin-1 and code page 1252,
// other code pages through a decoder the caller gives), comments, processing
// instructions, CDATA sections, character references, the predefined entities and the
// internal entities of a document type declaration. External entities are never
// fetched; they stand for no text. A document that is not well formed is refused, as
// a validating-free DOM parser refuses it.
//
// Hostile input is bounded: elements nest without recursion on the machine stack, entity
// references nest at most kMaxEntityDepth deep and all entity expansions of a document
// together give at most kMaxExpandedBytes.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::xml {

inline constexpr int kMaxEntityDepth = 16;
inline constexpr size_t kMaxExpandedBytes = size_t(8) << 20;

inline constexpr size_t kNoElement = size_t(-1);

// One piece of an element's content, in document order. Comments and processing
// instructions are kept so that a document written back loses nothing.
struct Content {
  enum class Kind { Text, CData, Element, Comment, Instruction };
  Kind kind = Kind::Text;
  std::string text;    // Text, CData, Comment; Instruction: target and data as written (UTF-8)
  size_t element = 0;  // Element: its index in the document
};

struct Element {
  std::string name;  // as written, a namespace prefix included (UTF-8)
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<size_t> children;  // child elements in document order
  std::vector<Content> content;
  size_t parent = kNoElement;
};

// Decodes a document whose declaration names an encoding the reader lacks (a legacy
// code page): false when the decoder does not know it either.
using EncodingDecoder = std::function<bool(std::string_view encoding, std::string_view bytes, std::u16string& text)>;

class Document {
 public:
  // Reads a document from the bytes of its file. False (with the reason in `error`) when
  // it is not well formed or its encoding is not known.
  bool Parse(std::string_view bytes, std::string* error = nullptr, const EncodingDecoder& decoder = {});

  // The document element is element 0; a document without one has no elements.
  size_t Root() const { return 0; }
  bool HasRoot() const { return !elements_.empty(); }
  const Element& At(size_t index) const { return elements_[index]; }
  size_t Size() const { return elements_.size(); }

  // The value of an element's attribute; null when the element has none of that name.
  const std::string* Attribute(size_t element, std::string_view name) const;
  // The text of an element, as a DOM that does not preserve white space gives it: the
  // text and CDATA of the element and its descendants in document order, text pieces of
  // nothing but white space left out, white space at both ends of the whole removed.
  std::string Text(size_t element) const;

  // What lies outside the document element, written back by Write: the XML
  // declaration's data ("version=\"1.0\" encoding=...", empty when there is none), the
  // document type declaration as written, and the comments and processing instructions
  // before and after the document element.
  std::string declaration;
  std::string doctype;
  std::vector<Content> prolog;
  std::vector<Content> epilog;
  // The encoding the declaration names, in lower case; empty when it names none.
  std::string DeclaredEncoding() const;

  // ---- editing. Element indexes stay valid: a removed element is only detached.
  Element& Edit(size_t index) { return elements_[index]; }
  // A new element of this name appended to the parent's content; its index.
  size_t AppendElement(size_t parent, std::string name);
  // A new document element in place of the old one and all it held.
  void NewRoot(std::string name);
  // Detaches the element from its parent; the document element leaves a document
  // without one.
  void RemoveElement(size_t element);
  // The element's content becomes this one text, as a DOM's text property sets it.
  void SetText(size_t element, std::string text);
  // Leaves out the text pieces of nothing but white space, as a DOM that does not
  // preserve white space reads the document.
  void DropWhiteSpaceText();

  // The document as UTF-8 text: `indent` 0 writes it as read (line breaks as CR LF);
  // otherwise every element of element-only content starts a line, indented by
  // `indent` blanks per level (an element with text keeps its content on its line).
  std::string Write(int indent = 0) const;

 private:
  friend class Parser;
  std::vector<Element> elements_;
};

}  // namespace qv::xml
