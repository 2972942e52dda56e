/*
 * Implements Win32System's queries of the running system: its version, folders, account and token
 * facts, ANSI code-page conversion, locale-formatted times, resources, memory, display and
 * environment. Functions that older systems lack are looked up at run time, and each such lookup
 * has a fallback or an empty result. Calls whose answer may not fit follow one pattern: try a
 * buffer, grow it to the size the system reports, and give up after a few attempts. Failure shows
 * as an empty string, false, zero or -1; only CreateTempFile returns an error code.
 */
#include "platform/win32/win32_system.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "common/win_path.h"
#include "platform/win32/win32_proc_address.h"
#include "platform/win32/win32_system_library.h"
#include "platform/win32/win32_virtual_machine.h"
#include "platform/win32/win32_wide_text.h"
#include "zel/win32_code_page.h"

namespace qv::platform::win32 {
namespace {

// Longest module path the system hands out (the \\?\ form of a long path).
constexpr DWORD kLongestPath = 32768;

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
using CheckTokenMembershipFn = BOOL(WINAPI*)(HANDLE, PSID, PBOOL);
using SHGetFolderPathAFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
using SHGetSpecialFolderPathAFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
using IsThemeActiveFn = BOOL(WINAPI*)();
using GetSystemWow64DirectoryAFn = UINT(WINAPI*)(LPSTR, UINT);
using GetFileVersionInfoSizeAFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using GetFileVersionInfoAFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using VerQueryValueAFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
using VerLanguageNameAFn = DWORD(WINAPI*)(DWORD, LPSTR, DWORD);
using GlobalMemoryStatusExFn = BOOL(WINAPI*)(MEMORYSTATUSEX*);
using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);

constexpr DWORD kFolderPathCurrent = 0;  // SHGFP_TYPE_CURRENT
constexpr int kHighestCsidl = 0xFF;      // above are the CSIDL_FLAG_ bits
// The token's group list is read into this much room first (more when it needs more).
constexpr DWORD kTokenGroupsRoom = 102400;
constexpr auto kTokenElevation = TOKEN_INFORMATION_CLASS(20);
// Room for an expanded text; more when the expansion needs more.
constexpr DWORD kExpansionRoom = 266240;
constexpr DWORD kUserNameRoom = 261;
constexpr DWORD kComputerNameRoom = 16;
constexpr UINT kWow64FolderRoom = 261;

// The high bit of GetVersion's answer is set on the Windows 9x family, the same test
// RunsAsAdministrator makes.
bool NineFamily() { return GetVersion() & 0x80000000u; }

// A folder from a Get...Directory call: empty when it fails or does not fit.
template <typename Call>
std::string FolderFrom(Call call, UINT room = MAX_PATH + 1) {
  std::string buffer(room, '\0');
  // These calls return the length without the zero when the text fits, and the size needed when it
  // does not. So n ≥ room means the buffer was too small. With room 261, an answer of 10 keeps the
  // first 10 characters.
  UINT n = call(buffer.data(), room);
  if (n == 0 || n >= room) return {};
  buffer.resize(n);
  return winpath::ExcludeTrailingBackslash(buffer);
}

// Token information in an aligned buffer that grows when the system asks for more.
class TokenInformation {
 public:
  bool Read(HANDLE token, TOKEN_INFORMATION_CLASS kind, DWORD room) {
    // room is rounded up to whole 8-byte words so the buffer stays aligned for the structures read
    // from it. For example, 102400 bytes becomes 12800 words.
    words_.assign((room + 7) / 8, 0);
    for (int attempt = 0; attempt < 3; ++attempt) {
      DWORD needed = 0;
      if (GetTokenInformation(token, kind, words_.data(), DWORD(words_.size() * 8), &needed)) return true;
      // The code only retries when the system asks for more than the buffer already holds, so a
      // size that would not grow the buffer ends the attempts. There are at most three tries.
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= words_.size() * 8) return false;
      words_.assign((needed + 7) / 8, 0);
    }
    return false;
  }
  template <typename T>
  const T* As() const {
    // The pointer points into words_, so it is valid only until the next Read or until the object
    // is gone.
    return reinterpret_cast<const T*>(words_.data());
  }

 private:
  std::vector<uint64_t> words_;
};

// The token of the thread when it impersonates someone, else the process's.
HANDLE QueryToken() {
  HANDLE token = nullptr;
  // Access is checked against the process (the TRUE argument), not the impersonated user. The
  // caller owns and closes the handle that is returned.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return token;
  // ERROR_NO_TOKEN means the thread is not impersonating; any other error gives null.
  if (GetLastError() != ERROR_NO_TOKEN) return nullptr;
  return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ? token : nullptr;
}

HMODULE VersionLibrary() {
  // Loaded once, on first use, and kept for the life of the process.
  static HMODULE version = LoadSystemLibrary("version.dll");
  return version;
}

std::string WideToAnsi(const wchar_t* text) {
  // With a length of -1, n includes the terminating zero, which is cut off after conversion. An n
  // of 1 or less means an empty or unconvertible text.
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(size_t(n) - 1);
  return out;
}

// RtlGetVersion (in ntdll since Windows 2000) is not subject to the version the
// manifest makes GetVersionExA report.
bool TrueVersion(OsVersion& v) {
  auto rtlGetVersion = LoadedProcAddress<RtlGetVersionFn>("ntdll.dll", "RtlGetVersion");
  if (!rtlGetVersion) return false;
  OSVERSIONINFOEXW info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  // A nonzero status counts as failure and sends Version to ReportedVersion.
  if (rtlGetVersion(&info) != 0) return false;
  v.major = info.dwMajorVersion;
  v.minor = info.dwMinorVersion;
  v.build = info.dwBuildNumber;
  v.platformId = info.dwPlatformId;
  v.servicePackText = WideToAnsi(info.szCSDVersion);
  v.servicePackMajor = info.wServicePackMajor;
  v.servicePackMinor = info.wServicePackMinor;
  v.suiteMask = info.wSuiteMask;
  v.productType = info.wProductType;
  return true;
}

// Systems without RtlGetVersion (Windows 9x, NT 4); the extended record needs NT 4 SP6.
OsVersion ReportedVersion() {
  OsVersion v;
  OSVERSIONINFOEXA ex;
  std::memset(&ex, 0, sizeof ex);
  ex.dwOSVersionInfoSize = sizeof ex;
  // The extended record is tried first. A system that rejects its size gets a second call with the
  // plain record, and then the service-pack numbers, suite mask and product type keep their
  // defaults.
  bool extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex));
  if (!extended) {
    std::memset(&ex, 0, sizeof ex);
    ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) return v;
  }
  v.major = ex.dwMajorVersion;
  v.minor = ex.dwMinorVersion;
  v.build = ex.dwBuildNumber;  // on Windows 9x the high word repeats the version
  v.platformId = ex.dwPlatformId;
  // The array may lack a zero, so its length is bounded by the array size.
  v.servicePackText.assign(ex.szCSDVersion, strnlen(ex.szCSDVersion, sizeof ex.szCSDVersion));
  if (extended) {
    v.servicePackMajor = ex.wServicePackMajor;
    v.servicePackMinor = ex.wServicePackMinor;
    v.suiteMask = ex.wSuiteMask;
    v.productType = ex.wProductType;
  }
  return v;
}

// The Administrators group among the enabled groups of the process token, for systems
// without CheckTokenMembership (where no token is filtered).
bool ProcessTokenHasEnabledGroup(PSID group) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  // This first call only reports the needed size. A size of 0 then skips the read and gives false.
  GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  std::string buffer(size, '\0');
  bool found = false;
  if (size > 0 && GetTokenInformation(token, TokenGroups, buffer.data(), size, &size)) {
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount && !found; ++i) {
      const SID_AND_ATTRIBUTES& g = groups->Groups[i];
      // A group counts only if it is enabled and not marked deny-only.
      found = (g.Attributes & SE_GROUP_ENABLED) && !(g.Attributes & SE_GROUP_USE_FOR_DENY_ONLY) && EqualSid(g.Sid, group);
    }
  }
  CloseHandle(token);
  return found;
}

// Now in a format of the user's locale. The size is asked for only when the first
// buffer is too small; the text may grow between the calls (9:59:59 to 10:00:00).
template <typename Call>
std::string FormattedNow(Call call) {
  // The first try uses 96 characters. n includes the zero, so a 9-character time returns 10 and is
  // resized to 9.
  std::string out(96, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    int n = call(out.data(), int(out.size()));
    if (n > 0) {
      out.resize(size_t(n) - 1);
      return out;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    int needed = call(nullptr, 0);
    if (needed <= 0) return {};
    // Sixteen extra characters absorb the text growing before the next call.
    out.assign(size_t(needed) + 16, '\0');
  }
  return {};
}

}  // namespace

OsVersion Win32System::Version() {
  OsVersion v;
  // GetVersionExA is used only when RtlGetVersion is missing or fails.
  if (TrueVersion(v)) return v;
  return ReportedVersion();
}

std::string Win32System::TempFolder() {
  std::string buffer(MAX_PATH + 1, '\0');
  // The answer is the length when the text fits, else the size needed with the zero.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD n = GetTempPathA(DWORD(buffer.size()), buffer.data());
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return winpath::IncludeTrailingBackslash(buffer);
    }
    buffer.assign(size_t(n) + 1, '\0');
  }
  return {};
}

std::string Win32System::ExecutablePath() {
  // A path that fills the buffer may have been cut short: try again with more room.
  for (DWORD size = MAX_PATH + 1; size <= kLongestPath * 2; size *= 2) {
    std::string buffer(size, '\0');
    DWORD n = GetModuleFileNameA(nullptr, buffer.data(), size);
    if (n == 0) return {};
    if (n < size) {
      buffer.resize(n);
      return buffer;
    }
  }
  return {};
}

std::string Win32System::ImageHeaders() {
  // The main executable's image starts at its module handle, so its headers are read straight from
  // memory.
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
  if (!base) return {};
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0) return {};
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return {};
  // SizeOfHeaders covers the DOS header, the PE headers and the section table; the
  // loader maps at least that much, and never more than the image.
  DWORD size = nt->OptionalHeader.SizeOfHeaders;
  // This is the end of the section table. For example, e_lfanew 0x80, plus 24 bytes of signature
  // and file header, plus a 224-byte optional header, plus 4 sections of 40 bytes, gives 536.
  // SizeOfHeaders must be at least that.
  DWORD sectionTableEnd = DWORD(dos->e_lfanew) + DWORD(offsetof(IMAGE_NT_HEADERS, OptionalHeader)) +
                          nt->FileHeader.SizeOfOptionalHeader +
                          DWORD(nt->FileHeader.NumberOfSections) * DWORD(sizeof(IMAGE_SECTION_HEADER));
  if (size < sectionTableEnd || size > nt->OptionalHeader.SizeOfImage) return {};
  return std::string(reinterpret_cast<const char*>(base), size);
}

std::string Win32System::CommandLine() {
  const char* line = GetCommandLineA();
  return line ? std::string(line) : std::string();
}

// GetTickCount is 32-bit, so this value wraps after about 49.7 days despite the 64-bit return
// type.
uint64_t Win32System::TickCount() { return GetTickCount(); }

std::optional<std::string> Win32System::DataResource(const std::string& name) {
  // The resource is looked up by name among the executable's own resources.
  HRSRC found = FindResourceA(nullptr, name.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return std::nullopt;
  // The bytes are copied out of the image, so the string does not depend on the resource staying
  // loaded.
  return std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, found));
}

uint32_t Win32System::AnsiCodePage() { return GetACP(); }

std::u16string Win32System::AnsiToUtf16(std::string_view text) {
  // Empty text, or text too long for MultiByteToWideChar's int length, gives an empty result
  // without calling the system.
  if (text.empty() || text.size() > size_t(INT_MAX)) return {};
  int length = int(text.size());
  // The first call only measures; the second converts into a buffer of exactly that size.
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(size_t(n), u'\0');
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");
  n = MultiByteToWideChar(CP_ACP, 0, text.data(), length, reinterpret_cast<wchar_t*>(out.data()), n);
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

// Without best-fit mappings: a character the code page lacks becomes "?" rather than a
// look-alike (a full-width backslash is no path separator). Windows 95 and 98 know no
// flags here, so their conversion runs without.
std::string Win32System::Utf16ToAnsi(std::u16string_view text) {
  // Capping the input at half of INT_MAX keeps a double-byte result, at most two bytes per unit,
  // within int.
  if (text.empty() || text.size() > size_t(INT_MAX) / 2) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = int(text.size());
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  int n = WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, nullptr, nullptr);
  // If the flag is refused, measuring is retried with no flags. The conversion below uses
  // whichever flags measured, so both calls agree.
  if (n <= 0) {
    flags = 0;
    n = WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, nullptr, nullptr);
  }
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  n = WideCharToMultiByte(CP_ACP, flags, wide, length, out.data(), n, nullptr, nullptr);
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

void Win32System::AnsiCaseTables(unsigned char upper[256], unsigned char lower[256]) {
  zel::SystemCaseTables(upper, lower);
}

void Win32System::AnsiLeadBytes(bool lead[256]) { zel::SystemLeadBytes(lead); }

uint16_t Win32System::UserDefaultLanguage() { return GetUserDefaultLangID(); }

bool Win32System::Is64BitWindows() {
#ifdef _WIN64
  // A 64-bit build can only run on 64-bit Windows. A 32-bit build instead asks whether it runs
  // under WOW64.
  return true;
#else
  return RunsUnderWow64();
#endif
}

bool Win32System::RunsAsAdministrator() {
  // Windows 9x: no accounts, everyone may change the machine.
  if (GetVersion() & 0x80000000u) return true;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // This is the built-in Administrators alias: the NT authority with the built-in domain and the
  // admins alias as its two sub-authorities.
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators))
    return false;
  bool member = false;
  if (auto check = LoadedProcAddress<CheckTokenMembershipFn>("advapi32.dll", "CheckTokenMembership")) {
    // The effective token: in a filtered token the group is for deny checks only.
    BOOL isMember = FALSE;
    // A null token makes the call check the calling thread's effective token.
    member = check(nullptr, administrators, &isMember) && isMember;
  } else {
    member = ProcessTokenHasEnabledGroup(administrators);
  }
  // The SID is freed on both paths before the answer is returned.
  FreeSid(administrators);
  return member;
}

std::string Win32System::ShellFolder(int csidl) {
  // Only plain folder ids from 0 to 0xFF are accepted; negative or flagged values give an empty
  // result.
  if (csidl < 0 || csidl > kHighestCsidl) return {};
  static HMODULE shell32 = LoadSystemLibrary("shell32.dll");
  char buffer[MAX_PATH + 1] = {};
  auto folderPath = ProcAddress<SHGetFolderPathAFn>(shell32, "SHGetFolderPathA");
  if (!folderPath) {
    // Before Windows 2000 the function comes with shfolder.dll.
    static HMODULE shfolder = LoadSystemLibrary("shfolder.dll");
    folderPath = ProcAddress<SHGetFolderPathAFn>(shfolder, "SHGetFolderPathA");
  }
  bool ok = false;
  if (folderPath) {
    ok = SUCCEEDED(folderPath(nullptr, csidl, nullptr, kFolderPathCurrent, buffer));
  } else if (auto specialPath = ProcAddress<SHGetSpecialFolderPathAFn>(shell32, "SHGetSpecialFolderPathA")) {
    ok = specialPath(nullptr, buffer, csidl, FALSE);
  }
  // A zero is forced at the end, so even a completely filled buffer ends the string.
  buffer[MAX_PATH] = '\0';
  if (!ok || !buffer[0]) return {};
  return winpath::ExcludeTrailingBackslash(buffer);
}

std::string Win32System::CurrentDateText() {
  return FormattedNow([](char* out, int size) {
    return GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, out, size);
  });
}

std::string Win32System::CurrentTimeText() {
  return FormattedNow([](char* out, int size) { return GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, out, size); });
}

void Win32System::Sleep(uint32_t ms) { ::Sleep(ms); }

std::string Win32System::FileTimeText(uint64_t fileTime) {
  // The 64-bit value is split into its low and high DWORD halves. It is then converted to local
  // time before formatting.
  FILETIME utc{DWORD(fileTime), DWORD(fileTime >> 32)}, local;
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return {};
  const std::string date = FormattedNow(
      [&](char* out, int size) { return GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, out, size); });
  const std::string time =
      FormattedNow([&](char* out, int size) { return GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, out, size); });
  // If one part fails to format, that part is empty but the space between them remains.
  return date + " " + time;
}

bool Win32System::DesktopCompositionEnabled() { return DesktopCompositionOn(); }

bool Win32System::VisualThemesActive() {
  // Looked up in the uxtheme library. Where the function is not found, the answer is false.
  auto active = ProcAddress<IsThemeActiveFn>(UxThemeLibrary(), "IsThemeActive");
  return active && active();
}

}  // namespace qv::platform::win32

namespace qv::platform::win32 {

bool Win32System::HasBuiltinGroup(uint32_t rid) {
  // This uses the thread's token while it impersonates, and the process's token otherwise; rid
  // chooses the built-in alias looked for.
  HANDLE token = QueryToken();
  if (!token) return false;
  bool found = false;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID group = nullptr;
  TokenInformation groups;
  if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, rid, 0, 0, 0, 0, 0, 0, &group)) {
    if (groups.Read(token, TokenGroups, kTokenGroupsRoom)) {
      const TOKEN_GROUPS* list = groups.As<TOKEN_GROUPS>();
      // The attributes are not looked at: a group kept for deny checks counts too.
      for (DWORD i = 0; i < list->GroupCount && !found; ++i) found = EqualSid(list->Groups[i].Sid, group);
    }
    FreeSid(group);
  }
  CloseHandle(token);
  return found;
}

bool Win32System::Elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD elevated = 0, size = 0;
  // Any failure of the query, as on a system without this information class, gives false.
  bool ok = GetTokenInformation(token, kTokenElevation, &elevated, sizeof elevated, &size);
  CloseHandle(token);
  return ok && elevated != 0;
}

AccountName Win32System::CurrentAccount() {
  // The Windows 9x family has no tokens, so only GetUserNameA's name is returned, with an empty
  // domain.
  if (NineFamily()) {
    char name[kUserNameRoom] = {};
    DWORD size = kUserNameRoom;
    if (!GetUserNameA(name, &size)) return {};
    return {std::string(name, strnlen(name, kUserNameRoom)), {}};
  }
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  TokenInformation user;
  bool haveUser = user.Read(token, TokenUser, 256);
  CloseHandle(token);
  if (!haveUser) return {};
  PSID sid = user.As<TOKEN_USER>()->User.Sid;
  DWORD nameSize = 0, domainSize = 0;
  SID_NAME_USE use;
  // This first lookup only measures both names; a name size of 0 means the SID could not be
  // resolved.
  LookupAccountSidA(nullptr, sid, nullptr, &nameSize, nullptr, &domainSize, &use);
  if (nameSize == 0) return {};
  // The domain gets one extra character. Both strings are trimmed at their first zero afterwards,
  // because the sizes may count it.
  std::string name(nameSize, '\0'), domain(domainSize + 1, '\0');
  if (!LookupAccountSidA(nullptr, sid, name.data(), &nameSize, domain.data(), &domainSize, &use)) return {};
  name.resize(strnlen(name.c_str(), name.size()));
  domain.resize(strnlen(domain.c_str(), domain.size()));
  return {name, domain};
}

std::string Win32System::ComputerName() {
  char name[kComputerNameRoom] = {};
  DWORD size = kComputerNameRoom;
  if (!GetComputerNameA(name, &size)) return {};
  // On success, size is the length without the zero. The min keeps it within the array in any
  // case.
  return std::string(name, std::min<DWORD>(size, kComputerNameRoom - 1));
}

std::string Win32System::WindowsFolder() { return FolderFrom(GetWindowsDirectoryA); }

std::string Win32System::SystemFolder() { return FolderFrom(GetSystemDirectoryA); }

std::string Win32System::SystemWow64Folder() {
  auto get = LoadedProcAddress<GetSystemWow64DirectoryAFn>("kernel32.dll", "GetSystemWow64DirectoryA");
  // Missing on systems without WOW64 support. A failing call also gives an empty result through
  // FolderFrom.
  if (!get) return {};
  return FolderFrom(get, kWow64FolderRoom);
}

bool Win32System::ReadFileVersionInfo(const std::string& path, FileVersionInfo& info) {
  // info is reset first, so any failure leaves all fields at their defaults.
  info = FileVersionInfo{};
  auto size = ProcAddress<GetFileVersionInfoSizeAFn>(VersionLibrary(), "GetFileVersionInfoSizeA");
  auto read = ProcAddress<GetFileVersionInfoAFn>(VersionLibrary(), "GetFileVersionInfoA");
  auto query = ProcAddress<VerQueryValueAFn>(VersionLibrary(), "VerQueryValueA");
  if (!size || !read || !query) return false;
  DWORD unused = 0;
  DWORD bytes = size(path.c_str(), &unused);
  if (bytes == 0) return false;
  // The block is held in 8-byte words so the structures inside it are aligned.
  std::vector<uint64_t> block((bytes + 7) / 8);
  if (!read(path.c_str(), 0, bytes, block.data())) return false;
  void* value = nullptr;
  UINT length = 0;
  if (query(block.data(), "\\", &value, &length) && value && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // For example, dwFileVersionMS 0x00020001 and dwFileVersionLS 0x00030004 give version 2.1.3.4.
    info.major = HIWORD(fixed->dwFileVersionMS);
    info.minor = LOWORD(fixed->dwFileVersionMS);
    info.build = HIWORD(fixed->dwFileVersionLS);
    info.revision = LOWORD(fixed->dwFileVersionLS);
  }
  if (query(block.data(), "\\VarFileInfo\\Translation", &value, &length) && value && length >= 4) {
    DWORD entry;
    std::memcpy(&entry, value, sizeof entry);
    info.hasTranslation = true;
    // Only the first translation entry is used: its low word is the language and its high word the
    // code page.
    info.language = LOWORD(entry);
    info.codePage = HIWORD(entry);
  }
  // The result is true once the block is read, even if neither query found anything.
  return true;
}

bool Win32System::ReadStringResource(const std::string& modulePath, uint32_t id, std::string& text) {
  text.clear();
  // c_str would cut a path with an embedded zero short, so such a path is refused.
  if (modulePath.find('\0') != std::string::npos) return false;
  // Loaded as a data file, so none of the module's code runs and only its resources are reachable.
  HMODULE module = LoadLibraryExA(modulePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  // A length of 0 gives a pointer to the string in the image (not zero-terminated).
  const wchar_t* chars = nullptr;
  int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&chars), 0);
  if (length > 0 && chars) text = AnsiOf(std::wstring_view(chars, size_t(length)));
  FreeLibrary(module);
  // An empty string resource also counts as a failure.
  return !text.empty();
}

std::string Win32System::EnglishLanguageName(uint16_t language) {
  char name[128];
  int n = GetLocaleInfoA(MAKELCID(language, SORT_DEFAULT), LOCALE_SENGLANGUAGE, name, sizeof name);
  // n counts the zero, so an n of 1 or less means failure or an empty name.
  return n > 1 ? std::string(name, size_t(n - 1)) : std::string();
}

std::string Win32System::LanguageName(uint16_t language) {
  // kernel32 has it on the NT family, version.dll on 9x.
  auto name = LoadedProcAddress<VerLanguageNameAFn>("kernel32.dll", "VerLanguageNameA");
  if (!name) name = ProcAddress<VerLanguageNameAFn>(VersionLibrary(), "VerLanguageNameA");
  if (!name) return {};
  char buffer[256] = {};
  if (name(language, buffer, sizeof buffer) == 0) return {};
  // strnlen keeps the result inside the buffer even if the call left no zero.
  return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

uint32_t Win32System::DriveType(const std::string& root) { return GetDriveTypeA(root.c_str()); }

MemoryStatus Win32System::Memory() {
  MemoryStatus m;
  MEMORYSTATUS status;
  std::memset(&status, 0, sizeof status);
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  // The older call's total is clamped to 32 bits. The 64-bit total is added, and haveExtended set,
  // only when GlobalMemoryStatusEx exists and succeeds.
  m.totalPhysical = uint32_t(std::min<uint64_t>(status.dwTotalPhys, 0xFFFFFFFFu));
  auto extended = LoadedProcAddress<GlobalMemoryStatusExFn>("kernel32.dll", "GlobalMemoryStatusEx");
  MEMORYSTATUSEX ex;
  std::memset(&ex, 0, sizeof ex);
  ex.dwLength = sizeof ex;
  if (extended && extended(&ex)) {
    m.haveExtended = true;
    m.totalPhysicalExtended = ex.ullTotalPhys;
  }
  return m;
}

int Win32System::SystemMetric(int index) { return GetSystemMetrics(index); }

int Win32System::BitsPerPixel() {
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  // Without a display device context the answer is 0.
  if (!dc) return 0;
  int bits = GetDeviceCaps(dc, BITSPIXEL);
  DeleteDC(dc);
  return bits;
}

int Win32System::ScreenDpi() {
  HDC dc = GetDC(nullptr);
  // Without a screen device context the answer is -1.
  if (!dc) return -1;
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi;
}

int Win32System::NativeProcessorArchitecture() {
  auto get = LoadedProcAddress<GetNativeSystemInfoFn>("kernel32.dll", "GetNativeSystemInfo");
  // The answer is -1 when GetNativeSystemInfo is missing. Where it exists, it reports the
  // machine's own architecture rather than the WOW64 view.
  if (!get) return -1;
  SYSTEM_INFO info;
  std::memset(&info, 0, sizeof info);
  get(&info);
  return info.wProcessorArchitecture;
}

bool Win32System::VmwareBackdoorAnswers() { return win32::VmwareBackdoorAnswers(); }

bool Win32System::VirtualPcBackdoorAnswers() { return win32::VirtualPcBackdoorAnswers(); }

std::string Win32System::Expand(std::string_view text) {
  const std::string source(text);
  std::string buffer(kExpansionRoom, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The answer counts the zero. n ≤ size means the text fit, and strnlen then trims at the zero.
    // Otherwise the buffer grows to n + 1, for at most three tries.
    DWORD n = ExpandEnvironmentStringsA(source.c_str(), buffer.data(), DWORD(buffer.size()));
    if (n == 0) return {};
    if (n <= buffer.size()) {
      buffer.resize(strnlen(buffer.data(), n));
      return buffer;
    }
    buffer.assign(size_t(n) + 1, '\0');
  }
  return {};
}

std::vector<std::string> Win32System::Block() {
  std::vector<std::string> entries;
  char* block = GetEnvironmentStringsA();
  if (!block) return entries;
  // The block is a run of zero-terminated entries, ended by an empty one. Each entry is copied
  // before the block is freed.
  for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) entries.emplace_back(entry);
  FreeEnvironmentStringsA(block);
  return entries;
}

void Win32System::BroadcastEnvironmentChange() {
  // The system copies the text for other processes only for a synchronous send; a
  // window that does not answer within a second is left behind. The wide call, since
  // wine hands the ANSI broadcast's text on as if it were wide; Windows 9x has only the
  // ANSI one.
  DWORD_PTR result = 0;
  // Falls back to the ANSI send only when the wide call fails with ERROR_CALL_NOT_IMPLEMENTED. A
  // success, or any other failure such as a timeout, ends the call here.
  if (SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                          SMTO_ABORTIFHUNG | SMTO_NORMAL, 1000, &result) ||
      GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
    return;
  SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"),
                      SMTO_ABORTIFHUNG | SMTO_NORMAL, 1000, &result);
}

ErrorCode Win32System::CreateTempFile(const std::string& folder, const std::string& prefix, std::string& path) {
  char buffer[MAX_PATH + 1] = {};
  path.clear();
  // A unique value of 0 makes the system choose a unique name and create the empty file. On
  // failure the system's last error is returned and path stays empty.
  if (!GetTempFileNameA(folder.c_str(), prefix.c_str(), 0, buffer)) return GetLastError();
  path.assign(buffer, strnlen(buffer, MAX_PATH));
  return kSuccess;
}

}  // namespace qv::platform::win32
