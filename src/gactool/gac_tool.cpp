// The assembly cache tool that Remove Assemblies writes beside the setup and runs: with
// "/u" and an assembly's display name ("Name,Version=1.2.3.4") it removes that assembly
// from the global assembly cache through the framework's fusion library, as the
// framework's own cache utility does. Exit code 0 when the assembly is gone (or was not
// there), 1 when it could not be removed, 2 without the framework, 3 for a wrong call.
// Its messages come from its resource library (gacutlrc.dll) when that is beside it.
#include <windows.h>
#include <fusion.h>

#include <cstdio>
#include <string>

namespace {

enum Message { kUsage = 1, kNoFramework = 2, kRemoved = 3, kNotInCache = 4, kFailed = 5 };

// The text of a message: from the resource library beside the tool, else the built-in one.
std::string Text(Message id) {
  static HMODULE resources = [] {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    folder.resize(folder.find_last_of('\\') + 1);
    return LoadLibraryExA((folder + "gacutlrc.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }();
  char buffer[512] = {};
  if (resources && LoadStringA(resources, UINT(id), buffer, sizeof buffer) > 0) return buffer;
  switch (id) {
    case kUsage: return "Usage: /u assembly name[,Version=...]";
    case kNoFramework: return "The .NET Framework's assembly cache is not available.";
    case kRemoved: return "Removed from the assembly cache: ";
    case kNotInCache: return "Not in the assembly cache: ";
    case kFailed: return "Could not remove from the assembly cache: ";
  }
  return {};
}

std::wstring Wide(const char* s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  std::wstring w(size_t(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (lstrcmpiA(argv[1], "/u") != 0 && lstrcmpiA(argv[1], "-u") != 0)) {
    std::printf("%s\n", Text(kUsage).c_str());
    return 3;
  }
  using ShimFn = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR, LPVOID, HMODULE*);
  using CreateFn = HRESULT(WINAPI*)(IAssemblyCache**, DWORD);
  HMODULE mscoree = LoadLibraryA("mscoree.dll");
  auto shim = mscoree ? reinterpret_cast<ShimFn>(reinterpret_cast<void (*)()>(GetProcAddress(mscoree, "LoadLibraryShim")))
                      : nullptr;
  HMODULE fusion = nullptr;
  IAssemblyCache* cache = nullptr;
  CreateFn create = nullptr;
  if (shim && SUCCEEDED(shim(L"fusion.dll", nullptr, nullptr, &fusion)) && fusion)
    create = reinterpret_cast<CreateFn>(reinterpret_cast<void (*)()>(GetProcAddress(fusion, "CreateAssemblyCache")));
  if (!create || FAILED(create(&cache, 0)) || !cache) {
    std::printf("%s\n", Text(kNoFramework).c_str());
    return 2;
  }
  ULONG disposition = 0;
  const HRESULT hr = cache->UninstallAssembly(0, Wide(argv[2]).c_str(), nullptr, &disposition);
  cache->Release();
  if (FAILED(hr)) {
    std::printf("%s%s (0x%08lX)\n", Text(kFailed).c_str(), argv[2], static_cast<unsigned long>(hr));
    return 1;
  }
  const bool absent = disposition == IASSEMBLYCACHE_UNINSTALL_DISPOSITION_ALREADY_UNINSTALLED;
  std::printf("%s%s\n", Text(absent ? kNotInCache : kRemoved).c_str(), argv[2]);
  return 0;
}
