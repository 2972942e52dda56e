/*
 * Wraps shell services reached through COM: shortcut files through IShellLinkA and IPersistFile,
 * the application id stored in a shortcut's property store, the folder browser, the verbs of a
 * file's context menu, and change notifications. Each public call sets up COM, or OLE for the
 * browser and verbs, on its thread for its own duration through ComScope. Interfaces live in Com
 * wrappers that release them on exit. HRESULTs become ErrorCodes through ErrorOf. Text crosses as
 * ANSI strings and is converted to wide strings where an interface needs it.
 */
#include "platform/win32/win32_shell.h"

#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "common/text.h"
#include "common/win_path.h"
#include "platform/win32/win32_arguments.h"
#include "platform/win32/win32_wide_text.h"

namespace qv::platform::win32 {
namespace {

// PKEY_AppUserModel_ID.
const PROPERTYKEY kAppUserModelId = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};
// Menu item ids handed to the context menu run from kFirstVerb to kLastVerb; an id minus
// kFirstVerb is the command offset the menu expects back.
constexpr UINT kFirstVerb = 1;
constexpr UINT kLastVerb = 0x7FFF;
// Characters read back for a shortcut's description.
constexpr int kInfoTipSize = 1024;
// Size of the one buffer reused for every text read from a shortcut.
constexpr int kArgumentsRoom = 32768;

// One COM interface pointer, released when it goes.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() { Reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  // Releases any held pointer first, so handing Out() to a creating call never leaks the old
  // object.
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// COM (or OLE, which the folder browser and the clipboard verbs need) on the calling
// thread for the length of one call, unless it runs already.
class ComScope {
 public:
  // A call that fails, for example on a thread already set up in another mode, leaves started_
  // false. A successful one, including an already running apartment, is balanced in the
  // destructor.
  explicit ComScope(bool ole) : ole_(ole) {
    HRESULT hr = ole ? OleInitialize(nullptr) : CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    started_ = SUCCEEDED(hr);
  }
  ~ComScope() {
    if (!started_) return;
    if (ole_) OleUninitialize();
    else CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool ole_;
  bool started_;
};

ErrorCode ErrorOf(HRESULT hr) {
  if (SUCCEEDED(hr)) return kSuccess;
  // Errors of the system and of structured storage carry the system's error number.
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32 || HRESULT_FACILITY(hr) == FACILITY_STORAGE) return HRESULT_CODE(hr);
  if (hr == E_OUTOFMEMORY) return kErrorNotEnoughMemory;
  if (hr == E_INVALIDARG) return kErrorInvalidParameter;
  if (hr == E_NOTIMPL) return kErrorNotSupported;
  if (hr == E_ACCESSDENIED) return kErrorAccessDenied;
  // Any other failure code is reported as kErrorInvalidFunction.
  return kErrorInvalidFunction;
}

// What a path holds before a shell object reads it: the shortcut errors of the platform.
ErrorCode ShortcutFileError(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return kErrorFileNotFound;
  // A folder in place of a shortcut file counts as access denied.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kErrorAccessDenied;
  return kSuccess;
}

HRESULT MakeLink(Com<IShellLinkA>& link) {
  return CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.Out());
}

// A shortcut file loaded into a shell link (COM running on the thread), with the file
// interface that saves it again. A file the link cannot read is kErrorBadFormat.
ErrorCode OpenLink(const std::string& path, DWORD mode, Com<IShellLinkA>& link, Com<IPersistFile>& file) {
  // The path is checked before any COM object is made, so a missing file gives kErrorFileNotFound
  // and not a shell error.
  if (ErrorCode e = ShortcutFileError(path); e != kSuccess) return e;
  HRESULT hr = MakeLink(link);
  if (FAILED(hr)) return ErrorOf(hr);
  if (FAILED(hr = link->QueryInterface(IID_IPersistFile, file.Out()))) return ErrorOf(hr);
  // Whatever the reason the load failed, it is reported as kErrorBadFormat.
  if (FAILED(file->Load(WideOf(path).c_str(), mode))) return kErrorBadFormat;
  return kSuccess;
}

// Returns empty when there is no property store, no id, or a value that is not a wide string.
std::string ReadAppId(IShellLinkA* link) {
  Com<IPropertyStore> store;
  if (FAILED(link->QueryInterface(IID_IPropertyStore, store.Out()))) return {};
  PROPVARIANT value;
  PropVariantInit(&value);
  std::string id;
  if (SUCCEEDED(store->GetValue(kAppUserModelId, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
    id = AnsiOf(value.pwszVal);
  PropVariantClear(&value);
  return id;
}

// Writes the id into the link's property store and makes sure it is kept: a store that
// takes values without keeping them (as some shells' do) does not count as success.
ErrorCode WriteAppId(IShellLinkA* link, const std::string& id) {
  Com<IPropertyStore> store;
  if (FAILED(link->QueryInterface(IID_IPropertyStore, store.Out()))) return kErrorNotSupported;
  PROPVARIANT value;
  PropVariantInit(&value);
  // An empty id leaves the value VT_EMPTY, which clears the property.
  if (!id.empty()) {
    std::wstring wide = WideOf(id);
    value.vt = VT_LPWSTR;
    // The string is taken from CoTaskMemAlloc because PropVariantClear frees it with
    // CoTaskMemFree.
    value.pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
    if (!value.pwszVal) return kErrorNotEnoughMemory;
    // The copy includes the terminating zero.
    std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, value.pwszVal);
  }
  HRESULT hr = store->SetValue(kAppUserModelId, value);
  PropVariantClear(&value);
  if (FAILED(hr)) return ErrorOf(hr);
  if (FAILED(hr = store->Commit())) return ErrorOf(hr);
  PROPVARIANT back;
  PropVariantInit(&back);
  hr = store->GetValue(kAppUserModelId, &back);
  // An empty id counts as kept if the property reads back empty or as an empty string; any other
  // id must read back exactly.
  bool kept = SUCCEEDED(hr) && (id.empty() ? back.vt == VT_EMPTY || (back.vt == VT_LPWSTR && !*back.pwszVal)
                                           : back.vt == VT_LPWSTR && AnsiOf(back.pwszVal) == id);
  PropVariantClear(&back);
  return kept ? kSuccess : kErrorNotSupported;
}

// The verbs of a file's context menu, kept open so that one of them can be carried out.
class ContextMenu {
 public:
  struct Entry {
    ShellVerb verb;
    UINT id;
  };

  ~ContextMenu() {
    if (popup_) DestroyMenu(popup_);
  }

  // Resolves the path from the desktop: the folder first, then the file within that folder, then
  // the file's menu handler, which fills a popup menu. Every step that fails returns its error,
  // and the destructor still frees the popup.
  ErrorCode Open(const std::string& path) {
    // For a menu, a folder path is reported as file not found.
    if (ErrorCode e = ShortcutFileError(path); e != kSuccess) return e == kErrorAccessDenied ? kErrorFileNotFound : e;
    Com<IShellFolder> desktop;
    HRESULT hr = SHGetDesktopFolder(reinterpret_cast<IShellFolder**>(desktop.Out()));
    if (FAILED(hr)) return ErrorOf(hr);
    // The folder, then the file in it (the calls every shell has).
    std::wstring folderName = WideOf(winpath::ExtractFilePath(path));
    LPITEMIDLIST folderItems = nullptr;
    hr = desktop->ParseDisplayName(nullptr, nullptr, folderName.data(), nullptr, &folderItems, nullptr);
    if (FAILED(hr)) return ErrorOf(hr);
    Com<IShellFolder> folder;
    hr = desktop->BindToObject(folderItems, nullptr, IID_IShellFolder, folder.Out());
    // The folder's id list is no longer needed once it is bound, and it is freed whether or not
    // binding worked.
    CoTaskMemFree(folderItems);
    if (FAILED(hr)) return ErrorOf(hr);
    std::wstring fileName = WideOf(winpath::ExtractFileName(path));
    LPITEMIDLIST item = nullptr;
    hr = folder->ParseDisplayName(nullptr, nullptr, fileName.data(), nullptr, &item, nullptr);
    if (FAILED(hr)) return ErrorOf(hr);
    LPCITEMIDLIST items[] = {item};
    hr = folder->GetUIObjectOf(nullptr, 1, items, IID_IContextMenu, nullptr, menu_.Out());
    CoTaskMemFree(item);
    if (FAILED(hr)) return ErrorOf(hr);
    popup_ = CreatePopupMenu();
    if (!popup_) return GetLastError();
    // The handler adds its items using ids from kFirstVerb to kLastVerb.
    hr = menu_->QueryContextMenu(popup_, 0, kFirstVerb, kLastVerb, CMF_NORMAL);
    if (FAILED(hr)) return ErrorOf(hr);
    int count = GetMenuItemCount(popup_);
    for (int i = 0; i < count; ++i) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
      if (!GetMenuItemInfoA(popup_, UINT(i), TRUE, &info)) continue;
      // Separators, submenus and items with ids outside the given range are not verbs of this
      // handler.
      if ((info.fType & MFT_SEPARATOR) || info.hSubMenu || info.wID < kFirstVerb || info.wID > kLastVerb) continue;
      char name[512] = "";
      GetMenuStringA(popup_, UINT(i), name, sizeof name, MF_BYPOSITION);
      // Worked example: an item with id 5 has offset 4, which is what Canonical and Invoke pass
      // back to the handler.
      entries_.push_back({{name, Canonical(info.wID - kFirstVerb)}, info.wID});
    }
    return kSuccess;
  }

  const std::vector<Entry>& Entries() const { return entries_; }

  // Only valid after Open succeeded, because menu_ is set there; the verb is passed as an offset
  // rather than as a name.
  ErrorCode Invoke(UINT id) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = MAKEINTRESOURCEA(id - kFirstVerb);
    info.nShow = SW_SHOWNORMAL;
    return ErrorOf(menu_->InvokeCommand(&info));
  }

 private:
  std::string Canonical(UINT offset) {
    // Handlers answer the wide question more often than the ANSI one.
    wchar_t wide[256] = L"";
    // The wide verb is written into the same buffer through a cast, and 256 is its size in wide
    // characters.
    if (SUCCEEDED(menu_->GetCommandString(offset, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(wide), 256)) && *wide)
      return AnsiOf(wide);
    char ansi[256] = "";
    if (SUCCEEDED(menu_->GetCommandString(offset, GCS_VERBA, nullptr, ansi, sizeof ansi))) return ansi;
    return {};
  }

  Com<IContextMenu> menu_;
  HMENU popup_ = nullptr;
  std::vector<Entry> entries_;
};

// data points at the start folder string set in BrowseForFolder; on start-up the dialog selects
// it, and the TRUE means the value is a path rather than an id list.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  const auto* start = reinterpret_cast<const std::string*>(data);
  if (message == BFFM_INITIALIZED && !start->empty())
    SendMessageA(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(start->c_str()));
  return 0;
}

}  // namespace

ErrorCode Win32Shell::SaveShortcut(const std::string& path, const ShellLink& link) {
  // Every text field is checked, since each one reaches the shell as a zero-terminated string.
  for (const std::string* text : {&path, &link.target, &link.arguments, &link.workingFolder, &link.description,
                                  &link.iconFile, &link.appUserModelId})
    if (HasEmbeddedZero(*text)) return kErrorInvalidParameter;
  ComScope com(false);
  Com<IShellLinkA> shellLink;
  HRESULT hr = MakeLink(shellLink);
  if (FAILED(hr)) return ErrorOf(hr);
  if (FAILED(hr = shellLink->SetPath(link.target.c_str()))) return ErrorOf(hr);
  // The results of these setters are ignored; only SetPath can fail the save.
  shellLink->SetArguments(link.arguments.c_str());
  shellLink->SetWorkingDirectory(link.workingFolder.c_str());
  shellLink->SetDescription(link.description.c_str());
  shellLink->SetIconLocation(link.iconFile.c_str(), link.iconIndex);
  shellLink->SetShowCmd(link.showCommand);
  // Systems without the property store keep the shortcut without its id.
  if (!link.appUserModelId.empty()) WriteAppId(shellLink.Get(), link.appUserModelId);
  Com<IPersistFile> file;
  if (FAILED(hr = shellLink->QueryInterface(IID_IPersistFile, file.Out()))) return ErrorOf(hr);
  // TRUE makes the saved file the link's current file.
  return ErrorOf(file->Save(WideOf(path).c_str(), TRUE));
}

ErrorCode Win32Shell::LoadShortcut(const std::string& path, ShellLink& link) {
  if (HasEmbeddedZero(path)) return kErrorInvalidParameter;
  ComScope com(false);
  Com<IShellLinkA> shellLink;
  Com<IPersistFile> file;
  if (ErrorCode e = OpenLink(path, STGM_READ, shellLink, file); e != kSuccess) return e;
  // The caller's link is cleared only once the shortcut has loaded.
  link = {};
  std::string buffer(kArgumentsRoom, '\0');
  // Each read takes the text up to its first zero, gives empty on failure, and refills the buffer
  // with zeros so that no leftovers reach the next read.
  auto take = [&](HRESULT got) {
    std::string text = SUCCEEDED(got) ? buffer.c_str() : "";
    buffer.assign(buffer.size(), '\0');
    return text;
  };
  // The path as it was given, with its environment variables unexpanded.
  link.target = take(shellLink->GetPath(buffer.data(), MAX_PATH, nullptr, SLGP_RAWPATH));
  link.arguments = take(shellLink->GetArguments(buffer.data(), kArgumentsRoom));
  link.workingFolder = take(shellLink->GetWorkingDirectory(buffer.data(), MAX_PATH));
  link.description = take(shellLink->GetDescription(buffer.data(), kInfoTipSize));
  int index = 0;
  link.iconFile = take(shellLink->GetIconLocation(buffer.data(), MAX_PATH, &index));
  link.iconIndex = index;
  // If the show command cannot be read, kNormal is kept.
  int show = show_command::kNormal;
  if (SUCCEEDED(shellLink->GetShowCmd(&show))) link.showCommand = show;
  link.appUserModelId = ReadAppId(shellLink.Get());
  return kSuccess;
}

ErrorCode Win32Shell::SetShortcutAppId(const std::string& path, const std::string& appUserModelId) {
  if (HasEmbeddedZero(path) || HasEmbeddedZero(appUserModelId)) return kErrorInvalidParameter;
  ComScope com(false);
  Com<IShellLinkA> shellLink;
  Com<IPersistFile> file;
  // The file is opened for writing so that it can be saved again once the id has been changed.
  if (ErrorCode e = OpenLink(path, STGM_READWRITE, shellLink, file); e != kSuccess) return e;
  if (ErrorCode e = WriteAppId(shellLink.Get(), appUserModelId); e != kSuccess) return e;
  return ErrorOf(file->Save(WideOf(path).c_str(), TRUE));
}

std::optional<std::string> Win32Shell::BrowseForFolder(WindowHandle owner, const std::string& prompt,
                                                       const std::string& startFolder) {
  ComScope ole(true);
  char display[MAX_PATH] = "";
  BROWSEINFOA info{};
  info.hwndOwner = reinterpret_cast<HWND>(owner);
  info.pszDisplayName = display;
  info.lpszTitle = prompt.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&startFolder);
  // The caller's start folder stays alive for the whole dialog because the call blocks until the
  // dialog closes.
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  if (!chosen) return std::nullopt;
  char path[MAX_PATH] = "";
  BOOL isFolder = SHGetPathFromIDListA(chosen, path);
  CoTaskMemFree(chosen);
  // A choice with no file system path, such as a virtual folder, gives no result, the same as a
  // cancel.
  if (!isFolder || !*path) return std::nullopt;
  return std::string(path);
}

ErrorCode Win32Shell::ListVerbs(const std::string& path, std::vector<ShellVerb>& verbs) {
  verbs.clear();
  if (HasEmbeddedZero(path)) return kErrorInvalidParameter;
  ComScope ole(true);
  ContextMenu menu;
  if (ErrorCode e = menu.Open(path); e != kSuccess) return e;
  for (const auto& entry : menu.Entries()) verbs.push_back(entry.verb);
  return kSuccess;
}

ErrorCode Win32Shell::InvokeVerb(const std::string& path, const std::string& name) {
  if (HasEmbeddedZero(path)) return kErrorInvalidParameter;
  ComScope ole(true);
  ContextMenu menu;
  if (ErrorCode e = menu.Open(path); e != kSuccess) return e;
  for (const auto& entry : menu.Entries()) {
    const ShellVerb& v = entry.verb;
    // A verb matches on its exact menu text or, case-insensitively, on its canonical name; the
    // first match is run.
    if (v.name == name || (!v.canonical.empty() && text::EqualsNoCase(v.canonical, name))) return menu.Invoke(entry.id);
  }
  return kErrorNotFound;
}

void Win32Shell::NotifyChange(ShellChange change, const std::string& path) {
  LONG event = SHCNE_UPDATEDIR;
  switch (change) {
    case ShellChange::Associations:
      // An association change concerns no particular item, so the path is ignored.
      SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
      return;
    case ShellChange::ItemCreated: event = SHCNE_CREATE; break;
    case ShellChange::ItemDeleted: event = SHCNE_DELETE; break;
    case ShellChange::ItemUpdated: event = SHCNE_UPDATEITEM; break;
    case ShellChange::FolderCreated: event = SHCNE_MKDIR; break;
    case ShellChange::FolderDeleted: event = SHCNE_RMDIR; break;
    case ShellChange::FolderUpdated: event = SHCNE_UPDATEDIR; break;
  }
  // A path containing a zero character sends no notification at all.
  if (!HasEmbeddedZero(path)) SHChangeNotify(event, SHCNF_PATHA, path.c_str(), nullptr);
}

}  // namespace qv::platform::win32
