/*
 * Runs Windows programs from host tests under wine and gives the test side the tools it needs.
 * Process spawns a child with its standard output and error merged into one non-blocking pipe, and
 * Wait polls that pipe until the child ends or a deadline passes. Wine is a lazily built
 * singleton: it sets the environment every later child inherits, makes or reuses a prefix, and
 * keeps one wineserver alive until program exit. Windows paths are mapped onto the prefix's drive
 * folders. The window helpers call xdotool and ImageMagick's import; keys are sent only after a
 * screenshot of the caption looks active.
 */
#include "e2e/wine_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace qv::e2e {
namespace fs = std::filesystem;

namespace {

// A variable set to an empty string counts as unset and yields the fallback.
std::string Env(const char* name, const std::string& fallback = {}) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::string SourceTree() {
#ifdef QV_SOURCE_DIR
  return QV_SOURCE_DIR;
#else
  return ".";
#endif
}

}  // namespace

// ---- processes ---------------------------------------------------------------------

Process::Process(const std::vector<std::string>& argv, const std::string& workingFolder) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both descriptors share the write end, so output and errors arrive interleaved in one stream.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // An empty folder leaves the child in the parent's working folder.
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // posix_spawnp looks args[0] up on PATH and passes environ, so the child sees the variables Wine
  // set with setenv.
  int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its copy of the write end; otherwise read would never see end of file.
  close(pipeFds[1]);
  outputFd_ = pipeFds[0];
  // A throwing constructor runs no destructor, so the read end has to be closed here.
  if (rc != 0) {
    close(outputFd_);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  // Non-blocking reads let Drain return as soon as the pipe is empty, so Wait's loop keeps
  // checking the deadline.
  fcntl(outputFd_, F_SETFL, O_NONBLOCK);
}

Process::~Process() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outputFd_ >= 0) close(outputFd_);
}

// Reads until read returns 0 (end of file) or -1 (nothing pending), so the pipe never fills up and
// stalls the child.
void Process::Drain() {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(outputFd_, buffer, sizeof buffer);
    if (n <= 0) break;
    output_.append(buffer, size_t(n));
  }
}

// Each pass drains the pipe, checks for exit without blocking, then sleeps in poll for up to 50 ms
// or until output arrives. With seconds=60, the child is killed about 60 s after the call.
// exitCode stays -1 after a time-out or when a signal ended the child.
ProcessResult Process::Wait(int seconds) {
  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    Drain();
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      result.timedOut = true;
      break;
    }
    pollfd p{outputFd_, POLLIN, 0};
    poll(&p, 1, 50);
  }
  // Once the child is reaped, the destructor must neither kill nor wait on this pid again.
  pid_ = -1;
  // Picks up output written between the last drain and the exit.
  Drain();
  result.output = output_;
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workingFolder, int seconds) {
  Process p(argv, workingFolder);
  return p.Wait(seconds);
}

// ---- wine ----------------------------------------------------------------------------

Wine& Wine::Get() {
  // A function-local static, built on first use and destroyed at program exit, so every test
  // shares one prefix and one server.
  static Wine wine;
  return wine;
}

Wine::Wine() {
  wine_ = Env("WINE", "/usr/lib/wine/wine64");
  // Silences wine's debug channels so that captured output holds only the program's own text.
  setenv("WINEDEBUG", "-all", 1);
  // No desktop menu entries in the host user's home for the shortcuts the setups make.
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 1);
  prefix_ = Env("WINEPREFIX");
  // The prefix is a subfolder of the mkdtemp folder, so the destructor can remove the whole
  // temporary folder. The script's result is not checked.
  if (prefix_.empty()) {
    char pattern[] = "/tmp/qv-e2e-wine.XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a wine prefix folder");
    prefix_ = std::string(pattern) + "/prefix";
    ownPrefix_ = true;
    setenv("WINEPREFIX", prefix_.c_str(), 1);
    RunProcess({SourceTree() + "/tools/make-wine-prefix.sh", prefix_}, "", 300);
  }
  wineserver_ = Env("WINESERVER", (fs::path(wine_).parent_path() / "wineserver").string());
  // One server for the whole program, so that runs do not wait for it to start and stop.
  RunProcess({wineserver_, "-p"}, "", 30);
  // If USER has no profile in the prefix, an entry of the users folder other than Public is taken;
  // with several, the last one iterated wins.
  user_ = Env("USER", "root");
  if (!HostExists(prefix_ + "/drive_c/users/" + user_)) {
    for (const auto& entry : fs::directory_iterator(prefix_ + "/drive_c/users")) {
      std::string name = entry.path().filename().string();
      if (name != "Public") user_ = name;
    }
  }
}

// -k ends the server, -w waits until it is gone, the cmd run starts the new session, and -p makes
// the new server persistent again.
void Wine::Restart() {
  RunProcess({wineserver_, "-k"}, "", 30);
  RunProcess({wineserver_, "-w"}, "", 60);
  // The first program of the new session does what waited for the restart.
  RunProcess({wine_, "cmd", "/c", "exit"}, "", 120);
  RunProcess({wineserver_, "-p"}, "", 30);
}

Wine::~Wine() {
  RunProcess({wineserver_, "-k"}, "", 30);
  if (ownPrefix_) {
    std::error_code ignored;
    // Only a prefix this object made is removed, together with its mkdtemp parent.
    fs::remove_all(fs::path(prefix_).parent_path(), ignored);
  }
}

ProcessResult Wine::Run(const std::string& exe, const std::vector<std::string>& args, int seconds) {
  return Start(exe, args).Wait(seconds);
}

Process Wine::Start(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<std::string> argv{wine_, exe};
  argv.insert(argv.end(), args.begin(), args.end());
  // Runs in the exe's own host folder, so relative paths resolve beside it. Process cannot be
  // copied, so this returns a prvalue.
  return Process(argv, fs::path(exe).parent_path().string());
}

int64_t Wine::RunForExitCode(const std::string& exe, const std::vector<std::string>& args, ProcessResult& run,
                             int seconds) {
  // The runner starts the program with the system's own call, which wants a Windows path.
  std::string windowsExe = exe;
  // A host path such as /tmp/a/b.exe becomes Z:\tmp\a\b.exe.
  if (!windowsExe.empty() && windowsExe[0] == '/') {
    windowsExe = "Z:" + windowsExe;
    for (char& c : windowsExe)
      if (c == '/') c = '\\';
  }
  std::vector<std::string> all{windowsExe};
  all.insert(all.end(), args.begin(), args.end());
  run = Run(Win64Bin() + "/qv_exit_code_runner.exe", all, seconds);
  size_t at = run.output.rfind("exit code ");
  if (run.timedOut || at == std::string::npos) return -1;
  // 10 skips the marker "exit code " itself; the last marker is used, so "exit code 259" yields
  // 259.
  return std::strtoll(run.output.c_str() + at + 10, nullptr, 10);
}

std::string Wine::Ensure32BitFolderValues() {
  const std::string reg = HostPath("C:\\windows\\system32\\reg.exe");
  const std::string key = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion";
  const std::pair<const char*, const char*> values[] = {{"ProgramFilesDir", "C:\\Program Files (x86)"},
                                                        {"CommonFilesDir", "C:\\Program Files (x86)\\Common Files"}};
  for (const auto& [name, value] : values) {
    // Exit code 0 from the query means the value is already in the 32-bit view, so nothing is
    // added; /f adds without a prompt.
    if (Run(reg, {"query", key, "/v", name, "/reg:32"}).exitCode == 0) continue;
    ProcessResult added = Run(reg, {"add", key, "/v", name, "/d", value, "/f", "/reg:32"});
    if (added.exitCode != 0) return added.output.empty() ? "reg add failed" : added.output;
  }
  return {};
}

std::string Wine::HostPath(const std::string& windowsPath) const {
  // Expects a drive letter and colon first: "C:\qv-e2e\trace.log" becomes
  // PREFIX/drive_c/qv-e2e/trace.log, with the drive letter lowercased.
  std::string rest = windowsPath.size() > 2 && windowsPath[1] == ':' ? windowsPath.substr(2) : windowsPath;
  for (auto& c : rest)
    if (c == '\\') c = '/';
  char drive = char(std::tolower(static_cast<unsigned char>(windowsPath[0])));
  return prefix_ + "/drive_" + std::string(1, drive) + rest;
}

std::string Win64Bin() { return Env("QV_WIN64_BIN", SourceTree() + "/build/win64/bin"); }
std::string HostBin() { return Env("QV_HOST_BIN", SourceTree() + "/build/host/bin"); }

// ---- files -----------------------------------------------------------------------------

ScratchFolder::ScratchFolder() {
  char pattern[] = "/tmp/qv-e2e.XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // Any non-empty QV_KEEP_E2E leaves the folder in place for inspection.
  if (!Env("QV_KEEP_E2E").empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool HostExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// ---- windows -------------------------------------------------------------------------

bool HaveDisplay() { return !Env("DISPLAY").empty(); }

std::vector<std::string> FindWindows(const std::string& title, bool onScreenOnly) {
  std::vector<std::string> ids;
  if (!HaveDisplay()) return ids;
  std::vector<std::string> argv{"xdotool", "search"};
  if (onScreenOnly) argv.push_back("--onlyvisible");
  argv.insert(argv.end(), {"--name", title});
  ProcessResult r = RunProcess(argv, "", 10);
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ids.push_back(line);
  return ids;
}

namespace {

// Keys go where wine has put the focus, not to the window xdotool names: a window that is
// on the screen but not yet activated would lose them. Wine draws the frames itself here,
// so the caption's colour tells: blue when active, grey when not.
bool LooksActive(const std::string& window) {
  Screenshot shot = CaptureWindow(window);
  // Takes the first 20 rows or fewer; a 400-pixel-wide window needs 2000 of its 8000 caption
  // pixels blue. An empty capture counts as not active.
  const int captionRows = std::min(shot.height, 20);
  return !shot.rgb.empty() && shot.BluePixels(0, captionRows) >= shot.width * captionRows / 4;
}

}  // namespace

std::string WaitUntilAlone(const std::string& title, const std::string& family, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    auto wanted = FindWindows(title, true);
    // Both counts must be exactly one, so a second page or a lingering message box keeps the loop
    // waiting.
    if (wanted.size() == 1 && FindWindows(family, true).size() == 1) return wanted.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// Keys go in as from a keyboard (the X test extension) to the window under the pointer,
// and wine passes them to its focus: so the window must be active first. Keys sent to a
// window as X events instead confuse wine's key state when the window they were sent to
// hides: a key stays held and repeats.
static void PointAt(const std::string& window) {
  // After 20 s the pointer moves anyway, even if the window never looked active.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!LooksActive(window) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The point (5,5) lies inside the window's frame, so keyboard input goes to this window.
  RunProcess({"xdotool", "mousemove", "--window", window, "5", "5"}, "", 10);
}

void TypeText(const std::string& window, const std::string& text) {
  PointAt(window);
  RunProcess({"xdotool", "type", "--delay", "30", text}, "", 30);
}

std::string WaitForWindow(const std::string& title, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // Also counts windows that are not mapped yet, and returns the first id found.
    auto ids = FindWindows(title);
    if (!ids.empty()) return ids.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return {};
}

void PressKey(const std::string& window, const std::string& key) {
  PointAt(window);
  RunProcess({"xdotool", "key", "--delay", "30", key}, "", 10);
}

Screenshot CaptureWindow(const std::string& window) {
  Screenshot shot;
  char pattern[] = "/tmp/qv-shot.XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) return shot;
  close(fd);
  const std::string file = std::string(pattern) + ".ppm";
  // The .ppm name lets import choose the portable pixmap format; -depth 8 gives the maximum value
  // 255 checked below.
  std::rename(pattern, file.c_str());
  ProcessResult r = RunProcess({"import", "-silent", "-window", window, "-depth", "8", file}, "", 20);
  std::string bytes = r.exitCode == 0 ? ReadHostFile(file) : std::string();
  std::remove(file.c_str());
  // A binary portable pixmap: "P6", width, height, the largest value (255), one blank,
  // then the pixels.
  std::istringstream in(bytes);
  std::string magic;
  int largest = 0;
  // Returning {} instead of shot also resets the width and height when the header is bad.
  if (!(in >> magic >> shot.width >> shot.height >> largest) || magic != "P6" || largest != 255) return {};
  // Skips the single blank after the maximum value, so tellg is the offset of the first pixel. A
  // 100×30 image then needs 9000 bytes.
  in.get();
  const size_t size = size_t(shot.width) * size_t(shot.height) * 3;
  const size_t at = size_t(in.tellg());
  if (bytes.size() < at + size) return {};
  shot.rgb = bytes.substr(at, size);
  return shot;
}

int Screenshot::BluePixels(int top, int bottom) const {
  int count = 0;
  // Rows are clamped to [0, height). For (R,G,B)=(40,90,200): 200≥96, 200≥88 and 200≥106, so the
  // pixel counts.
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
    for (int x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (size_t(y) * width + x) * 3;
      if (p[2] >= 96 && p[2] >= p[0] + 48 && p[2] >= p[1] + 16) ++count;
    }
  return count;
}

}  // namespace qv::e2e
