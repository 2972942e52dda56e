/*
 * Builds a DialogModel from a parsed text-form tree and provides the Component property interface.
 * Load adds the root as the form, then adds every child recursively, depth first. Along the way it
 * checks each class, folds suffixed property names, rejects designed values that do not suit a
 * known property, and stores each value as canonical text. Component::Set converts text by the
 * property's type and keeps only values that differ from what is already there, then tells the
 * model's observer through Changed. Properties never set read as their class defaults.
 */
#include "ui/dialog_model.h"

#include <cstdlib>

#include "common/text.h"

namespace qv::ui {
namespace {

// Strictly longer, so a name that is only the suffix is never stripped to nothing; letter case is
// ignored.
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() > suffix.size() && text::EndsWithNoCase(s, suffix);
}

// The type of a property the class does not know, from the value the file gives it.
PropertyType TypeOfValue(const FormValue& v) {
  using K = FormValue::Kind;
  switch (v.kind) {
    case K::Integer: return PropertyType::Integer;
    case K::Float: return PropertyType::Float;
    case K::String: return PropertyType::Text;
    // A bare identifier is a boolean only for True or False; any other identifier is an
    // enumeration.
    case K::Ident: return v.IsBoolean() ? PropertyType::Boolean : PropertyType::Enum;
    case K::Set: return PropertyType::Set;
    case K::List: return PropertyType::Lines;
    case K::Binary: return PropertyType::Data;
    case K::Collection: return PropertyType::Items;
    case K::Nil: return PropertyType::Reference;
  }
  // Reached only for a kind outside the switch.
  return PropertyType::Text;
}

// Fifteen significant digits, shortest form: 1.50 gives "1.5", 2.0 gives "2", 1e20 gives "1e+20".
std::string FloatText(double d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", d);
  return buffer;
}

// A file value as the property interface gives it.
std::string TextOfValue(const FormValue& v) {
  using K = FormValue::Kind;
  switch (v.kind) {
    case K::Integer: return std::to_string(v.integer);
    case K::Float: return FloatText(v.number);
    case K::Ident: return v.IsBoolean() ? (v.AsBoolean() ? "True" : "False") : v.text;
    case K::String:
    case K::Binary: return v.text;
    case K::Nil: return {};
    case K::Set: {
      std::string s;
      // Set members joined by bare commas: [akLeft, akTop] gives "akLeft,akTop".
      for (size_t i = 0; i < v.set.size(); ++i) s += (i ? "," : "") + v.set[i];
      return s;
    }
    case K::List: {
      std::vector<std::string> lines;
      for (const auto& e : v.list) lines.push_back(TextOfValue(e));
      return text::JoinLines(lines);
    }
    // A collection is kept as text-form source, written out as the Items property of a stand-alone
    // TCollection holder.
    case K::Collection: {
      FormObject holder;
      holder.className = "TCollection";
      holder.properties.push_back({"Items", v, {}});
      return WriteTextForm(holder);
    }
  }
  return {};
}

// Whether the value a file gives suits a property of this type.
bool Suits(PropertyType type, const FormValue& v) {
  using K = FormValue::Kind;
  switch (type) {
    case PropertyType::Integer: return v.kind == K::Integer;
    case PropertyType::Boolean: return v.IsBoolean();
    // Float also accepts integers, and Enum and Color accept either identifiers or numbers; Text
    // accepts identifiers as well as strings.
    case PropertyType::Float: return v.kind == K::Float || v.kind == K::Integer;
    case PropertyType::Enum: return v.kind == K::Ident || v.kind == K::Integer;
    case PropertyType::Event: return v.kind == K::Ident;
    case PropertyType::Color: return v.kind == K::Ident || v.kind == K::Integer;
    case PropertyType::Reference: return v.kind == K::Ident || v.kind == K::Nil;
    case PropertyType::Set: return v.kind == K::Set;
    case PropertyType::Lines: return v.kind == K::List;
    case PropertyType::Data: return v.kind == K::Binary;
    case PropertyType::Items: return v.kind == K::Collection;
    case PropertyType::Text: return v.kind == K::String || v.kind == K::Ident;
  }
  return false;
}

// A text a property of this type can hold, in the form the property gives it back.
std::optional<std::string> Canonical(PropertyType type, std::string_view value) {
  switch (type) {
    case PropertyType::Integer: {
      int64_t n = 0;
      if (text::ParseInt64(value, n)) return std::to_string(n);
      std::string_view t = text::Trim(value);
      if (t.size() > 1 && t[0] == '$') {
        char* end = nullptr;
        std::string digits(t.substr(1));
        unsigned long long u = std::strtoull(digits.c_str(), &end, 16);
        if (end && *end == '\0' && digits.size() <= 16) return std::to_string(int64_t(u));
      }
      return std::nullopt;
    }
    case PropertyType::Boolean:
      if (text::EqualsNoCase(value, "True")) return std::string("True");
      if (text::EqualsNoCase(value, "False")) return std::string("False");
      return std::nullopt;
    case PropertyType::Float: {
      std::string s(text::Trim(value));
      char* end = nullptr;
      double d = std::strtod(s.c_str(), &end);
      if (s.empty() || !end || *end != '\0') return std::nullopt;
      return FloatText(d);
    }
    default: return std::string(value);
  }
}

// The nodes a tree view's designer streamed ("Items.Data" with short strings, or
// "Items.NodeData" with wide ones), as lines indented by tabs; empty when the data cannot
// be read.
class TreeNodes {
 public:
  TreeNodes(std::string_view data, bool wide, const AnsiConverter& toAnsi)
      : d_(data), wide_(wide), toAnsi_(toAnsi) {}
  std::optional<std::vector<std::string>> Lines() {
    uint32_t count = 0;
    if (!U32(count)) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i)
      if (!Node(0)) return std::nullopt;
    return lines_;
  }

 private:
  bool U32(uint32_t& v) {
    if (d_.size() - pos_ < 4) return false;
    v = 0;
    // Little-endian: bytes 01 00 00 00 give 1.
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(d_[pos_ + size_t(i)]);
    pos_ += 4;
    return true;
  }
  bool Node(int depth) {
    if (depth > 64) return false;
    uint32_t size = 0;
    // The size must cover the fixed fields and stay inside the data, so the later reads and the
    // jump to start + size stay in bounds.
    if (!U32(size) || size < 25 || size > d_.size() - pos_) return false;
    const size_t start = pos_;
    pos_ += 16 + 4;  // image, selected image, state and overlay indexes; the data pointer
    uint32_t children = 0;
    if (!U32(children)) return false;
    const size_t length = uint8_t(d_[pos_++]);
    std::string text;
    if (wide_) {
      if (start + size < pos_ + length * 2) return false;
      std::u16string w;
      for (size_t i = 0; i < length; ++i) w.push_back(char16_t(uint8_t(d_[pos_ + 2 * i]) | (uint8_t(d_[pos_ + 2 * i + 1]) << 8)));
      // Without a converter, each UTF-16 unit is narrowed to a single char.
      text = toAnsi_ ? toAnsi_(w) : std::string(w.begin(), w.end());
    } else {
      if (start + size < pos_ + length) return false;
      text = std::string(d_.substr(pos_, length));
    }
    // Any bytes left after the text are skipped; the node's children start at the record's end.
    pos_ = start + size;
    lines_.push_back(std::string(size_t(depth), '\t') + text);
    for (uint32_t i = 0; i < children; ++i)
      if (!Node(depth + 1)) return false;
    return true;
  }

  std::string_view d_;
  bool wide_;
  // A reference, so a TreeNodes must not outlive the converter; Add uses it only as a temporary.
  const AnsiConverter& toAnsi_;
  size_t pos_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace

// ---- Component ----------------------------------------------------------------------

const Component::Value* Component::FindValue(std::string_view property) const {
  // Searches only values the file or the engine set, ignoring case; class defaults are not here.
  for (const auto& v : values_)
    if (text::EqualsNoCase(v.name, property)) return &v;
  return nullptr;
}

std::optional<std::string> Component::Get(std::string_view property) const {
  // Name always comes from the component itself, never from the stored values.
  if (text::EqualsNoCase(property, "Name")) return name_;
  if (const Value* v = FindValue(property)) return v->text;
  if (const PropertyInfo* p = class_->Find(property)) return std::string(p->defaultText);
  return std::nullopt;
}

std::optional<PropertyType> Component::TypeOf(std::string_view property) const {
  if (text::EqualsNoCase(property, "Name")) return PropertyType::Text;
  if (const Value* v = FindValue(property)) return v->type;
  if (const PropertyInfo* p = class_->Find(property)) return p->type;
  return std::nullopt;
}

bool Component::Set(std::string_view property, std::string_view value) {
  std::optional<PropertyType> type = TypeOf(property);
  // Name cannot be set. The type comes from a set value first, then from the class.
  if (!type || text::EqualsNoCase(property, "Name")) return false;
  std::optional<std::string> canonical = Canonical(*type, value);
  if (!canonical) return false;
  std::string name;
  if (auto* v = const_cast<Value*>(FindValue(property))) {
    // An unchanged value returns true without telling the observer.
    if (v->text == *canonical) return true;
    v->text = std::move(*canonical);
    name = v->name;
  } else {
    // Cannot be null: TypeOf found a type, and with no set value it can only have come from the
    // class. A value equal to the default is not stored and not reported.
    const PropertyInfo* p = class_->Find(property);
    if (p->defaultText == *canonical) return true;
    values_.push_back({std::string(p->name), p->type, std::move(*canonical)});
    name = std::string(p->name);
  }
  // The observer gets the stored spelling: Set("caption", …) reports "Caption".
  model_->Changed(*this, name);
  return true;
}

int64_t Component::Integer(std::string_view property, int64_t fallback) const {
  int64_t n = 0;
  // Non-decimal or empty text gives the fallback.
  return text::ParseInt64(Text(property), n) ? n : fallback;
}

// Only "True", in any letter case, reads as set.
bool Component::Flag(std::string_view property) const { return text::EqualsNoCase(Text(property), "True"); }

std::vector<std::string> Component::Lines(std::string_view property) const {
  const std::string t = Text(property);
  // Empty text gives no lines rather than one empty line.
  if (t.empty()) return {};
  return text::SplitLines(t);
}

void Component::SetLines(std::string_view property, const std::vector<std::string>& lines) {
  Set(property, text::JoinLines(lines));
}

// ---- DialogModel --------------------------------------------------------------------

std::unique_ptr<DialogModel> DialogModel::Load(const FormObject& root, const std::string& fileName,
                                               const AnsiConverter& toAnsi) {
  auto model = std::unique_ptr<DialogModel>(new DialogModel());
  model->fileName_ = fileName;
  model->Add(root, nullptr, fileName, toAnsi);
  return model;
}

void DialogModel::Add(const FormObject& object, Component* parent, const std::string& fileName,
                      const AnsiConverter& toAnsi) {
  auto c = std::make_unique<Component>();
  c->model_ = this;
  c->name_ = object.name;
  c->className_ = object.className;
  c->parent_ = parent;
  c->at_ = object.at;
  // The root always uses the form class, whatever class the file names.
  if (!parent) {
    c->class_ = &FormClass();
  } else if (text::EqualsNoCase(object.name, kDesignerComponentName)) {
    c->class_ = &DesignerComponentClass();
  } else {
    c->class_ = FindControlClass(object.className);
    if (!c->class_)
      throw FormError(fileName, object.at,
                      "the class " + object.className + " of " + (object.name.empty() ? "a component" : object.name) +
                          " is not one a dialog may use");
  }
  for (const FormProperty& fp : object.properties) {
    // "Items.Strings", "Picture.Data" and the like are the property "Items", "Picture".
    std::string name = fp.name;
    // Only the first matching suffix counts. The shorter name is used unless the class publishes
    // the full name and not the shorter one: "Items.Strings" on a list box becomes "Items".
    for (std::string_view suffix : {".Strings", ".Data", ".NodeData"})
      if (EndsWith(name, suffix)) {
        const std::string shorter = name.substr(0, name.size() - suffix.size());
        if (c->class_->Find(shorter) || !c->class_->Find(name)) name = shorter;
        break;
      }
    const PropertyInfo* known = c->class_->Find(name);
    // Matches on the file's unfolded name, so "Items.Data" and "Items.NodeData" are read as
    // streamed tree nodes, with NodeData holding the wide text.
    if (c->class_->kind == ClassKind::TreeView && fp.value.kind == FormValue::Kind::Binary &&
        (text::EqualsNoCase(fp.name, "Items.Data") || text::EqualsNoCase(fp.name, "Items.NodeData"))) {
      auto lines = TreeNodes(fp.value.text, text::EqualsNoCase(fp.name, "Items.NodeData"), toAnsi).Lines();
      if (!lines) throw FormError(fileName, fp.value.at, "the nodes of " + object.name + " cannot be read");
      c->values_.push_back({"Items", PropertyType::Lines, text::JoinLines(*lines)});
      continue;
    }
    // An unknown property is kept, with its type guessed from the value.
    if (known && !Suits(known->type, fp.value))
      throw FormError(fileName, fp.value.at, "the value of " + fp.name + " does not suit the property");
    Component::Value v{known ? std::string(known->name) : name, known ? known->type : TypeOfValue(fp.value),
                       TextOfValue(fp.value)};
    // A property given twice keeps the later value.
    if (auto* existing = const_cast<Component::Value*>(c->FindValue(v.name)))
      *existing = std::move(v);
    else
      c->values_.push_back(std::move(v));
  }
  // The raw pointer is taken before ownership moves into components_. The parent is pushed before
  // its children, which keeps the form first and the rest depth first in file order.
  Component* made = c.get();
  components_.push_back(std::move(c));
  if (parent) parent->children_.push_back(made);
  for (const FormObject& child : object.children) Add(child, made, fileName, toAnsi);
}

Component* DialogModel::Find(std::string_view name) const {
  // Unnamed components are never found; among duplicate names, the first in file order wins.
  if (name.empty()) return nullptr;
  for (const auto& c : components_)
    if (text::EqualsNoCase(c->Name(), name)) return c.get();
  return nullptr;
}

std::vector<Component*> DialogModel::Controls() const {
  std::vector<Component*> all;
  // Starts at index 1 to skip the form.
  for (size_t i = 1; i < components_.size(); ++i) all.push_back(components_[i].get());
  return all;
}

}  // namespace qv::ui
