/*
 * Starts, lists and ends processes, and lists and closes top-level windows. The
 * CreateProcess-style starts check their strings with ValidStart, build a zero-terminated
 * environment block (ANSI for CreateProcessA, UTF-16 for the W calls) and wrap the new process in
 * Win32Process through Adopt, which owns the process handle from then on. Functions that older
 * systems lack are looked up at run time and reported as kErrorProcNotFound or a DesktopStart
 * code. StartAsDesktopUser runs a program with a stripped copy of the shell's token when the
 * engine itself runs elevated.
 */
#include "platform/win32/win32_processes.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <string>

#include "platform/win32/win32_arguments.h"
#include "platform/win32/win32_privileges.h"
#include "platform/win32/win32_proc_address.h"

namespace qv::platform::win32 {
namespace {

// The error of a failed call; one that failed without saying why (wine's logon start)
// still counts as failed.
ErrorCode LastError() {
  ErrorCode e = GetLastError();
  return e ? e : kErrorInvalidFunction;
}

// Owns one process handle and closes it in the destructor; the id is stored because it was known
// at creation.
class Win32Process final : public Process {
 public:
  Win32Process(HANDLE handle, DWORD id) : handle_(handle), id_(id) {}
  ~Win32Process() override { CloseHandle(handle_); }
  uint32_t Id() override { return id_; }
  // True only when the process ended within timeoutMs; a timeout or a failed wait both give false.
  bool Wait(uint32_t timeoutMs) override { return WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0; }
  uint32_t ExitCode() override {
    // Starting from kStillActive makes a failed query read as a process still running rather than
    // as exit code 0.
    DWORD code = kStillActive;
    GetExitCodeProcess(handle_, &code);
    return code;
  }
  ErrorCode Terminate(uint32_t exitCode) override {
    return TerminateProcess(handle_, exitCode) ? kSuccess : LastError();
  }

 private:
  HANDLE handle_;
  DWORD id_;
};

std::unique_ptr<Process> Adopt(PROCESS_INFORMATION& pi) {
  // The primary thread's handle is never used, so it is closed at once; only the process handle
  // passes to Win32Process.
  if (pi.hThread) CloseHandle(pi.hThread);
  return std::make_unique<Win32Process>(pi.hProcess, pi.dwProcessId);
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  // The first call measures the UTF-16 length and the second fills the string; the explicit size
  // means no terminator is counted, so "abc" gives n=3.
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

// "A=1\0B=2\0\0", in the code page of the calls that take it.
std::string AnsiBlock(const std::vector<std::string>& entries) {
  std::string block;
  // With no entries the result is a lone NUL, but callers pass null instead of a block whenever
  // the environment is empty.
  for (const auto& e : entries) block += e + '\0';
  return block + '\0';
}

std::wstring WideBlock(const std::vector<std::string>& entries) {
  std::wstring block;
  for (const auto& e : entries) block += Wide(e) + L'\0';
  return block + L'\0';
}

DWORD CreationFlags(const ProcessStart& start) { return start.newConsole ? CREATE_NEW_CONSOLE : 0; }

template <typename StartupInfo>
StartupInfo StartupOf(const ProcessStart& start) {
  StartupInfo si = {};
  si.cb = sizeof si;
  // A negative show leaves dwFlags 0 so the child picks its own window state; show 0 (SW_HIDE)
  // still sets STARTF_USESHOWWINDOW with wShowWindow 0.
  if (start.show >= 0) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = WORD(start.show);
  }
  return si;
}

bool ValidStart(const ProcessStart& start) {
  // An embedded zero would cut a string short at the system call; an empty environment entry would
  // end the block early, e.g. {"A=1","","B=2"} gives "A=1\0\0B=2\0\0", which stops after A=1.
  if (start.commandLine.empty() || HasEmbeddedZero(start.commandLine) || HasEmbeddedZero(start.folder)) return false;
  for (const auto& e : start.environment)
    if (e.empty() || HasEmbeddedZero(e)) return false;
  return true;
}

// The integrity level (the last sub-authority of the mandatory label) of a token; 0
// when it cannot be read (systems before Vista have none).
DWORD IntegrityOf(HANDLE token) {
  DWORD size = 0;
  // This first call has no buffer and only reports the size needed.
  GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  if (!size) return 0;
  std::string buffer(size, '\0');
  if (!GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) return 0;
  auto* label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data());
  PSID sid = label->Label.Sid;
  UCHAR count = *GetSidSubAuthorityCount(sid);
  // The level is the last sub-authority: the medium label S-1-16-8192 has one sub-authority, 8192,
  // which is 0x2000.
  return count ? *GetSidSubAuthority(sid, count - 1) : 0;
}

DWORD ProcessIntegrity(DWORD pid) {
  // PROCESS_QUERY_LIMITED_INFORMATION (Vista on) reaches processes of other users too.
  HANDLE process = OpenProcess(0x1000, FALSE, pid);
  if (!process) return 0;
  HANDLE token = nullptr;
  DWORD level = 0;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    level = IntegrityOf(token);
    CloseHandle(token);
  }
  CloseHandle(process);
  return level;
}

// Mandatory-label levels compared with the results of IntegrityOf; anything from kHighIntegrity
// up, such as system level 0x4000, counts as elevated.
constexpr DWORD kMediumIntegrity = 0x2000;
constexpr DWORD kHighIntegrity = 0x3000;

// What an ordinary user does not hold; taken off the shell's token copy.
constexpr const char* kStrippedPrivileges[] = {
    "SeCreateGlobalPrivilege",        "SeBackupPrivilege",           "SeCreatePagefilePrivilege",
    "SeCreateSymbolicLinkPrivilege",  "SeDebugPrivilege",            "SeImpersonatePrivilege",
    "SeIncreaseBasePriorityPrivilege", "SeIncreaseQuotaPrivilege",   "SeLoadDriverPrivilege",
    "SeManageVolumePrivilege",        "SeProfileSingleProcessPrivilege", "SeRemoteShutdownPrivilege",
    "SeRestorePrivilege",             "SeSecurityPrivilege",         "SeSystemEnvironmentPrivilege",
    "SeSystemProfilePrivilege",       "SeSystemtimePrivilege",       "SeTakeOwnershipPrivilege",
};

// Each privilege is removed in its own call, so one that is unknown or not held does not keep the
// others from going.
bool RemovePrivileges(HANDLE token) {
  for (const char* name : kStrippedPrivileges) {
    TOKEN_PRIVILEGES tp = {};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    // A name this system does not know is not in the token either.
    if (!LookupPrivilegeValueA(nullptr, name, &tp.Privileges[0].Luid)) continue;
    // A privilege the token does not hold gives ERROR_NOT_ALL_ASSIGNED, which is fine.
    if (!AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr)) return false;
  }
  return true;
}

class ComScope {
 public:
  // SUCCEEDED covers both S_OK and S_FALSE, each of which must be balanced by CoUninitialize; a
  // thread already in another apartment fails here and is left as it was.
  ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComScope() {
    if (ok_) CoUninitialize();
  }

 private:
  bool ok_;
};

// Keeps what follows the last backslash or slash: "C:\App\run.exe" gives "run.exe", and a bare
// name comes back whole.
std::string FileNameOf(const char* path) {
  std::string name(path);
  size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// True when both processes run under WOW64 or both run natively; false also when either query
// fails.
bool SameBitness(HANDLE process) {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = LoadedProcAddress<IsWow64ProcessFn>("kernel32.dll", "IsWow64Process");
  if (!isWow64) return true;  // a system without WOW64 runs one kind of process
  BOOL self = FALSE, other = FALSE;
  if (!isWow64(GetCurrentProcess(), &self) || !isWow64(process, &other)) return false;
  return self == other;
}

}  // namespace

std::unique_ptr<Process> Win32Processes::Start(const ProcessStart& start, ErrorCode& error) {
  if (!ValidStart(start)) {
    error = kErrorInvalidParameter;
    return nullptr;
  }
  std::string commandLine = start.commandLine;  // CreateProcessA may write to it
  std::string block = AnsiBlock(start.environment);
  STARTUPINFOA si = StartupOf<STARTUPINFOA>(start);
  PROCESS_INFORMATION pi = {};
  // An empty environment or folder becomes null, so the child inherits the engine's own; the null
  // application name makes the first token of commandLine name the program.
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, start.inheritHandles, CreationFlags(start),
                      start.environment.empty() ? nullptr : block.data(),
                      start.folder.empty() ? nullptr : start.folder.c_str(), &si, &pi)) {
    error = LastError();
    return nullptr;
  }
  error = kSuccess;
  return Adopt(pi);
}

std::unique_ptr<Process> Win32Processes::StartWithLogon(const ProcessStart& start, const LogonCredentials& account,
                                                        ErrorCode& error) {
  using CreateProcessWithLogonWFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID,
                                                  LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);
  // Looked up in the already loaded advapi32, so a system without this function gets
  // kErrorProcNotFound rather than an engine that cannot start.
  auto createWithLogon = LoadedProcAddress<CreateProcessWithLogonWFn>("advapi32.dll", "CreateProcessWithLogonW");
  if (!createWithLogon) {
    error = kErrorProcNotFound;
    return nullptr;
  }
  if (!ValidStart(start) || HasEmbeddedZero(account.user) || HasEmbeddedZero(account.password) ||
      HasEmbeddedZero(account.domain)) {
    error = kErrorInvalidParameter;
    return nullptr;
  }
  std::wstring user = Wide(account.user), password = Wide(account.password), domain = Wide(account.domain);
  std::wstring commandLine = Wide(start.commandLine), folder = Wide(start.folder);
  std::wstring block = WideBlock(start.environment);
  STARTUPINFOW si = StartupOf<STARTUPINFOW>(start);
  PROCESS_INFORMATION pi = {};
  DWORD flags = CreationFlags(start) | (start.environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT);
  // A user name in the form user@domain goes without a domain.
  const wchar_t* domainArg = domain.empty() && account.user.find('@') != std::string::npos ? nullptr : domain.c_str();
  // LOGON_WITH_PROFILE loads the account's user profile before the program runs; the W call may
  // write to commandLine, which is why it gets a local wide copy.
  BOOL ok = createWithLogon(user.c_str(), domainArg, password.c_str(), LOGON_WITH_PROFILE, nullptr,
                            commandLine.data(), flags, start.environment.empty() ? nullptr : block.data(),
                            folder.empty() ? nullptr : folder.c_str(), &si, &pi);
  // The wide copy of the password is wiped whether or not the call succeeded; the caller's
  // account.password is left as it is.
  SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
  if (!ok) {
    error = LastError();
    return nullptr;
  }
  error = kSuccess;
  return Adopt(pi);
}

DesktopStart Win32Processes::StartAsDesktopUser(const ProcessStart& start, std::unique_ptr<Process>& process,
                                                ErrorCode& error) {
  // process and error are reset first, so each early return leaves a null process and kSuccess
  // unless a path sets an error.
  process.reset();
  error = kSuccess;
  if (!ValidStart(start)) {
    error = kErrorInvalidParameter;
    return DesktopStart::kStartFailed;
  }
  // Applies only to an elevated engine under a shell at medium integrity.
  HANDLE ownToken = nullptr;
  DWORD ownLevel = 0;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &ownToken)) {
    ownLevel = IntegrityOf(ownToken);
    CloseHandle(ownToken);
  }
  // Below high integrity, or 0 where there are no labels, the engine is not elevated, so it
  // returns without starting anything.
  if (ownLevel < kHighIntegrity) return DesktopStart::kNotApplicable;
  // The desktop shell's window is found by its class; its owning process supplies the token to
  // copy.
  HWND shellWindow = FindWindowA("Progman", nullptr);
  DWORD shellPid = 0;
  if (!shellWindow || !GetWindowThreadProcessId(shellWindow, &shellPid) || !shellPid) return DesktopStart::kNotApplicable;
  // Only a shell at exactly medium level gives a token of the ordinary desktop user; an elevated
  // or low shell is not used.
  if (ProcessIntegrity(shellPid) != kMediumIntegrity) return DesktopStart::kNotApplicable;
  // SeDebugPrivilege lets OpenProcess below reach the shell process regardless of its security
  // descriptor.
  if (!EnablePrivilege("SeDebugPrivilege")) return DesktopStart::kNotApplicable;

  HANDLE shell = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, shellPid);
  if (!shell) {
    error = LastError();
    return DesktopStart::kShellNotOpened;
  }
  HANDLE shellToken = nullptr;
  if (!OpenProcessToken(shell, TOKEN_DUPLICATE, &shellToken)) {
    error = LastError();
    CloseHandle(shell);
    return DesktopStart::kTokenNotOpened;
  }
  HANDLE token = nullptr;
  // Starting a process needs a primary token, so the shell's token is duplicated as one; both the
  // shell handle and its token handle are closed on either outcome.
  BOOL duplicated = DuplicateTokenEx(shellToken, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &token);
  if (!duplicated) error = LastError();
  CloseHandle(shellToken);
  CloseHandle(shell);
  if (!duplicated) return DesktopStart::kTokenNotDuplicated;

  // From here the duplicate token is open, so every branch below sets result and falls through to
  // the CloseHandle at the end instead of returning.
  DesktopStart result = DesktopStart::kStarted;
  using CreateProcessWithTokenWFn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                                  LPSTARTUPINFOW, LPPROCESS_INFORMATION);
  auto createWithToken = LoadedProcAddress<CreateProcessWithTokenWFn>("advapi32.dll", "CreateProcessWithTokenW");
  // Checked before createWithToken, so kPrivilegeNotRemoved wins over kNoTokenStart; with
  // kNoTokenStart error stays kSuccess.
  if (!RemovePrivileges(token)) {
    error = LastError();
    result = DesktopStart::kPrivilegeNotRemoved;
  } else if (!createWithToken) {
    result = DesktopStart::kNoTokenStart;
  } else {
    std::wstring commandLine = Wide(start.commandLine), folder = Wide(start.folder);
    std::wstring block = WideBlock(start.environment);
    STARTUPINFOW si = StartupOf<STARTUPINFOW>(start);
    PROCESS_INFORMATION pi = {};
    DWORD flags = CreationFlags(start) | (start.environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT);
    // Logon flags 0 load no profile; the token already belongs to the logged-on desktop user.
    if (createWithToken(token, 0, nullptr, commandLine.data(), flags, start.environment.empty() ? nullptr : block.data(),
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
      process = Adopt(pi);
    } else {
      error = LastError();
      result = DesktopStart::kStartFailed;
    }
  }
  CloseHandle(token);
  return result;
}

ErrorCode Win32Processes::StartThroughShell(const ShellStart& start, std::unique_ptr<Process>& process) {
  process.reset();
  if (start.file.empty() || HasEmbeddedZero(start.file) || HasEmbeddedZero(start.verb) ||
      HasEmbeddedZero(start.parameters) || HasEmbeddedZero(start.folder))
    return kErrorInvalidParameter;
  // ShellExecuteEx may rely on COM for verbs and file associations, so the thread is initialised
  // for the length of this function.
  ComScope com;
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS returns the process handle, NO_UI suppresses error dialogs, and NOASYNC makes
  // the call finish before returning, as the COM scope ends with this function.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = start.verb.empty() ? nullptr : start.verb.c_str();
  info.lpFile = start.file.c_str();
  info.lpParameters = start.parameters.empty() ? nullptr : start.parameters.c_str();
  info.lpDirectory = start.folder.empty() ? nullptr : start.folder.c_str();
  info.nShow = start.show;
  if (!ShellExecuteExA(&info)) {
    ErrorCode error = LastError();
    return error ? error : kErrorFileNotFound;
  }
  // No handle comes back when the shell handled the file without starting a new process; process
  // then stays null while kSuccess is still returned.
  if (info.hProcess) {
    // Looked up: Windows 2000 lacks it.
    using GetProcessIdFn = DWORD(WINAPI*)(HANDLE);
    auto processId = LoadedProcAddress<GetProcessIdFn>("kernel32.dll", "GetProcessId");
    // The id is 0 when GetProcessId is missing.
    process = std::make_unique<Win32Process>(info.hProcess, processId ? processId(info.hProcess) : 0);
  }
  return kSuccess;
}

ErrorCode Win32Processes::List(std::vector<ProcessEntry>& entries) {
  entries.clear();
  // Looked up: NT 4 has no Toolhelp.
  using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
  using WalkFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);
  auto snapshot = LoadedProcAddress<SnapshotFn>("kernel32.dll", "CreateToolhelp32Snapshot");
  auto first = LoadedProcAddress<WalkFn>("kernel32.dll", "Process32First");
  auto next = LoadedProcAddress<WalkFn>("kernel32.dll", "Process32Next");
  if (!snapshot || !first || !next) return kErrorProcNotFound;
  // TH32CS_SNAPPROCESS with id 0 snapshots every process on the system.
  HANDLE list = snapshot(TH32CS_SNAPPROCESS, 0);
  if (list == INVALID_HANDLE_VALUE) return LastError();
  PROCESSENTRY32 entry = {};
  // dwSize must be set before the first walk call, or Process32First fails.
  entry.dwSize = sizeof entry;
  for (BOOL more = first(list, &entry); more; more = next(list, &entry))
    entries.push_back({FileNameOf(entry.szExeFile), entry.th32ProcessID});
  CloseHandle(list);
  return kSuccess;
}

ErrorCode Win32Processes::TerminateById(uint32_t id, uint32_t exitCode, uint32_t waitMs) {
  // The result is ignored: without the privilege, the opens below may still succeed for processes
  // of the same user.
  EnablePrivilege("SeDebugPrivilege");
  constexpr DWORD kRemoteThreadAccess = PROCESS_CREATE_THREAD | PROCESS_VM_OPERATION | PROCESS_VM_READ |
                                        PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION;
  // First asks for the rights CreateRemoteThread needs, then falls back to just enough to
  // terminate, wait and check bitness.
  HANDLE process = OpenProcess(kRemoteThreadAccess | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  if (!process) process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id);
  if (!process) return LastError();
  ErrorCode result = kSuccess;
  // kernel32 lies at the same address in every process of one bitness.
  auto exitProcess = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ExitProcess")));
  HANDLE thread = nullptr;
  // Running ExitProcess inside the target ends it through its own exit path with exitCode; with
  // differing bitness kernel32 lies elsewhere, so TerminateProcess is used instead.
  if (exitProcess && SameBitness(process))
    thread = CreateRemoteThread(process, nullptr, 0, exitProcess, reinterpret_cast<void*>(uintptr_t(exitCode)), 0,
                                nullptr);
  if (thread) {
    CloseHandle(thread);
  } else if (!TerminateProcess(process, exitCode)) {
    result = LastError();
  }
  // Waits up to waitMs for the process to end; a timeout is not reported, and the result stays
  // kSuccess.
  if (result == kSuccess) WaitForSingleObject(process, waitMs);
  CloseHandle(process);
  return result;
}

namespace {

// Called by EnumWindows once per top-level window and returns TRUE to continue; class names are at
// most 256 characters and captions are cut to 511.
BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
  auto& windows = *reinterpret_cast<std::vector<TopLevelWindow>*>(data);
  char className[256] = "";
  char caption[512] = "";
  GetClassNameA(window, className, sizeof className);
  // For another process's window GetWindowText reads the caption the system keeps.
  GetWindowTextA(window, caption, sizeof caption);
  // The HWND is stored cast to WindowHandle and turned back into an HWND by CloseTopLevelWindow.
  windows.push_back({reinterpret_cast<WindowHandle>(window), className, caption});
  return TRUE;
}

}  // namespace

ErrorCode Win32Processes::ListTopLevelWindows(std::vector<TopLevelWindow>& windows) {
  windows.clear();
  return EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows)) ? kSuccess : ErrorCode(GetLastError());
}

ErrorCode Win32Processes::CloseTopLevelWindow(WindowHandle window) {
  HWND w = reinterpret_cast<HWND>(window);
  // WM_CANCELMODE first makes the window leave states such as an open menu or mouse capture before
  // WM_CLOSE arrives; both messages are posted, so the call returns without waiting for the window
  // to handle them.
  if (!PostMessageA(w, WM_CANCELMODE, 0, 0)) return ErrorCode(GetLastError());
  return PostMessageA(w, WM_CLOSE, 0, 0) ? kSuccess : ErrorCode(GetLastError());
}

}  // namespace qv::platform::win32
