/*
 * Simulates a machine's process table and program starts for the sim platform. Each start resolves
 * the command line to a file the way CreateProcess searches, applies the working folder, the fault
 * plan and the default environment, then logs the start and adds a Proc whose end time comes from
 * the installed SimProgram on the simulated clock. SimProcess handles share their Proc with the
 * table, so Wait, ExitCode and Terminate see the same state. Ends are detected lazily by Ended
 * whenever the table is read under mutex_, and changed_ wakes waiters after starts, terminations
 * and Reset. Shell starts map a file to a command through HKEY_CLASSES_ROOT before taking the same
 * launch path.
 */
#include "platform/sim/sim_processes.h"

#include <algorithm>
#include <chrono>

#include "common/text.h"
#include "common/win_path.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_system.h"
#include "platform/sim/sim_threads.h"

namespace qv::platform::sim {

// Shared between the table and every SimProcess handle, so a handle outlives Reset and still reads
// the ended state set there; its fields are read and written under SimProcesses::mutex_.
struct SimProcesses::Proc {
  uint32_t id = 0;
  std::string image;  // full path (9x lists it so)
  bool system = false;  // one of the system's own processes
  std::optional<uint64_t> endMs;  // machine time of its end; none: runs until ended
  // Set by termination, by Reset, or lazily by Ended once endMs has passed; exitCode stays
  // kStillActive until then.
  bool ended = false;
  uint32_t exitCode = kStillActive;
  // The installed program's exit code, copied into exitCode only when the process reaches endMs by
  // itself; a termination writes its own code instead.
  uint32_t programExitCode = 0;
};

namespace {

// Longest real-time sleep per loop of Wait on a running clock, so a wait rechecks the clock and
// StopIfTerminated at least this often even when nothing notifies.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

// Compares the upper-cased extension, so "SETUP.Exe" counts; a name with no extension gives an
// empty string and is not a program.
bool IsProgramFile(const std::string& path) {
  const std::string ext = text::UpperCase(winpath::ExtractFileExt(path));
  return ext == ".EXE" || ext == ".COM" || ext == ".BAT" || ext == ".CMD";
}

// What a start of a program asks for, as the log of starts keeps it.
SimStartRecord StartRecord(const char* call, const ProcessStart& start, std::string account) {
  // Copies only what the caller asked for; program, id, elevated, inheritHandles and verb stay at
  // their defaults for the caller or Launch to fill.
  SimStartRecord r;
  r.call = call;
  r.commandLine = start.commandLine;
  r.folder = start.folder;
  r.account = std::move(account);
  r.environment = start.environment;
  r.show = start.show;
  r.newConsole = start.newConsole;
  return r;
}

// Quotes the path only when it holds a blank, so Resolve takes it as one name instead of trying
// each run up to a blank.
std::string Quoted(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

// The system's processes as the profile's Windows starts them, before the desktop shell.
std::vector<std::string> SystemImages(const OsProfile& p, const std::string& windows, const std::string& system) {
  // 9x lists full paths, while NT lists "System Idle Process" and "System" with no folder and adds
  // wininit.exe only from 6.0 on.
  if (!p.NtFamily())
    return {system + "\\KERNEL32.DLL", system + "\\MSGSRV32.EXE", system + "\\MPREXE.EXE",
            system + "\\MMTASK.TSK"};
  std::vector<std::string> images = {"System Idle Process", "System", system + "\\smss.exe", system + "\\csrss.exe"};
  if (p.AtLeast(6, 0)) images.push_back(system + "\\wininit.exe");
  for (const char* name : {"winlogon.exe", "services.exe", "lsass.exe", "svchost.exe"})
    images.push_back(system + "\\" + name);
  return images;
}

}  // namespace

// A handle to one simulated process.
class SimProcess final : public Process {
 public:
  // Holds the owner by reference, so the SimProcesses must outlive every handle it returned.
  SimProcess(SimProcesses& owner, std::shared_ptr<SimProcesses::Proc> proc) : owner_(owner), proc_(std::move(proc)) {}

  uint32_t Id() override { return proc_->id; }

  // Loops until the process has ended or the deadline on the simulated clock passes. On a frozen
  // clock a wait with a finite end jumps the clock to the nearer of the process end and the
  // deadline, so a 1000 ms wait on a program that runs 5000 ms moves the clock by exactly 1000 and
  // returns false. On a running clock it sleeps on changed_ in slices of at most kWaitSlice.
  bool Wait(uint32_t timeoutMs) override {
    SimClock& clock = owner_.system_.SimTime();
    const uint64_t start = clock.NowMs();
    // kWaitForever maps to UINT64_MAX, a deadline the clock never reaches, instead of start +
    // timeoutMs.
    const uint64_t deadline = timeoutMs == kWaitForever ? UINT64_MAX : start + timeoutMs;
    for (;;) {
      // Called on every loop before the lock is taken, so a worker thread that is stopped can
      // leave even a wait with no end.
      StopIfTerminated();
      std::unique_lock lock(owner_.mutex_);
      // Ended also marks the process ended here once the clock has reached its endMs.
      if (owner_.Ended(*proc_)) return true;
      const uint64_t now = clock.NowMs();
      if (now >= deadline) return false;
      // Example: a process ending at 5000 waited on at 0 with a deadline of 1000 gives until =
      // 1000; a hanging process waited on forever gives UINT64_MAX, which skips the clock jump
      // below.
      const uint64_t until = std::min(proc_->endMs.value_or(UINT64_MAX), deadline);
      if (clock.Frozen() && until != UINT64_MAX) {
        // Waiting is time passing: a frozen clock moves on to the end of the wait.
        lock.unlock();
        clock.Advance(until - now);
        continue;
      }
      auto slice = kWaitSlice;
      // On a running clock a wait whose end is nearer than one slice sleeps only until that end,
      // e.g. 3 ms left gives a 3 ms sleep; a frozen clock only gets here with until at UINT64_MAX
      // and keeps the full slice.
      if (!clock.Frozen() && until - now < uint64_t(slice.count())) slice = std::chrono::milliseconds(until - now);
      // Wakes on a notify from a start, a termination or Reset, or when the slice runs out;
      // spurious wakeups just loop.
      owner_.changed_.wait_for(lock, slice);
    }
  }

  uint32_t ExitCode() override {
    std::lock_guard lock(owner_.mutex_);
    // Going through Ended lets a handle report the program's exit code as soon as the clock passes
    // its end, without a Wait.
    return owner_.Ended(*proc_) ? proc_->exitCode : kStillActive;
  }

  // Goes through the table by id, so ending an already ended process gives kErrorInvalidParameter
  // and a system process refuses with kErrorAccessDenied.
  ErrorCode Terminate(uint32_t exitCode) override { return owner_.TerminateById(proc_->id, exitCode, 0); }

 private:
  SimProcesses& owner_;
  std::shared_ptr<SimProcesses::Proc> proc_;
};

SimProcesses::SimProcesses(SimFileSystem& files, SimRegistry& registry, SimSystem& system, FaultPlan* faults)
    : files_(files), registry_(registry), system_(system), faults_(faults) {
  // Builds the first table from the system's current profile.
  Reset();
}

// Builds a fresh table of the profile's system processes, then the shell and the engine, and swaps
// it in under the lock only after marking each still-running process of the old table ended with
// exit code 0, so held handles see them gone. programs_, accounts_, starts_, the windows and
// nextId_ are left as they are.
void SimProcesses::Reset() {
  const OsProfile profile = system_.Profile();
  const std::string windows = system_.WindowsFolder();
  std::vector<std::shared_ptr<Proc>> table;
  uint32_t id = 0;
  for (const auto& image : SystemImages(profile, windows, system_.SystemFolder())) {
    auto p = std::make_shared<Proc>();
    // NT numbers its first two processes 0 and 4; 9x gives large numbers.
    p->id = profile.NtFamily() ? (id == 0 ? 0 : id == 1 ? 4 : 200 + 76 * id) : 0xFFF00000u + 0x1000 * id;
    p->image = image;
    p->system = true;
    table.push_back(p);
    ++id;
  }
  auto shell = std::make_shared<Proc>();
  // Fixed ids, kept in shellId_ and engineId_ below, by which StartAsDesktopUser finds the shell
  // and List names the engine.
  shell->id = profile.NtFamily() ? 1024 : 0xFFFA0000u;
  shell->image = windows + (profile.NtFamily() ? "\\explorer.exe" : "\\EXPLORER.EXE");
  table.push_back(shell);
  auto engine = std::make_shared<Proc>();
  engine->id = profile.NtFamily() ? 1100 : 0xFFFB0000u;
  // The engine has no image; List names it after the file name of the engine's executable path.
  table.push_back(engine);
  {
    std::lock_guard lock(mutex_);
    // Handles still held see their processes gone.
    for (auto& p : table_) {
      if (!Ended(*p)) {
        p->ended = true;
        p->exitCode = 0;
      }
    }
    table_ = std::move(table);
    shellId_ = shell->id;
    engineId_ = engine->id;
  }
  changed_.notify_all();
}

SimProcesses::~SimProcesses() = default;

// Turns a scheduled end into a real one on first check: once the clock reaches endMs the Proc is
// marked ended with the program's exit code, which is why this const method writes through
// const_cast. Every caller here holds mutex_. A Proc without endMs ends only by termination or
// Reset.
bool SimProcesses::Ended(const Proc& p) const {
  if (p.ended) return true;
  if (!p.endMs || system_.SimTime().NowMs() < *p.endMs) return false;
  auto& mutableProc = const_cast<Proc&>(p);
  mutableProc.ended = true;
  mutableProc.exitCode = p.programExitCode;
  return true;
}

std::string SimProcesses::OwnAccount() const {
  const OsProfile p = system_.Profile();
  return p.userDomain.empty() ? p.userName : p.userDomain + "\\" + p.userName;
}

// Keys the program by its upper-cased full path, the same key Launch looks up, so later command
// lines in another case still find it. A missing file is written first, with its folders, so
// Resolve can find it.
void SimProcesses::Install(const std::string& path, SimProgram program) {
  const std::string full = files_.FullPath(path);
  if (!files_.FileExists(full)) {
    files_.CreateFolderTree(winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(full)));
    files_.WriteWholeFile(full, "MZ");
  }
  std::lock_guard lock(mutex_);
  programs_[text::UpperCase(full)] = std::move(program);
}

// Skips resolution, the start log and onStart; the id comes from the same counter as started
// processes, stepping by 4 from 1200.
uint32_t SimProcesses::AddRunning(const std::string& imagePath, SimProgram program) {
  auto p = std::make_shared<Proc>();
  p->image = imagePath;
  p->programExitCode = program.exitCode;
  if (!program.hangs) p->endMs = system_.SimTime().NowMs() + program.runMs;
  std::lock_guard lock(mutex_);
  p->id = nextId_;
  nextId_ += 4;
  table_.push_back(p);
  return p->id;
}

void SimProcesses::AddAccount(const std::string& user, const std::string& password, const std::string& domain) {
  // An empty domain or "." means the computer name, the same rule StartWithLogon applies, so both
  // build the same upper-cased key.
  std::string d = domain.empty() || domain == "." ? system_.Profile().computerName : domain;
  std::lock_guard lock(mutex_);
  accounts_[text::UpperCase(d + "\\" + user)] = password;
}

// std::nullopt means no shell, which StartAsDesktopUser treats as not applicable.
void SimProcesses::SetShellIntegrity(std::optional<uint32_t> level) {
  std::lock_guard lock(mutex_);
  shellIntegrity_ = level;
}

void SimProcesses::FailDesktopStep(DesktopStart step) {
  std::lock_guard lock(mutex_);
  desktopFailure_ = step;
}

std::vector<SimStartRecord> SimProcesses::Starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

// An id not in the table reads as not running; Ended may mark the process ended here when its time
// has come.
bool SimProcesses::Running(uint32_t id) const {
  std::lock_guard lock(mutex_);
  for (const auto& p : table_)
    if (p->id == id) return !Ended(*p);
  return false;
}

// Returns the first existing file over all candidates: a candidate with a folder part is checked
// only at files_.FullPath of it, while a bare name is searched beside the engine, in the current,
// system and Windows folders, then in each PATH entry, in that order. A name without an extension
// is tried with ".exe" first.
ErrorCode SimProcesses::Resolve(const std::string& commandLine, std::string& program) {
  // The candidates CreateProcess tries: the quoted name, or else each run of the line
  // up to a blank, shortest first ("C:\Program Files\a b.exe" unquoted still starts).
  std::vector<std::string> candidates;
  std::string line(text::Trim(commandLine));
  // Trimmed so a leading blank does not hide the quote; an unmatched quote takes the rest of the
  // line as the name.
  if (!line.empty() && line.front() == '"') {
    size_t close = line.find('"', 1);
    candidates.push_back(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  } else {
    // Example: "a b c" gives "a" and "a b" here, then "a b c" below.
    for (size_t pos = line.find(' '); pos != std::string::npos; pos = line.find(' ', pos + 1))
      candidates.push_back(line.substr(0, pos));
    candidates.push_back(line);
  }
  // A blank line, or one starting with an empty quoted name, gives kErrorFileNotFound before any
  // search.
  if (candidates.empty() || candidates.front().empty()) return kErrorFileNotFound;

  std::vector<std::string> folders;
  const std::string exeFolder = winpath::ExtractFilePath(system_.ExecutablePath());
  if (!exeFolder.empty()) folders.push_back(exeFolder);
  folders.push_back(files_.CurrentFolder());
  folders.push_back(system_.SystemFolder());
  folders.push_back(system_.WindowsFolder());
  // PATH comes from the engine's environment block; the entry is matched without case and split on
  // ';', skipping empty pieces such as the one in "C:\a;;C:\b".
  for (const auto& entry : system_.Block()) {
    if (!text::StartsWithNoCase(entry, "PATH=")) continue;
    std::string rest = entry.substr(5);
    // Runs while start <= size so the last piece is taken; after it start becomes size + 1 and the
    // loop ends.
    for (size_t start = 0; start <= rest.size();) {
      size_t semi = rest.find(';', start);
      if (semi == std::string::npos) semi = rest.size();
      if (semi > start) folders.push_back(rest.substr(start, semi - start));
      start = semi + 1;
    }
  }

  // Only the first candidate sets the error: kErrorPathNotFound when its folder is missing, else
  // kErrorFileNotFound; missing folders of later candidates leave it unchanged.
  ErrorCode firstError = kErrorFileNotFound;
  bool first = true;
  for (const auto& candidate : candidates) {
    std::vector<std::string> names = {candidate};
    // ".exe" goes in front, so "C:\Tools\tool" finds tool.exe before a file named just "tool".
    if (winpath::ExtractFileExt(winpath::ExtractFileName(candidate)).empty()) names.insert(names.begin(), candidate + ".exe");
    const bool bare = candidate.find('\\') == std::string::npos && candidate.find('/') == std::string::npos &&
                      candidate.find(':') == std::string::npos;
    for (const auto& name : names) {
      if (!bare) {
        std::string full = files_.FullPath(name);
        if (files_.FileExists(full)) {
          program = full;
          return kSuccess;
        }
        if (first && !files_.FolderExists(winpath::ExtractFilePath(full))) firstError = kErrorPathNotFound;
        continue;
      }
      for (const auto& folder : folders) {
        std::string full = files_.FullPath(winpath::Combine(folder, name));
        if (files_.FileExists(full)) {
          program = full;
          return kSuccess;
        }
      }
    }
    first = false;
  }
  return firstError;
}

// Resolution comes first, then the folder, then the fault plan, so a missing program reports its
// own error and a fault sees the resolved full path. Only after every check passes is the start
// logged and a Proc added, so failed starts never reach starts_. onStart runs after the lock is
// released, so it may call back into this object.
std::unique_ptr<Process> SimProcesses::Launch(SimStartRecord record, ErrorCode& error) {
  StopIfTerminated();
  // Resolve fills record.program with the full path.
  if ((error = Resolve(record.commandLine, record.program)) != kSuccess) return nullptr;
  if (!record.folder.empty()) {
    record.folder = files_.FullPath(record.folder);
    if (!files_.FolderExists(record.folder)) {
      error = kErrorDirectory;
      return nullptr;
    }
  } else {
    record.folder = files_.CurrentFolder();
  }
  if (faults_ && (error = faults_->Check(FaultOp::StartProcess, record.program)) != kSuccess) return nullptr;
  // An empty environment means the engine's block, so the log holds the environment the child got.
  if (record.environment.empty()) record.environment = system_.Block();

  SimProgram program;
  auto p = std::make_shared<Proc>();
  {
    std::lock_guard lock(mutex_);
    auto found = programs_.find(text::UpperCase(record.program));
    // A file with no installed program runs with SimProgram's defaults: exit code 0 and runMs 0,
    // so it has ended on the first check.
    if (found != programs_.end()) program = found->second;
    // Ids step by 4, e.g. 1200, 1204, 1208; record.id lets the log name the process.
    p->id = record.id = nextId_;
    nextId_ += 4;
    p->image = record.program;
    p->programExitCode = program.exitCode;
    if (!program.hangs) p->endMs = system_.SimTime().NowMs() + program.runMs;
    table_.push_back(p);
    starts_.push_back(record);
  }
  if (program.onStart) program.onStart(record);
  changed_.notify_all();
  error = kSuccess;
  return std::make_unique<SimProcess>(*this, p);
}

// Logs the engine's own account and elevation as the child's.
std::unique_ptr<Process> SimProcesses::Start(const ProcessStart& start, ErrorCode& error) {
  SimStartRecord r = StartRecord("CreateProcess", start, OwnAccount());
  r.elevated = system_.Elevated();
  r.inheritHandles = start.inheritHandles;
  return Launch(std::move(r), error);
}

std::unique_ptr<Process> SimProcesses::StartWithLogon(const ProcessStart& start, const LogonCredentials& account,
                                                      ErrorCode& error) {
  const OsProfile profile = system_.Profile();
  // 9x and NT before 5.0 give kErrorProcNotFound before any credential check.
  if (!profile.NtFamily() || !profile.AtLeast(5, 0)) {
    error = kErrorProcNotFound;
    return nullptr;
  }
  std::string domain = account.domain;
  std::string user = account.user;
  // "user@domain" is split only when no domain was given: "installer@corp" gives domain "corp" and
  // user "installer".
  if (size_t at = user.find('@'); at != std::string::npos && domain.empty()) {
    domain = user.substr(at + 1);
    user.resize(at);
  }
  if (domain.empty() || domain == ".") domain = profile.computerName;
  {
    std::lock_guard lock(mutex_);
    auto found = accounts_.find(text::UpperCase(domain + "\\" + user));
    // A missing account and a wrong password both give kErrorLogonFailure; the key ignores case,
    // the password is compared exactly.
    if (found == accounts_.end() || found->second != account.password) {
      error = kErrorLogonFailure;
      return nullptr;
    }
  }
  return Launch(StartRecord("CreateProcessWithLogonW", start, domain + "\\" + user), error);
}

// Returns kNotApplicable unless the profile is NT 6.0 or later and elevated and the shell runs at
// 0x2000. Then a step set with FailDesktopStep is returned without starting anything, with
// kErrorAccessDenied except for kNotApplicable and kNoTokenStart. Otherwise the launch keeps
// elevated false in the record.
DesktopStart SimProcesses::StartAsDesktopUser(const ProcessStart& start, std::unique_ptr<Process>& process,
                                              ErrorCode& error) {
  process.reset();
  error = kSuccess;
  const OsProfile profile = system_.Profile();
  DesktopStart failure;
  {
    std::lock_guard lock(mutex_);
    bool shellAtMedium = shellIntegrity_ == 0x2000u && !Ended(**std::find_if(table_.begin(), table_.end(), [this](const auto& p) {
      return p->id == shellId_;
    }));
    if (!profile.NtFamily() || !profile.AtLeast(6, 0) || !system_.Elevated() || !shellAtMedium)
      return DesktopStart::kNotApplicable;
    failure = desktopFailure_;
  }
  if (failure != DesktopStart::kStarted) {
    if (failure != DesktopStart::kNotApplicable && failure != DesktopStart::kNoTokenStart)
      error = kErrorAccessDenied;
    return failure;
  }
  // The desktop user's token is the unelevated one.
  process = Launch(StartRecord("CreateProcessWithTokenW", start, OwnAccount()), error);
  // kStartFailed comes with Launch's error, e.g. kErrorFileNotFound.
  return process ? DesktopStart::kStarted : DesktopStart::kStartFailed;
}

// A relative file is first looked for in start.folder, then resolved as one quoted name. Program
// files with an empty, "open" or "runas" verb start directly with the parameters appended; any
// other file or verb goes through the registry: the extension's class, the verb (else the class's
// default verb, else "open"), and that verb's command.
ErrorCode SimProcesses::StartThroughShell(const ShellStart& start, std::unique_ptr<Process>& process) {
  process.reset();
  std::string file = start.file;
  if (!winpath::IsAbsolute(file) && !start.folder.empty()) {
    std::string inFolder = winpath::Combine(start.folder, file);
    if (files_.FileExists(inFolder)) file = inFolder;
  }
  std::string program;
  ErrorCode error = Resolve(Quoted(file), program);
  if (error != kSuccess) return error;

  const std::string verb = text::LowerCase(start.verb);
  std::string commandLine;
  // Lower-cased first, so "RunAs" counts as "runas".
  if (IsProgramFile(program) && (verb.empty() || verb == "open" || verb == "runas")) {
    commandLine = Quoted(program);
    if (!start.parameters.empty()) commandLine += " " + start.parameters;
  } else {
    // The command the file's type registers for the verb.
    RegValue type, command, defaultVerb;
    const std::string ext = winpath::ExtractFileExt(program);
    if (ext.empty() ||
        registry_.ReadValue(RegRoot::ClassesRoot, ext, "", type, RegView::Default) != kSuccess ||
        type.AsString().empty())
      return kErrorNoAssociation;
    std::string use = verb;
    if (use.empty()) {
      use = registry_.ReadValue(RegRoot::ClassesRoot, type.AsString() + "\\shell", "", defaultVerb,
                                RegView::Default) == kSuccess && !defaultVerb.AsString().empty()
                ? defaultVerb.AsString()
                : "open";
    }
    if (registry_.ReadValue(RegRoot::ClassesRoot, type.AsString() + "\\shell\\" + use + "\\command", "", command,
                            RegView::Default) != kSuccess ||
        command.AsString().empty())
      return kErrorNoAssociation;
    commandLine = command.AsString();
    // A command with neither %1 nor %L gets the file appended in quotes, e.g. viewer.exe becomes
    // viewer.exe "%1".
    if (commandLine.find("%1") == std::string::npos && commandLine.find("%L") == std::string::npos)
      commandLine += " \"%1\"";
    // Both %1 and %L become the full path, and %* the parameters, which may be empty.
    commandLine = text::ReplaceAll(text::ReplaceAll(commandLine, "%1", program), "%L", program);
    commandLine = text::ReplaceAll(commandLine, "%*", start.parameters);
  }
  SimStartRecord r;
  r.call = "ShellExecuteEx";
  r.verb = start.verb;
  r.commandLine = commandLine;
  r.folder = start.folder;
  r.account = OwnAccount();
  // "runas" elevates only on an administrator profile; an already elevated engine passes its
  // elevation on with any verb.
  r.elevated = system_.Elevated() || (verb == "runas" && system_.Profile().administrator);
  r.show = start.show;
  process = Launch(std::move(r), error);
  return error;
}

// Skips ended processes and any without a file name; the engine shows as its executable's file
// name, and 9x full paths show as file names. Equal names are kept, one entry per id.
ErrorCode SimProcesses::List(std::vector<ProcessEntry>& entries) {
  StopIfTerminated();
  entries.clear();
  const std::string engine = winpath::ExtractFileName(system_.ExecutablePath());
  std::lock_guard lock(mutex_);
  for (const auto& p : table_) {
    if (Ended(*p)) continue;
    std::string name = p->id == engineId_ ? engine : winpath::ExtractFileName(p->image);
    if (name.empty()) continue;
    entries.push_back({name, p->id});
  }
  return kSuccess;
}

// An unknown or already ended id gives kErrorInvalidParameter before the system check.
ErrorCode SimProcesses::TerminateById(uint32_t id, uint32_t exitCode, uint32_t waitMs) {
  StopIfTerminated();
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(table_.begin(), table_.end(), [id](const auto& p) { return p->id == id; });
    if (found == table_.end() || Ended(**found)) return kErrorInvalidParameter;
    Proc& p = **found;
    if (p.system) return kErrorAccessDenied;
    p.ended = true;
    // Overrides programExitCode; waiters are woken after the lock is released.
    p.exitCode = exitCode;
  }
  changed_.notify_all();
  return kSuccess;
}

ErrorCode SimProcesses::ListTopLevelWindows(std::vector<TopLevelWindow>& windows) {
  StopIfTerminated();
  std::lock_guard lock(mutex_);
  windows.clear();
  // Copied in windows_ order, topmost first.
  for (const auto& w : windows_) windows.push_back(w.window);
  return kSuccess;
}

ErrorCode SimProcesses::CloseTopLevelWindow(WindowHandle window) {
  StopIfTerminated();
  std::lock_guard lock(mutex_);
  auto found = std::find_if(windows_.begin(), windows_.end(), [window](const Window& w) { return w.window.handle == window; });
  if (found == windows_.end()) return kErrorInvalidWindowHandle;
  // Recorded even for a window that stays open, and kept in windowMessages_ after the window is
  // erased.
  windowMessages_[window].push_back("WM_CANCELMODE");
  windowMessages_[window].push_back("WM_CLOSE");
  if (found->closesOnRequest) windows_.erase(found);
  return kSuccess;
}

WindowHandle SimProcesses::AddTopLevelWindow(const std::string& className, const std::string& caption,
                                             bool closesOnRequest) {
  std::lock_guard lock(mutex_);
  WindowHandle handle = nextWindow_;
  nextWindow_ += 0x10;
  // Inserted at the front, so the newest window is topmost; handles step by 0x10 from 0x10010 and
  // are never reused.
  windows_.insert(windows_.begin(), Window{{handle, className, caption}, closesOnRequest});
  return handle;
}

std::vector<std::string> SimProcesses::MessagesTo(WindowHandle window) const {
  std::lock_guard lock(mutex_);
  auto it = windowMessages_.find(window);
  // An unknown handle gives an empty list.
  return it == windowMessages_.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace qv::platform::sim
