// The Games Explorer library the engine carries and writes into the support folder as
// "gameux.dll": two calls that add a game to the system's Games Explorer and take it
// out again, for the engine, which talks to no COM interface of the Games Explorer
// itself. A system without a Games Explorer (before Vista, or where it was taken out)
// answers with the failure of creating its object, REGDB_E_CLASSNOTREG as a rule.
//
// The scope the engine passes: 2 adds the game for all users, 3 for the current user.
#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

// The Games Explorer's interfaces. Outside the anonymous namespace on purpose: there the
// compiler would see that nothing in this file implements them and bind the calls to the
// pure virtual functions instead of the system's object.
enum GameInstallScope { kNotInstalled = 1, kCurrentUser = 2, kAllUsers = 3 };

struct IGameExplorer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddGame(BSTR definitionBinary, BSTR installFolder, GameInstallScope scope,
                                            GUID* instance) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGame(GUID instance) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateGame(GUID instance) = 0;
  virtual HRESULT STDMETHODCALLTYPE VerifyAccess(BSTR definitionBinary, BOOL* hasAccess) = 0;
};

struct IGameExplorer2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InstallGame(LPCWSTR definitionBinary, LPCWSTR installFolder,
                                                GameInstallScope scope) = 0;
  virtual HRESULT STDMETHODCALLTYPE UninstallGame(LPCWSTR definitionBinary) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckAccess(LPCWSTR definitionBinary, BOOL* hasAccess) = 0;
};

namespace {

// The system's Games Explorer: one class, the interface of Vista (by the game's instance
// id) and that of Windows 7 (by the path of the game definition binary).
const CLSID kClsidGameExplorer = {0x9A5EA990, 0x3034, 0x4D6F, {0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC}};
const IID kIidGameExplorer = {0xE7B2FB72, 0xD728, 0x49B3, {0xA5, 0xF2, 0x18, 0xEB, 0xF5, 0xF1, 0x34, 0x9E}};
const IID kIidGameExplorer2 = {0x86874AA7, 0xA1ED, 0x450D, {0xA7, 0xEB, 0xB8, 0x9E, 0x20, 0xB2, 0xFF, 0xF3}};

// A path in the ANSI code page as UTF-16, in a fixed buffer: paths are short.
class Wide {
 public:
  explicit Wide(const char* text) {
    if (!text || !MultiByteToWideChar(CP_ACP, 0, text, -1, buffer_, MAX_PATH * 4)) buffer_[0] = 0;
  }
  const wchar_t* Get() const { return buffer_; }

 private:
  wchar_t buffer_[MAX_PATH * 4];
};

// COM on this thread for one call (the engine calls from a fresh worker thread).
class ComScope {
 public:
  ComScope() : started_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (started_) CoUninitialize();
  }

 private:
  bool started_;
};

template <typename T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The instance id under which the Vista Games Explorer keeps the game of a definition
// binary: its registry records, per user and for all users, name the binary.
bool FindInstance(const wchar_t* definition, GUID& instance) {
  const wchar_t* kGames = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\GameUX";
  const REGSAM kViews[] = {0, KEY_WOW64_64KEY};
  for (REGSAM view : kViews) {
    HKEY games;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGames, 0, KEY_READ | view, &games) != ERROR_SUCCESS) continue;
    bool found = false;
    wchar_t owner[256];
    for (DWORD i = 0; !found; ++i) {
      DWORD ownerLength = 256;
      if (RegEnumKeyExW(games, i, owner, &ownerLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      HKEY ownerKey;
      if (RegOpenKeyExW(games, owner, 0, KEY_READ | view, &ownerKey) != ERROR_SUCCESS) continue;
      wchar_t id[64];
      for (DWORD j = 0; !found; ++j) {
        DWORD idLength = 64;
        if (RegEnumKeyExW(ownerKey, j, id, &idLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        wchar_t path[MAX_PATH * 4];
        DWORD bytes = sizeof path - sizeof(wchar_t);
        DWORD type = 0;
        HKEY game;
        if (RegOpenKeyExW(ownerKey, id, 0, KEY_READ | view, &game) != ERROR_SUCCESS) continue;
        if (RegQueryValueExW(game, L"ConfigGDFBinaryPath", nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
          path[bytes / sizeof(wchar_t)] = 0;
          found = lstrcmpiW(path, definition) == 0 && SUCCEEDED(CLSIDFromString(id, &instance));
        }
        RegCloseKey(game);
      }
      RegCloseKey(ownerKey);
    }
    RegCloseKey(games);
    if (found) return true;
  }
  return false;
}

// The Games Explorer's object through one of its interfaces; the failure of creating it
// when the system has none.
template <typename Interface>
HRESULT CreateExplorer(const IID& iid, Interface*& explorer) {
  explorer = nullptr;
  return CoCreateInstance(kClsidGameExplorer, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&explorer));
}

}  // namespace

extern "C" {

DWORD WINAPI GameExplorerInstallA(const char* definitionBinary, const char* installFolder, int scope) {
  if (!definitionBinary || !installFolder || (scope != 2 && scope != 3)) return DWORD(E_INVALIDARG);
  const GameInstallScope installScope = scope == 2 ? kAllUsers : kCurrentUser;
  ComScope com;
  Wide definition(definitionBinary), folder(installFolder);
  IGameExplorer2* explorer2 = nullptr;
  if (SUCCEEDED(CreateExplorer(kIidGameExplorer2, explorer2))) {
    const HRESULT hr = explorer2->InstallGame(definition.Get(), folder.Get(), installScope);
    Release(explorer2);
    return DWORD(hr);
  }
  IGameExplorer* explorer = nullptr;
  HRESULT hr = CreateExplorer(kIidGameExplorer, explorer);
  if (FAILED(hr)) return DWORD(hr);
  BSTR definitionText = SysAllocString(definition.Get());
  BSTR folderText = SysAllocString(folder.Get());
  GUID instance = GUID_NULL;  // the Games Explorer gives the game its instance id
  hr = definitionText && folderText ? explorer->AddGame(definitionText, folderText, installScope, &instance)
                                    : E_OUTOFMEMORY;
  SysFreeString(definitionText);
  SysFreeString(folderText);
  Release(explorer);
  return DWORD(hr);
}

DWORD WINAPI GameExplorerUninstallA(const char* definitionBinary) {
  if (!definitionBinary) return DWORD(E_INVALIDARG);
  ComScope com;
  Wide definition(definitionBinary);
  IGameExplorer2* explorer2 = nullptr;
  if (SUCCEEDED(CreateExplorer(kIidGameExplorer2, explorer2))) {
    const HRESULT hr = explorer2->UninstallGame(definition.Get());
    Release(explorer2);
    return DWORD(hr);
  }
  IGameExplorer* explorer = nullptr;
  HRESULT hr = CreateExplorer(kIidGameExplorer, explorer);
  if (FAILED(hr)) return DWORD(hr);
  GUID instance;
  hr = FindInstance(definition.Get(), instance) ? explorer->RemoveGame(instance) : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  Release(explorer);
  return DWORD(hr);
}

}  // extern "C"
