#pragma once
// The dialog model: the components of one dialog file with their properties, the one
// truth that binding and field rules read and write. Every published property reads and
// writes as text by name (letter case ignored), designed and live values alike:
// booleans as True and False, enumerations as their identifiers, numbers in decimal,
// string lists as their lines joined with CR LF. The window host mirrors the model into
// windows (it watches every change) and writes the user's changes back into it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control_classes.h"
#include "ui/form_file.h"

namespace qv::ui {

class DialogModel;
class Component;

// Told of every property that changes value, whoever changed it.
class ModelObserver {
 public:
  virtual ~ModelObserver() = default;
  virtual void PropertyChanged(Component& component, const std::string& property) = 0;
};

class Component {
 public:
  const std::string& Name() const { return name_; }
  // The class as the file names it, and the class the engine knows it as.
  const std::string& ClassName() const { return className_; }
  const ControlClass& Class() const { return *class_; }
  ClassKind Kind() const { return class_->kind; }
  Component* Parent() const { return parent_; }
  const std::vector<Component*>& Children() const { return children_; }
  FilePosition At() const { return at_; }
  DialogModel& Model() const { return *model_; }

  // The property interface. Empty for a property the class does not publish and the
  // file did not set.
  std::optional<std::string> Get(std::string_view property) const;
  // False, and nothing changes, for a property that does not exist or a value its type
  // cannot hold (a word for a number, "maybe" for a boolean).
  bool Set(std::string_view property, std::string_view value);
  std::optional<PropertyType> TypeOf(std::string_view property) const;

  // Typed reads of the same values.
  std::string Text(std::string_view property) const { return Get(property).value_or(std::string()); }
  int64_t Integer(std::string_view property, int64_t fallback = 0) const;
  bool Flag(std::string_view property) const;
  std::vector<std::string> Lines(std::string_view property) const;
  void SetLines(std::string_view property, const std::vector<std::string>& lines);
  void SetInteger(std::string_view property, int64_t value) { Set(property, std::to_string(value)); }
  void SetFlag(std::string_view property, bool value) { Set(property, value ? "True" : "False"); }

 private:
  friend class DialogModel;
  struct Value {
    std::string name;  // as the class (or else the file) spells it
    PropertyType type;
    std::string text;
  };
  const Value* FindValue(std::string_view property) const;

  DialogModel* model_ = nullptr;
  std::string name_;
  std::string className_;
  const ControlClass* class_ = nullptr;
  Component* parent_ = nullptr;
  std::vector<Component*> children_;
  // The properties the file or the engine set; the others have their class defaults.
  std::vector<Value> values_;
  FilePosition at_;
};

class DialogModel {
 public:
  // The model of a dialog file's tree. The root is the form, whatever its class; below it
  // every component must be of a class dialogs may use (or be the form designer's own
  // component): anything else is a FormError naming the file, the line and the class.
  // `toAnsi` turns the wide texts of binary data (a tree view's nodes) into ANSI.
  static std::unique_ptr<DialogModel> Load(const FormObject& root, const std::string& fileName,
                                           const AnsiConverter& toAnsi = nullptr);

  const std::string& FileName() const { return fileName_; }
  Component& Form() { return *components_.front(); }
  // A component by name (letter case ignored), the form among them; null when none.
  Component* Find(std::string_view name) const;
  // Every component below the form, depth first in file order.
  std::vector<Component*> Controls() const;

  void SetObserver(ModelObserver* observer) { observer_ = observer; }
  void Changed(Component& component, const std::string& property) {
    if (observer_) observer_->PropertyChanged(component, property);
  }

 private:
  void Add(const FormObject& object, Component* parent, const std::string& fileName, const AnsiConverter& toAnsi);

  std::string fileName_;
  std::vector<std::unique_ptr<Component>> components_;  // the form first, then file order
  ModelObserver* observer_ = nullptr;
};

}  // namespace qv::ui
