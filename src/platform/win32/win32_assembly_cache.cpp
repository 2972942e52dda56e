/*
 * Installs and removes .NET assemblies in the global assembly cache through the Fusion
 * IAssemblyCache interface. Each call builds a fresh CacheSession. The session loads mscoree.dll,
 * asks its LoadLibraryShim for the runtime's fusion.dll, and creates the cache object, storing the
 * code of the first step that fails. Its destructor releases the cache and frees both libraries in
 * reverse order, so nothing is kept between calls. A Reference turns the caller's narrow-text
 * reference into the wide FUSION_INSTALL_REFERENCE the cache takes, and keeps the wide strings
 * alive beside it.
 */
#include "platform/win32/win32_assembly_cache.h"

#include <windows.h>
#include <fusion.h>

#include "platform/win32/win32_proc_address.h"
#include "platform/win32/win32_system_library.h"

namespace qv::platform::win32 {
namespace {

// Converts in the ANSI code page with the usual two calls, one for the length and one to fill. An
// empty text returns at once, since a zero length makes the conversion call fail.
std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

// The reference in the cache's form; its texts live in `texts`.
struct Reference {
  // data holds pointers into this same object's strings, so it stays valid only while this object
  // lives where it was built.
  explicit Reference(const AssemblyReference& r)
      : scheme(Wide(r.scheme)), identifier(Wide(r.identifier)), description(Wide(r.description)) {
    data.cbSize = sizeof data;
    CLSIDFromString(scheme.data(), &data.guidScheme);
    data.szIdentifier = identifier.c_str();
    data.szNonCannonicalData = description.c_str();
  }
  std::wstring scheme, identifier, description;
  FUSION_INSTALL_REFERENCE data{};
};

// mscoree, fusion and the cache, released in the reverse order.
class CacheSession {
 public:
  // Each step runs only if the one before it succeeded. A failure stores its code and returns with
  // the later members still null, and the destructor skips those.
  CacheSession() {
    using ShimFn = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR, LPVOID, HMODULE*);
    using CreateFn = HRESULT(WINAPI*)(IAssemblyCache**, DWORD);
    mscoree_ = LoadSystemLibrary("mscoree.dll");
    auto shim = ProcAddress<ShimFn>(mscoree_, "LoadLibraryShim");
    if (!shim || FAILED(shim(L"fusion.dll", nullptr, nullptr, &fusion_)) || !fusion_) {
      error_ = kErrorModNotFound;
      return;
    }
    auto create = ProcAddress<CreateFn>(fusion_, "CreateAssemblyCache");
    if (!create) {
      error_ = kErrorProcNotFound;
      return;
    }
    HRESULT hr = create(&cache_, 0);
    if (FAILED(hr) || !cache_) error_ = ErrorCode(hr);
  }
  ~CacheSession() {
    if (cache_) cache_->Release();
    if (fusion_) FreeLibrary(fusion_);
    if (mscoree_) FreeLibrary(mscoree_);
  }
  CacheSession(const CacheSession&) = delete;
  CacheSession& operator=(const CacheSession&) = delete;

  ErrorCode Error() const { return error_; }
  IAssemblyCache* Cache() const { return cache_; }

 private:
  HMODULE mscoree_ = nullptr;
  HMODULE fusion_ = nullptr;
  IAssemblyCache* cache_ = nullptr;
  ErrorCode error_ = kSuccess;
};

}  // namespace

ErrorCode Win32AssemblyCache::Install(const std::string& file, const AssemblyReference& reference,
                                      bool forceRefresh) {
  CacheSession session;
  if (session.Error()) return session.Error();
  Reference ref(reference);
  // FORCE_REFRESH overwrites the cached files whatever their version. REFRESH replaces them only
  // when the file versions being installed are the same or later.
  HRESULT hr = session.Cache()->InstallAssembly(
      forceRefresh ? IASSEMBLYCACHE_INSTALL_FLAG_FORCE_REFRESH : IASSEMBLYCACHE_INSTALL_FLAG_REFRESH,
      Wide(file).c_str(), &ref.data);
  return SUCCEEDED(hr) ? kSuccess : ErrorCode(hr);
}

ErrorCode Win32AssemblyCache::Uninstall(const std::string& name, const AssemblyReference& reference) {
  CacheSession session;
  if (session.Error()) return session.Error();
  Reference ref(reference);
  ULONG disposition = 0;
  HRESULT hr = session.Cache()->UninstallAssembly(0, Wide(name).c_str(), &ref.data, &disposition);
  if (FAILED(hr)) return ErrorCode(hr);
  // A successful call can still report that nothing was removed. An assembly already gone, or a
  // reference the assembly does not hold, maps to its own error code; any other disposition counts
  // as success.
  switch (disposition) {
    case IASSEMBLYCACHE_UNINSTALL_DISPOSITION_ALREADY_UNINSTALLED: return kErrorFileNotFound;
    case IASSEMBLYCACHE_UNINSTALL_DISPOSITION_REFERENCE_NOT_FOUND: return kErrorNotFound;
    default: return kSuccess;
  }
}

}  // namespace qv::platform::win32
