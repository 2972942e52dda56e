/*
 * Builds what each folder view lists from the platform's drives and file system, gives views their
 * starting folder from a bound value or a fallback destination, and turns a view's current
 * properties into the value a handler reports. In the window, Show asks ListingOf for a view's
 * lines, remembers the path behind each line in linePaths_, and hands the text to the window host.
 * Chose maps a chosen line back to that path, writes it into the model, and shows again the view
 * and any view it names as its DirList or FileList. Chose therefore acts only on a view that has
 * been shown.
 */
#include "ui/folder_views.h"

#include <algorithm>

#include "common/text.h"
#include "common/win_path.h"
#include "ui/dialog_window.h"

namespace qv::ui {
namespace {

using K = ClassKind;

// Keeps empty parts: "a;;b" gives a, an empty part and b, and an empty string gives one empty
// part, which callers skip or strip.
std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = s.find(separator, from)) != std::string::npos; from = at + 1) parts.push_back(s.substr(from, at - from));
  parts.push_back(s.substr(from));
  return parts;
}

bool IsFolder(const platform::DirEntry& e) { return (e.attributes & platform::attr::kDirectory) != 0; }

// Case-insensitive name order, by comparing upper-cased copies.
bool NameBefore(const std::string& a, const std::string& b) { return text::UpperCase(a) < text::UpperCase(b); }

std::vector<std::string> SortedNames(const std::vector<platform::DirEntry>& entries, bool folders) {
  std::vector<std::string> names;
  for (const auto& e : entries)
    if (IsFolder(e) == folders) names.push_back(e.name);
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

// The folder part of a path, without its trailing backslash.
std::string FolderOf(const std::string& path) {
  return winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(path));
}

// ---- what they list -----------------------------------------------------------------

// The drives the system has, the one of `drive` chosen; without a drive of its own the box
// shows the system's (C:), as a form would.
FolderListing Drives(platform::Platform& machine, const std::string& drive) {
  FolderListing drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const uint32_t type = machine.Os().DriveType(std::string(1, letter) + ":\\");
    if (type == platform::drive_type::kUnknown || type == platform::drive_type::kNoRootFolder) continue;
    // Items read "c:" in lower case; the matching path, built below from the item's first letter,
    // is "c:\".
    drives.items.push_back(std::string(1, char(letter - 'A' + 'a')) + ":");
  }
  // Only the first character of `drive` counts; when no listed drive has that letter, `selected`
  // stays -1.
  const std::string chosen = drive.empty() ? std::string("c") : drive.substr(0, 1);
  for (size_t i = 0; i < drives.items.size(); ++i) {
    drives.paths.push_back(std::string(1, drives.items[i][0]) + ":\\");
    if (text::EqualsNoCase(drives.items[i].substr(0, 1), chosen)) drives.selected = int(i);
  }
  return drives;
}

// "C:\", then each folder down to `folder`, then the folders inside it; each level two
// spaces further in. Empty when `folder` is not a full path.
FolderListing FolderChain(platform::FileSystem& files, const std::string& folder) {
  FolderListing chain;
  const std::string path = winpath::ExcludeTrailingBackslash(folder);
  // A relative path, or one without a drive letter such as a UNC path, yields an empty listing
  // with `selected` at -1.
  if (path.size() < 2 || path[1] != ':') return chain;
  // The path's parts: the drive's root, then each folder.
  std::vector<std::string> parts = Split(path.substr(2), '\\');
  // Dropping empty parts absorbs doubled or leading backslashes, so "C:\a\\b" walks C:\, a, b.
  parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
  std::string walked = path.substr(0, 2) + "\\";
  chain.items.push_back(walked);
  chain.paths.push_back(walked);
  std::string indent = "  ";
  for (const std::string& part : parts) {
    walked = winpath::IncludeTrailingBackslash(walked) + part;
    chain.items.push_back(indent + part);
    chain.paths.push_back(walked);
    indent += "  ";
  }
  // The folder itself is the last chain line. For C:\a\b the items are "C:\", "  a" and "    b"
  // with selected 2, and its subfolders follow at six spaces.
  chain.selected = int(chain.items.size()) - 1;
  std::vector<platform::DirEntry> entries;
  // When the folder cannot be listed, only the chain is shown.
  if (files.ListFolder(chain.paths.back(), entries) == platform::kSuccess)
    for (const std::string& name : SortedNames(entries, true)) {
      chain.items.push_back(indent + name);
      chain.paths.push_back(winpath::IncludeTrailingBackslash(chain.paths[size_t(chain.selected)]) + name);
    }
  return chain;
}

// The files in `folder` that match one of the masks (empty: every file), in name order,
// each once; `chosen` (a path) is the one chosen.
FolderListing FilesMatching(platform::FileSystem& files, const std::string& folder, const std::string& masks,
                            const std::string& chosen) {
  FolderListing list;
  if (folder.empty()) return list;
  std::vector<std::string> names;
  const std::string base = winpath::IncludeTrailingBackslash(folder);
  // No masks means "*.*"; each mask is trimmed, and empty ones from a trailing or doubled ";" are
  // skipped.
  for (std::string mask : Split(masks.empty() ? std::string("*.*") : masks, ';')) {
    mask = std::string(text::Trim(mask));
    if (mask.empty()) continue;
    std::vector<platform::DirEntry> entries;
    if (files.FindFiles(base + mask, entries) != platform::kSuccess) continue;
    for (const std::string& name : SortedNames(entries, false))
      if (std::none_of(names.begin(), names.end(), [&](const auto& n) { return text::EqualsNoCase(n, name); }))
        names.push_back(name);
  }
  // Sorted again because the names were gathered mask by mask.
  std::sort(names.begin(), names.end(), NameBefore);
  for (const std::string& name : names) {
    // `chosen` is a full path, so it is compared with base plus name; no match leaves selected at
    // -1.
    if (text::EqualsNoCase(base + name, chosen)) list.selected = int(list.items.size());
    list.items.push_back(name);
    list.paths.push_back(base + name);
  }
  return list;
}

// The folders, then the files, of `folder`, each in name order.
FolderListing FolderContents(platform::FileSystem& files, const std::string& folder) {
  FolderListing contents;
  std::vector<platform::DirEntry> entries;
  if (folder.empty() || files.ListFolder(folder, entries) != platform::kSuccess) return contents;
  const std::string base = winpath::IncludeTrailingBackslash(folder);
  // Two passes over the same entries: folders first, then files.
  for (bool folders : {true, false})
    for (const std::string& name : SortedNames(entries, folders)) {
      contents.items.push_back(name);
      contents.paths.push_back(base + name);
    }
  return contents;
}

// A filter "Text files (*.txt)|*.txt|All files|*.*": the descriptions, each standing for
// its mask, the first chosen.
FolderListing Filters(const std::string& filter) {
  FolderListing list;
  const std::vector<std::string> parts = Split(filter, '|');
  // Descriptions and masks come in pairs; an odd last part has no mask and is dropped, and with no
  // pairs no line is chosen.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    list.items.push_back(parts[i]);
    list.paths.push_back(parts[i + 1]);
  }
  if (!list.items.empty()) list.selected = 0;
  return list;
}

// ---- their variables ------------------------------------------------------------------

// TARGETDIR walked up to the deepest folder that exists.
std::string FallbackFolder(platform::FileSystem& files, const std::string& destination) {
  std::string folder = destination;
  // Stops at the first existing folder, or when the parent is empty or the same as the folder, so
  // the result may still not exist; the callers check FolderExists before using it.
  while (!folder.empty() && !files.FolderExists(folder)) {
    std::string parent = winpath::ExtractFilePath(winpath::ExcludeTrailingBackslash(folder));
    if (parent == folder || parent.empty()) break;
    folder = parent;
  }
  return folder;
}

// A view's event property holds the handler's name, which FolderViewHandlers maps back to a
// function.
void Bind(Component& c, const char* event, const char* handler) { c.Set(event, handler); }

// The handlers, each what its view's choice writes into the bound variable.
FolderViewChoice FileListBoxChange(const Component& c, platform::FileSystem&) {
  const std::string file = c.Text("FileName");
  // The value is the chosen file; the destination fields follow its folder.
  return {file, "FileListBox1Change", FolderOf(file)};
}

FolderViewChoice DirectoryListBoxChange(const Component& c, platform::FileSystem&) {
  const std::string folder = c.Text("Directory");
  return {folder, "DirectoryListBox1Change", folder};
}

FolderViewChoice DriveComboBoxChange(const Component& c, platform::FileSystem&) {
  const std::string drive = c.Text("Drive").substr(0, 1) + ":\\";
  return {drive, "DriveComboBox1Change", drive};
}

FolderViewChoice ShellPathChange(const Component& c, platform::FileSystem&) {
  const std::string path = c.Text("Path");
  // An empty path reports no value, so the bound variable keeps what it held.
  return {path.empty() ? std::nullopt : std::optional(path), "PTShellTree1Change", path};
}

// A folder chosen in the shell list is opened, not chosen.
FolderViewChoice ShellListChange(const Component& c, platform::FileSystem& files) {
  const std::string selected = c.Text("FileName");
  // Nothing chosen, or a folder, reports no value; the destination is the folder the list shows.
  const bool file = !selected.empty() && !files.FolderExists(selected);
  return {file ? std::optional(selected) : std::nullopt, "PTShellList1Change", c.Text("Path")};
}

}  // namespace

bool IsFolderView(ClassKind k) {
  return k == K::DriveComboBox || k == K::DirectoryListBox || k == K::FileListBox || k == K::FilterComboBox ||
         k == K::ShellTree || k == K::ShellList || k == K::ShellCombo;
}

FolderListing ListingOf(const Component& view, platform::Platform& machine) {
  platform::FileSystem& files = machine.Files();
  switch (view.Kind()) {
    case K::DriveComboBox: return Drives(machine, view.Text("Drive"));
    case K::DirectoryListBox: return FolderChain(files, view.Text("Directory"));
    case K::FileListBox: return FilesMatching(files, view.Text("Directory"), view.Text("Mask"), view.Text("FileName"));
    case K::FilterComboBox: return Filters(view.Text("Filter"));
    case K::ShellCombo: {
      // The path from the drive down to the folder, the folder chosen.
      FolderListing chain = FolderChain(files, view.Text("Path"));
      // Cuts off the subfolders after the chosen line. A path FolderChain cannot read gives
      // selected -1, which resizes to zero lines.
      chain.items.resize(size_t(chain.selected + 1));
      chain.paths.resize(size_t(chain.selected + 1));
      return chain;
    }
    case K::ShellList: return FolderContents(files, view.Text("Path"));
    case K::ShellTree: return FolderChain(files, view.Text("Path"));
    default: return {};
  }
}

void PrepareFolderView(Component& c, const std::optional<std::string>& bound, const std::string& destination,
                       platform::FileSystem& files) {
  // Role 1 is a Tag of 1: only such views fall back to the destination when the bound value names
  // nothing that exists.
  const bool role1 = c.Integer("Tag") == 1;
  const std::string fallback = FallbackFolder(files, destination);
  switch (c.Kind()) {
    case K::FileListBox:
    case K::ShellList: {
      const bool list = c.Kind() == K::FileListBox;
      Bind(c, "OnChange", list ? "FileListBox1Change" : "PTShellList1Change");
      if (!list) Bind(c, "OnFolderChanged", "PTShellList1FolderChanged");
      // The folder of the bound value, or the destination's when the list has role 1.
      const char* property = list ? "Directory" : "Path";
      // A file list or shell list holds a folder while the bound value names a file, so the
      // value's folder part is used; when neither branch applies, the view keeps its folder.
      if (bound && files.FolderExists(FolderOf(*bound)))
        c.Set(property, FolderOf(*bound));
      else if (role1 && files.FolderExists(fallback))
        c.Set(property, fallback);
      break;
    }
    case K::DirectoryListBox:
    case K::ShellTree: {
      const bool tree = c.Kind() == K::ShellTree;
      Bind(c, "OnChange", tree ? "PTShellTree1Change" : "DirectoryListBox1Change");
      const char* property = tree ? "Path" : "Directory";
      if (bound && files.FolderExists(*bound)) {
        c.Set(property, *bound);
      } else if (role1) {
        // The walked-up fallback may itself not exist, so its folder part is given instead.
        c.Set(property, files.FolderExists(fallback) ? fallback : FolderOf(fallback));
      }
      break;
    }
    case K::DriveComboBox:
      Bind(c, "OnChange", "DriveComboBox1Change");
      // Only the first character of the value is taken as the drive letter, and only when that
      // drive's root exists.
      if (bound && !bound->empty() && files.FolderExists(bound->substr(0, 1) + ":\\"))
        c.Set("Drive", bound->substr(0, 1));
      else if (role1 && !fallback.empty())
        c.Set("Drive", fallback.substr(0, 1));
      break;
    case K::ShellCombo:
      Bind(c, "OnChange", "PTShellCombo1Change");
      if (bound && files.FolderExists(*bound))
        c.Set("Path", *bound);
      else if (role1 && !fallback.empty())
        c.Set("Path", fallback.substr(0, 1) + ":\\");
      break;
    default: break;
  }
}

void RefreshFolderView(Component& c, const std::string& value, script::VariableStore& store,
                       platform::FileSystem& files) {
  switch (c.Kind()) {
    // An existing file is chosen in the file list; an existing folder is opened instead.
    case K::FileListBox:
      if (files.FileExists(value))
        c.Set("FileName", value);
      else if (files.FolderExists(value))
        c.Set("Directory", value);
      break;
    case K::DirectoryListBox:
      if (files.FolderExists(value)) c.Set("Directory", value);
      break;
    case K::ShellTree:
    case K::ShellList:
      if (files.FolderExists(value)) c.Set("Path", value);
      break;
    case K::ShellCombo: {
      // Only the shell box expands variables in the value before checking it.
      const std::string again = store.ExpandVariables(value);
      if (files.FolderExists(again)) c.Set("Path", again);
      break;
    }
    case K::DriveComboBox:
      if (!value.empty() && files.FolderExists(value.substr(0, 1) + ":\\")) c.Set("Drive", value.substr(0, 1));
      break;
    default: break;
  }
}

const std::vector<FolderViewHandler>& FolderViewHandlers() {
  // Built once; each name is one that PrepareFolderView binds. ShellPathChange serves the tree,
  // the shell box and the shell list's folder changes, since each of them reports its Path.
  static const std::vector<FolderViewHandler> handlers = {
      {"FileListBox1Change", FileListBoxChange},      {"DirectoryListBox1Change", DirectoryListBoxChange},
      {"DriveComboBox1Change", DriveComboBoxChange},  {"PTShellTree1Change", ShellPathChange},
      {"PTShellList1Change", ShellListChange},        {"PTShellList1FolderChanged", ShellPathChange},
      {"PTShellCombo1Change", ShellPathChange},
  };
  return handlers;
}

// ---- in the window ----------------------------------------------------------------------

bool FolderViewWindow::Mirror(Component& view, const std::string& property) {
  // Only these properties change what a view lists; any other, such as a file list's FileName,
  // leaves the shown lines as they are.
  static const char* const kListed[] = {"Drive", "Directory", "Mask", "Filter", "Path"};
  const auto listed = [&](const char* p) { return text::EqualsNoCase(property, p); };
  if (!IsFolderView(view.Kind()) || std::none_of(std::begin(kListed), std::end(kListed), listed)) return false;
  Show(view);
  return true;
}

void FolderViewWindow::Show(Component& view) {
  // A view with no control in the window is neither shown nor given line paths, so Chose later
  // ignores it.
  const platform::WindowHandle h = window_.ControlOf(view);
  if (!h || !IsFolderView(view.Kind())) return;
  platform::WindowHost& host = machine_.Windows();
  const FolderListing listing = ListingOf(view, machine_);
  // Replaced on every show, so a line index in Chose refers to the lines last shown.
  linePaths_[&view] = listing.paths;
  if (view.Kind() == K::ShellTree) {
    // The chain as nested nodes, the folders inside the last one under it.
    host.RemoveTreeNode(h, 0);
    // Chain lines up to the chosen folder nest one under the other; since `parent` stops moving
    // there, every later line, a subfolder, becomes a child of the chosen node. The texts are
    // trimmed because nesting replaces the indent.
    platform::TreeNode parent = 0, chosen = 0;
    for (size_t i = 0; i < listing.items.size(); ++i) {
      platform::TreeNodeSpec spec;
      spec.text = std::string(text::Trim(listing.items[i]));
      spec.expanded = int(i) <= listing.selected;
      platform::TreeNode node = host.AddTreeNode(h, parent, spec);
      if (int(i) == listing.selected) chosen = node;
      if (int(i) <= listing.selected) parent = node;
    }
    host.SelectTreeNode(h, chosen);
    return;
  }
  // Explorer's details view, with the names in the one column.
  if (view.Kind() == K::ShellList)
    host.SetColumns(h, {{"Name", std::max(window_.Scale(view.Integer("Width")) - 24, 60)}});
  host.SetItems(h, listing.items);
  // A listing with no chosen line clears the selection.
  host.SetSelection(h, listing.selected >= 0 ? std::vector<int>{listing.selected} : std::vector<int>{});
}

void FolderViewWindow::Chose(Component& view, int line) {
  const auto shown = linePaths_.find(&view);
  // Views never shown, and lines outside the last shown listing (-1 included), are ignored.
  if (shown == linePaths_.end() || line < 0 || size_t(line) >= shown->second.size()) return;
  const std::string chosen = shown->second[size_t(line)];
  // The lists are made again from the model: the user's change is in it first.
  auto follow = [this, &view](const char* link, const char* property, const std::string& value) {
    Component* linked = view.Model().Find(view.Text(link));
    if (!linked) return;
    linked->Set(property, value);
    Show(*linked);
  };
  switch (view.Kind()) {
    case K::DriveComboBox:
      // The chosen path is a drive root such as "c:\", so its first character is the drive, and
      // the folder list opens the root.
      view.Set("Drive", chosen.substr(0, 1));
      follow("DirList", "Directory", chosen);
      break;
    case K::DirectoryListBox:
      // Shown again because the chain and its subfolders change with the folder; the file list
      // then lists the same folder.
      view.Set("Directory", chosen);
      Show(view);
      follow("FileList", "Directory", chosen);
      break;
    case K::FileListBox: view.Set("FileName", chosen); break;
    // A filter line's path is its mask, which the file list takes.
    case K::FilterComboBox: follow("FileList", "Mask", chosen); break;
    case K::ShellTree:
    case K::ShellCombo:
      view.Set("Path", chosen);
      Show(view);
      break;
    case K::ShellList:
      // A folder opens; a file is the choice.
      if (machine_.Files().FolderExists(chosen)) {
        view.Set("Path", chosen);
        Show(view);
      } else {
        view.Set("FileName", chosen);
      }
      break;
    default: break;
  }
}

}  // namespace qv::ui
