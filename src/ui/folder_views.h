#pragma once
// The folder views of a dialog: the drive box, the folder list, the file list and the
// filter box, and the shell's folder tree, list and box. Here is all that is theirs: what
// they list (read from the platform each time a view's folder changes), how they take
// their folder from the bound variable and what the user's choice writes back into it,
// and how they show in the window and follow the user's choice there. The dialog's
// binding and window hand these controls over and keep nothing of their own for them.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "script/variable_store.h"
#include "ui/dialog_model.h"

namespace qv::ui {

class DialogWindow;

bool IsFolderView(ClassKind kind);

// ---- what they list -----------------------------------------------------------------

// A list whose lines stand for paths: what it shows and what each line names.
struct FolderListing {
  std::vector<std::string> items;
  std::vector<std::string> paths;
  int selected = -1;  // the line of the folder (or file, drive, filter) chosen
};

// What a folder view lists for its properties now: the drives as "c:" (lower case, as
// the drive box shows them); the chain of folders from the drive's root down to the
// folder, each level two spaces further in, then the folders inside it (the shell box
// only the chain); the files of the folder that match the masks ("*.txt;*.log"), each
// once, in name order; the descriptions of the filters ("Text files (*.txt)|*.txt"),
// each standing for its mask; the folders, then the files, of the shell list's folder.
FolderListing ListingOf(const Component& view, platform::Platform& machine);

// ---- their variables, for the dialog's binding ----------------------------------------

// Binds the view's handlers and gives it its folder: its bound variable's (`bound`, the
// variable's value when the variable exists), else with role 1 the destination's
// (`destination`: TARGETDIR, walked up to the deepest folder that exists).
void PrepareFolderView(Component& view, const std::optional<std::string>& bound, const std::string& destination,
                       platform::FileSystem& files);
// A live view (role 100) shows the bound variable's value (`value`) again, when it names
// what the view can show.
void RefreshFolderView(Component& view, const std::string& value, script::VariableStore& store,
                       platform::FileSystem& files);

// The user's choice in a folder view as a handler takes it: the value for the bound
// variable (none: the variable keeps its value), the origin of that value, and the
// folder the destination fields follow when the view has role 1.
struct FolderViewChoice {
  std::optional<std::string> value;
  const char* origin;
  std::string destination;
};
// The handlers dialog files bind folder views with, by name.
struct FolderViewHandler {
  const char* name;
  FolderViewChoice (*choice)(const Component& view, platform::FileSystem& files);
};
const std::vector<FolderViewHandler>& FolderViewHandlers();

// ---- in the window --------------------------------------------------------------------

// The folder views of one dialog window: each shows what it lists, and a line the user
// chooses goes into the model, where the views linked to it follow.
class FolderViewWindow {
 public:
  FolderViewWindow(platform::Platform& machine, const DialogWindow& window) : machine_(machine), window_(window) {}

  // The model changed a property of a component: true when it is a folder view that
  // lists something else now, which it shows.
  bool Mirror(Component& view, const std::string& property);
  // The user chose a line of a folder view (of a tree, the node in the order of its
  // lines); -1 for none.
  void Chose(Component& view, int line);

 private:
  void Show(Component& view);

  platform::Platform& machine_;
  const DialogWindow& window_;
  // The paths the lines (or tree nodes, in order) of each view stand for.
  std::map<const Component*, std::vector<std::string>> linePaths_;
};

}  // namespace qv::ui
