#pragma once
// Form files as form designers write them: a tree of components, each with its class,
// name and properties, in the text form ("object Name: TClass ... end") or the binary
// form (a "TPF0" stream). The reader keeps every value as the file states it; what a
// property means is the dialog model's business.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui {

// Where something stands in a file: 1-based line and column of the text form, or the
// byte offset of the binary form (line 0, column = offset + 1).
struct FilePosition {
  int line = 0;
  int column = 0;
};

// A file that cannot be read as a form, with the place of the fault.
class FormError : public std::runtime_error {
 public:
  FormError(std::string file, FilePosition at, const std::string& message);
  const std::string& File() const { return file_; }
  FilePosition At() const { return at_; }
  // The message alone, without file and position.
  const std::string& Reason() const { return reason_; }

 private:
  std::string file_;
  FilePosition at_;
  std::string reason_;
};

struct FormProperty;

// A collection item ("item ... end" between angle brackets).
struct FormItem {
  std::vector<FormProperty> properties;
  // The order value the binary form may give an item.
  std::optional<int64_t> order;
};

struct FormValue {
  enum class Kind {
    Integer,     // 12, -3, $FF
    Float,       // 1.5, 2.5E-3 (and the binary form's single, double, extended, currency, date)
    String,      // 'text' #13#10 'more', in the system's ANSI code page
    Ident,       // True, False, clBtnFace, alClient
    Set,         // [akLeft, akTop]
    List,        // ( 'a' 'b' ) or ( 1 2 )
    Binary,      // { 0A0B... }
    Collection,  // < item ... end >
    Nil,         // nil
  };
  Kind kind = Kind::Nil;
  int64_t integer = 0;
  double number = 0;
  std::string text;  // String, Ident (as written), Binary (the bytes)
  std::vector<std::string> set;
  std::vector<FormValue> list;
  std::vector<FormItem> items;
  FilePosition at;

  // An identifier True or False (either form), as a truth value.
  bool IsBoolean() const;
  bool AsBoolean() const;
};

struct FormProperty {
  std::string name;  // as written, dotted for nested objects ("Font.Name")
  FormValue value;
  FilePosition at;
};

struct FormObject {
  enum class Kind { Object, Inherited, Inline };
  Kind kind = Kind::Object;
  std::string name;       // may be empty
  std::string className;  // "TLabel", "TPoolTemplate", any class
  std::optional<int> index;  // the "[n]" child position of inherited forms
  std::vector<FormProperty> properties;
  std::vector<FormObject> children;
  FilePosition at;

  // The property of that name (letter case ignored), or null.
  const FormProperty* Find(std::string_view property) const;
};

// Turns text the file gives as UTF-16 (character codes above 127, wide strings) into the
// system's ANSI code page.
using AnsiConverter = std::function<std::string(std::u16string_view)>;

// Reads either form: a file that starts with "TPF0" is binary, anything else text.
// Throws FormError naming `fileName` and the position of the fault.
FormObject ReadForm(std::string_view bytes, const std::string& fileName, const AnsiConverter& toAnsi);
FormObject ReadTextForm(std::string_view text, const std::string& fileName, const AnsiConverter& toAnsi);
FormObject ReadBinaryForm(std::string_view bytes, const std::string& fileName, const AnsiConverter& toAnsi);

// The text form of a tree, as designers write it (two blanks of indent per level).
std::string WriteTextForm(const FormObject& root);

}  // namespace qv::ui
