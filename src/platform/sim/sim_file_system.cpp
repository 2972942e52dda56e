/*
 * SimFileSystem maps Windows paths onto a host folder tree: each drive letter is a folder under
 * the host root, and attributes and drive types are kept by FileRecords in filesystem.txt there.
 * Most calls go through State::Begin or BeginChange, which resolve a path into a Node (host path,
 * key, existence) and probe injected faults; the call then acts through POSIX calls and updates
 * the records. Open handles are entered in State with their access and sharing, so later opens,
 * deletes and moves can meet a sharing violation. Readers and writers hold the State through a
 * shared_ptr and release their entry when closed.
 */
#include "platform/sim/sim_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "common/text.h"
#include "common/win_path.h"
#include "platform/sim/find_mask.h"
#include "platform/sim/host_files.h"
#include "platform/sim/profile_file.h"
#include "platform/sim/sim_file_system_state.h"
#include "platform/sim/sim_path.h"

namespace qv::platform::sim {
namespace {

// What SetFileAttributes may change (offline and not-content-indexed included).
constexpr uint32_t kSettableBits =
    attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive | attr::kTemporary | 0x1000 | 0x2000;

}  // namespace

// --- handles ---

namespace {

// Owns a host descriptor and one entry in State's open table. The destructor closes the descriptor
// and releases the entry, so sharing checks see the file free again. The shared_ptr keeps State
// alive even if the file system goes first.
class SimFileReader final : public FileReader {
 public:
  SimFileReader(std::shared_ptr<SimFileSystem::State> state, int fd, std::string key, uint64_t id,
                std::vector<std::string> subjects)
      : state_(std::move(state)), fd_(fd), key_(std::move(key)), id_(id), subjects_(std::move(subjects)) {}
  ~SimFileReader() override {
    ::close(fd_);
    state_->Release(key_, id_);
  }

  ErrorCode Read(void* buffer, size_t count, size_t& got) override {
    got = 0;
    // Every read probes the fault plan once for each subject name of the file, so a fault planned
    // for any of those names fails the read.
    if (state_->faults) {
      std::vector<FaultProbe> probes;
      for (const auto& s : subjects_) probes.push_back({FaultOp::Read, s});
      if (ErrorCode e = state_->faults->Check(probes)) return e;
    }
    for (;;) {
      ssize_t n = ::read(fd_, buffer, count);
      // Interrupted reads are retried. A short read is still a success with got below count, and
      // got = 0 means the end of the file.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return kErrorReadFault;
      got = size_t(n);
      return kSuccess;
    }
  }

  ErrorCode Seek(uint64_t position) override {
    // off_t is signed, so a larger position would turn negative.
    if (position > uint64_t(INT64_MAX)) return kErrorInvalidParameter;
    return ::lseek(fd_, off_t(position), SEEK_SET) < 0 ? kErrorInvalidParameter : kSuccess;
  }

  uint64_t Size() override {
    struct stat st;
    // If fstat fails, the size is reported as 0.
    return ::fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : 0;
  }

 private:
  std::shared_ptr<SimFileSystem::State> state_;
  int fd_;
  std::string key_;
  uint64_t id_;
  std::vector<std::string> subjects_;
};

class SimFileWriter final : public FileWriter {
 public:
  SimFileWriter(std::shared_ptr<SimFileSystem::State> state, int fd, std::string key, uint64_t id,
                std::vector<std::string> subjects)
      : state_(std::move(state)), fd_(fd), key_(std::move(key)), id_(id), subjects_(std::move(subjects)) {}
  // Close is safe to call twice, because it sets fd_ to -1 first.
  ~SimFileWriter() override { Close(); }

  ErrorCode Write(const void* data, size_t count) override {
    if (fd_ < 0) return kErrorInvalidHandle;
    size_t allowed = count;
    // CheckWrite may lower allowed below count. Those bytes are still written and the fault is
    // returned afterwards; for example, count 100 with allowed 40 writes 40 bytes and then fails.
    // A host write error takes precedence.
    ErrorCode fault = state_->faults ? state_->faults->CheckWrite(subjects_, count, allowed) : kSuccess;
    ErrorCode e = host::WriteAll(fd_, static_cast<const char*>(data), allowed);
    return e != kSuccess ? e : fault;
  }

  ErrorCode Close() override {
    if (fd_ < 0) return kSuccess;
    int r = ::close(fd_);
    // Cleared before the release, so a later Write gets kErrorInvalidHandle and a second Close
    // does nothing.
    fd_ = -1;
    state_->Release(key_, id_);
    return r == 0 ? kSuccess : kErrorWriteFault;
  }

 private:
  std::shared_ptr<SimFileSystem::State> state_;
  int fd_;
  std::string key_;
  uint64_t id_;
  std::vector<std::string> subjects_;
};

}  // namespace

// --- the file system ---

SimFileSystem::SimFileSystem(const std::string& hostRoot, FaultPlan* faults) : state_(std::make_shared<State>()) {
  // Trailing slashes are trimmed, except a lone "/", so root + "/" + name never doubles a slash:
  // "/tmp/x//" becomes "/tmp/x".
  std::string root = hostRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::error_code ignored;
  // Errors are ignored here; a root that cannot be made surfaces in later calls.
  std::filesystem::create_directories(root, ignored);
  state_->root = root;
  state_->faults = faults;
  state_->records = std::make_unique<FileRecords>(root + "/filesystem.txt", root);
  // Every new file system has drive C.
  AddDrive('C');
}

SimFileSystem::~SimFileSystem() = default;

bool SimFileSystem::FileExists(const std::string& path) {
  State::Call call = state_->Begin(path, {FaultOp::Query});
  // A resolution error or an injected Query fault counts as "does not exist".
  return !call.error && call.n.exists && !call.n.isDir;
}

bool SimFileSystem::FolderExists(const std::string& path) {
  State::Call call = state_->Begin(path, {FaultOp::Query});
  return !call.error && call.n.exists && call.n.isDir;
}

ErrorCode SimFileSystem::CreateFolder(const std::string& path) {
  // BeginChange does the checks for a new folder and the folder-path length limit, so only mkdir
  // and the record are left here.
  State::Call call = state_->BeginChange(path, {FaultOp::CreateFolder}, Wanted::NewFolder, kMaxFolderPath);
  if (call.error) return call.error;
  const Node& n = call.n;
  if (::mkdir(n.host.c_str(), 0755) != 0) return host::FromErrno(errno);
  // The new folder's attribute bits come from NewEntryBits.
  state_->records->SetBits(n.key, true, state_->NewEntryBits(n, true));
  return kSuccess;
}

ErrorCode SimFileSystem::RemoveFolder(const std::string& path) {
  State::Call call = state_->BeginChange(path, {FaultOp::RemoveFolder}, Wanted::Folder);
  if (call.error) return call.error;
  const Node& n = call.n;
  // A junction goes as the link it is, whatever its target holds.
  std::error_code ignored;
  // The link test comes before the emptiness test, so a junction to a non-empty folder can still
  // be removed. unlink removes only the link, never its target.
  if (std::filesystem::is_symlink(n.host, ignored)) {
    if (::unlink(n.host.c_str()) != 0) return host::FromErrno(errno);
    state_->records->Erase(n.key);
    return kSuccess;
  }
  // A non-empty folder is refused before the current-folder check.
  if (!host::EntryNames(n.host).empty()) return kErrorDirNotEmpty;
  // The process holds its current folder open.
  if (state_->CurrentFolderWithin(n)) return kErrorSharingViolation;
  if (::rmdir(n.host.c_str()) != 0) return host::FromErrno(errno);
  state_->records->Erase(n.key);
  return kSuccess;
}

ErrorCode SimFileSystem::RemoveFile(const std::string& path) {
  State::Call call = state_->BeginChange(path, {FaultOp::RemoveFile}, Wanted::File);
  if (call.error) return call.error;
  const Node& n = call.n;
  // Asks for delete access while sharing read, write and delete; an open handle whose sharing does
  // not allow that makes it fail.
  if (state_->Conflicts(n.key, kDelete, kRead | kWrite | kDelete)) return kErrorSharingViolation;
  if (::unlink(n.host.c_str()) != 0) return host::FromErrno(errno);
  state_->records->Erase(n.key);
  return kSuccess;
}

ErrorCode SimFileSystem::CopyFileTo(const std::string& from, const std::string& to, bool overwrite) {
  // The state lock is held for the whole copy. No lock is passed to CopyData here, unlike in
  // CopyWithProgress.
  std::lock_guard lock(state_->mutex);
  Node s, d;
  if (ErrorCode e = state_->ResolveCopy(from, to, overwrite, s, d)) return e;
  return state_->CopyData(s, d);
}

ErrorCode SimFileSystem::MoveFileTo(const std::string& from, const std::string& to) {
  std::lock_guard lock(state_->mutex);
  return state_->Move(from, to, nullptr, nullptr);
}

ErrorCode SimFileSystem::CopyWithProgress(const std::string& from, const std::string& to,
                                              const CopyProgress& progress) {
  std::unique_lock lock(state_->mutex);
  Node s, d;
  // A copy with progress always replaces an existing target.
  if (ErrorCode e = state_->ResolveCopy(from, to, true, s, d)) return e;
  // The lock is handed to CopyData along with the progress callback, which is why this uses a
  // unique_lock.
  return state_->CopyData(s, d, &progress, &lock);
}

ErrorCode SimFileSystem::MoveWithProgress(const std::string& from, const std::string& to,
                                              const CopyProgress& progress) {
  std::unique_lock lock(state_->mutex);
  return state_->Move(from, to, &progress, &lock);
}

ErrorCode SimFileSystem::OpenExclusive(const std::string& path) {
  State::Call call = state_->BeginChange(path, {FaultOp::OpenRead, FaultOp::OpenWrite}, Wanted::File);
  if (call.error) return call.error;
  // Asks for read and write access and shares nothing, so any handle open on the file makes it
  // fail. Nothing is registered, so this is only a probe.
  if (state_->Conflicts(call.n.key, kRead | kWrite, 0)) return kErrorSharingViolation;
  return kSuccess;
}

ErrorCode SimFileSystem::Attributes(const std::string& path, uint32_t& attributes) {
  // Set first, so every failure leaves kInvalid in the output.
  attributes = attr::kInvalid;
  State::Call call = state_->Begin(path, {FaultOp::Query});
  if (call.error) return call.error;
  if (!call.n.exists) return call.n.Missing();
  attributes = state_->Reported(call.n);
  return kSuccess;
}

ErrorCode SimFileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  State::Call call = state_->BeginChange(path, {FaultOp::SetAttributes}, Wanted::Attributes);
  if (call.error) return call.error;
  const Node& n = call.n;
  // Compression is not an attribute SetFileAttributes changes; kNormal alone clears all.
  uint32_t bits = (attributes & kSettableBits) | (state_->Bits(n) & attr::kCompressed);
  state_->records->SetBits(n.key, n.isDir, bits);
  return kSuccess;
}

ErrorCode SimFileSystem::FileSize(const std::string& path, uint64_t& size) {
  size = 0;
  State::Call call = state_->Begin(path, {FaultOp::Query});
  if (call.error) return call.error;
  if (!call.n.exists) return call.n.Missing();
  // Folders have no size, so asking for one is access denied.
  if (call.n.isDir) return kErrorAccessDenied;
  size = host::StatOf(call.n.host).size;
  return kSuccess;
}

ErrorCode SimFileSystem::ListFolder(const std::string& folder, std::vector<DirEntry>& entries) {
  entries.clear();
  State::Call call = state_->Begin(folder, {FaultOp::Query});
  if (call.error) return call.error;
  // A missing folder gives path-not-found, and a file gives kErrorDirectory.
  if (!call.n.exists) return kErrorPathNotFound;
  if (!call.n.isDir) return kErrorDirectory;
  entries = state_->EntriesOf(call.n);
  return kSuccess;
}

std::unique_ptr<FileReader> SimFileSystem::OpenRead(const std::string& path, ErrorCode& error) {
  State::Call call = state_->Begin(path, {FaultOp::OpenRead});
  const Node& n = call.n;
  auto fail = [&error](ErrorCode e) {
    error = e;
    return nullptr;
  };
  if (call.error) return fail(call.error);
  if (!n.exists) return fail(n.Missing());
  if (n.isDir) return fail(kErrorAccessDenied);
  // Sharing is checked before the host open, and the handle is registered only after that open
  // succeeds, so a failed open leaves no entry behind.
  if (state_->Conflicts(n.key, kRead, kRead)) return fail(kErrorSharingViolation);
  int fd = ::open(n.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(host::FromErrno(errno));
  uint64_t id = state_->AddOpen(n.key, kRead, kRead);
  error = kSuccess;
  return std::make_unique<SimFileReader>(state_, fd, n.key, id, State::Subjects(n));
}

std::unique_ptr<FileWriter> SimFileSystem::OpenWrite(const std::string& path, ErrorCode& error) {
  int fd = -1;
  State::Call call = state_->OpenForWrite(path, false, fd);
  if ((error = call.error) != kSuccess) return nullptr;
  // A writer is registered with write access, sharing read only.
  uint64_t id = state_->AddOpen(call.n.key, kWrite, kRead);
  return std::make_unique<SimFileWriter>(state_, fd, call.n.key, id, State::Subjects(call.n));
}

ErrorCode SimFileSystem::AppendToFile(const std::string& path, std::string_view bytes) {
  int fd = -1;
  State::Call call = state_->OpenForWrite(path, true, fd);
  if (call.error) return call.error;
  size_t allowed = bytes.size();
  // The same partial-write fault as in SimFileWriter::Write. A close error is reported only when
  // the write itself succeeded.
  ErrorCode fault = state_->faults ? state_->faults->CheckWrite(State::Subjects(call.n), bytes.size(), allowed)
                                   : kSuccess;
  ErrorCode e = host::WriteAll(fd, bytes.data(), allowed);
  if (::close(fd) != 0 && e == kSuccess) e = kErrorWriteFault;
  return e != kSuccess ? e : fault;
}

std::unique_ptr<FileWriter> SimFileSystem::OpenWriteAt(const std::string& path, uint64_t offset, ErrorCode& error) {
  int fd = -1;
  // Opened for appending: once cut, the end is where writing goes on.
  State::Call call = state_->OpenForWrite(path, true, fd);
  if ((error = call.error) != kSuccess) return nullptr;
  const Node& n = call.n;
  struct stat st {};
  // The file is cut only when it is longer than offset. For example, at size 100 and offset 40 it
  // is truncated to 40 and writing goes on there; at size 10 and offset 40 writing goes on at 10.
  // On failure the descriptor is closed and no open is registered.
  if (::fstat(fd, &st) != 0 || (uint64_t(st.st_size) > offset && ::ftruncate(fd, off_t(offset)) != 0)) {
    error = host::FromErrno(errno);
    ::close(fd);
    return nullptr;
  }
  uint64_t id = state_->AddOpen(n.key, kWrite, kRead);
  return std::make_unique<SimFileWriter>(state_, fd, n.key, id, State::Subjects(n));
}

std::string SimFileSystem::FullPath(const std::string& path) {
  std::lock_guard lock(state_->mutex);
  // Resolved against the current folder as text only; nothing is looked up, so the path need not
  // exist.
  return FullPathOf(path, state_->current);
}

std::string SimFileSystem::ShortPathName(const std::string& path) {
  State::Call call = state_->Begin(path, {FaultOp::Query});
  const Node& n = call.n;
  if (call.error || !n.exists) return {};
  SplitPath given;
  // Works on the path as it was requested: each long name is replaced by its short name, and names
  // already short are kept as written.
  if (!Split(n.requested, given)) return {};
  SplitPath made = given;
  std::string prefix = given.volume;
  for (size_t i = 0; i < given.names.size(); ++i) {
    prefix += "\\" + given.names[i];
    if (IsShortName(given.names[i])) continue;
    // Each folder on the way is looked up as the system looks it up (redirected).
    Node entry = state_->Resolve(prefix);
    if (entry.error || !entry.exists) return {};
    made.names[i] = state_->ShortNameOf(entry);
  }
  return made.Text();
}

bool SimFileSystem::StoredName(const std::string& path, std::string& name) {
  name.clear();
  // A folder search takes wildcards, and a trailing backslash leaves it no name to find.
  if (path.find_first_of("*?") != std::string::npos) return false;
  State::Call call = state_->Begin(path, {FaultOp::Query});
  const Node& n = call.n;
  if (call.error || !n.exists || n.isRoot) return false;
  SplitPath split;
  if (!Split(n.requested, split) || split.trailingSeparator) return false;
  // The last part of the stored key, converted from UTF-8 to ANSI, so the case returned is the
  // case on disk whatever the caller wrote. A key with no '/' is taken whole, because npos + 1 is
  // 0.
  name = state_->Names().FromUtf8(n.key.substr(n.key.rfind('/') + 1));
  return true;
}

bool SimFileSystem::DisableRedirection(uintptr_t& token) {
  std::lock_guard lock(state_->mutex);
  // Only a system with the wow64 rule redirects. The token records whether redirection was already
  // off (1) or on (0), and RevertRedirection restores exactly that for this thread.
  if (!state_->rules.wow64) return false;
  token = state_->RedirectionOn() ? 0 : 1;
  // Kept per thread, as redirection state is per thread on the system.
  state_->redirectionOff[std::this_thread::get_id()] = true;
  return true;
}

void SimFileSystem::RevertRedirection(uintptr_t token) {
  std::lock_guard lock(state_->mutex);
  state_->redirectionOff[std::this_thread::get_id()] = token != 0;
}

void SimFileSystem::SetRules(FileSystemRules rules) {
  std::lock_guard lock(state_->mutex);
  state_->rules = std::move(rules);
}

FileSystemRules SimFileSystem::Rules() const {
  std::lock_guard lock(state_->mutex);
  return state_->rules;
}

ErrorCode SimFileSystem::AddDrive(char letter, DriveType type) {
  // A lowercase letter is accepted: it is made upper case before the range check.
  letter = char(text::UpperChar(static_cast<unsigned char>(letter)));
  if (letter < 'A' || letter > 'Z') return kErrorInvalidParameter;
  std::lock_guard lock(state_->mutex);
  // An existing host folder for the letter is reused, so adding a drive that is already there only
  // updates its type.
  std::string entry = host::FindEntry(state_->root, std::string(1, letter), state_->Names());
  if (entry.empty() && ::mkdir((state_->root + "/" + letter).c_str(), 0755) != 0) return host::FromErrno(errno);
  state_->records->SetDrive(letter, type);
  return kSuccess;
}

DriveType SimFileSystem::DriveTypeOf(char letter) const {
  std::lock_guard lock(state_->mutex);
  return state_->records->Drive(char(text::UpperChar(static_cast<unsigned char>(letter))));
}

void SimFileSystem::SetMediumPresent(char letter, bool present) {
  std::lock_guard lock(state_->mutex);
  // Kept per drive letter; the flag marks the medium as absent.
  state_->mediumAbsent[char(text::UpperChar(static_cast<unsigned char>(letter)))] = !present;
}

ErrorCode SimFileSystem::SetCurrentFolder(const std::string& path) {
  // No fault operations are probed, so injected faults never fail this call.
  State::Call call = state_->Begin(path, {});
  if (call.error) return call.error;
  const Node& n = call.n;
  if (!n.exists) return n.Missing();
  if (!n.isDir) return kErrorDirectory;
  std::string folder = n.requested;
  // The trailing backslash is dropped except on a root: "C:\Temp\" becomes "C:\Temp", and "C:\"
  // stays as it is.
  if (!n.isRoot) folder = winpath::ExcludeTrailingBackslash(folder);
  state_->current = folder;
  return kSuccess;
}

std::string SimFileSystem::CurrentFolder() const {
  std::lock_guard lock(state_->mutex);
  return state_->current;
}

bool SimFileSystem::SetRedirection(bool enabled) {
  std::lock_guard lock(state_->mutex);
  // Returns this thread's previous setting, so a caller can restore it.
  bool previous = state_->RedirectionOn();
  state_->redirectionOff[std::this_thread::get_id()] = !enabled;
  return previous;
}

bool SimFileSystem::RedirectionEnabled() const {
  std::lock_guard lock(state_->mutex);
  return state_->RedirectionOn();
}

ErrorCode SimFileSystem::SetCompression(const std::string& path, bool compressed) {
  State::Call call = state_->BeginChange(path, {FaultOp::SetAttributes}, Wanted::Attributes);
  if (call.error) return call.error;
  const Node& n = call.n;
  // Only the compression bit changes; all other stored bits are kept.
  uint32_t bits = state_->Bits(n) & ~attr::kCompressed;
  state_->records->SetBits(n.key, n.isDir, compressed ? bits | attr::kCompressed : bits);
  return kSuccess;
}

int SimFileSystem::ParallelCopies() const {
  std::lock_guard lock(state_->mutex);
  return state_->parallelCopies;
}

void SimFileSystem::SetParallelCopies(int copies) {
  std::lock_guard lock(state_->mutex);
  state_->parallelCopies = copies;
}

std::string SimFileSystem::HostPath(const std::string& path) {
  State::Call call = state_->Begin(path, {});
  // An empty string on a resolution error. A path that does not exist still gets its host path.
  return call.error ? std::string() : call.n.host;
}

const std::string& SimFileSystem::HostRoot() const { return state_->root; }

ErrorCode SimFileSystem::ReadUnchecked(const std::string& path, uint64_t offset, uint64_t count,
                                       std::string& bytes) {
  bytes.clear();
  // No fault probe and no sharing check, so this reads a file even while a handle holds it
  // exclusively.
  State::Call call = state_->Begin(path, {});
  if (call.error) return call.error;
  const Node& n = call.n;
  if (!n.exists) return n.Missing();
  if (n.isDir) return kErrorAccessDenied;
  int fd = ::open(n.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return host::FromErrno(errno);
  uint64_t size = host::StatOf(n.host).size;
  // An offset at or past the end gives empty bytes and success. Otherwise count is clipped to the
  // rest: size 10, offset 4 and count 100 read 6 bytes.
  if (offset < size) {
    bytes.resize(size_t(std::min(count, size - offset)));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
      if (got < 0 && errno == EINTR) continue;
      // An error or the end of the file stops the loop, and bytes is trimmed to what was read.
      if (got <= 0) break;
      done += size_t(got);
    }
    bytes.resize(done);
  }
  ::close(fd);
  return kSuccess;
}

// --- queries of files and volumes ---

ErrorCode SimFileSystem::FindFiles(const std::string& pattern, std::vector<DirEntry>& entries) {
  entries.clear();
  if (pattern.empty()) return kErrorPathNotFound;
  // The mask is the last name as written: the full-path rules would drop its periods.
  const size_t cut = text::FindLastCharOf(pattern, "\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  const std::string mask = pattern.substr(cut == std::string::npos ? 0 : cut + 1);
  // Steps by whole characters, so the second byte of a double-byte character is never checked on
  // its own.
  for (size_t i = 0; i < mask.size(); i += text::CharLength(mask, i)) {
    const auto c = static_cast<unsigned char>(mask[i]);
    if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|') return kErrorInvalidName;
  }
  if (mask.size() > kMaxNameLength) return kErrorFilenameExcedRange;
  State::Call call = state_->Begin(folder.empty() ? CurrentFolder() : folder, {FaultOp::Query});
  if (call.error) return call.error;
  const Node& n = call.n;
  if (!n.exists) return kErrorPathNotFound;
  if (!n.isDir) return kErrorDirectory;
  // A pattern ending in a separator leaves an empty mask. That fails with file-not-found, but only
  // after the folder itself is checked.
  if (mask.empty()) return kErrorFileNotFound;
  std::map<std::string, std::string> shortNames;
  bool shortNamesMade = false;
  for (auto& entry : state_->EntriesOf(n)) {
    bool match = FindMaskMatches(mask, entry.name);
    // Short names are made at most once per call, and only when a long name fails the mask. An
    // entry then matches if its short name does.
    if (!match && !IsShortName(entry.name)) {
      if (!shortNamesMade) {
        shortNames = state_->ShortNames(n.host);
        shortNamesMade = true;
      }
      auto it = shortNames.find(state_->Names().ToUtf8(entry.name));
      match = it != shortNames.end() && FindMaskMatches(mask, it->second);
    }
    if (match) entries.push_back(std::move(entry));
  }
  return entries.empty() ? kErrorFileNotFound : kSuccess;
}

namespace {

// The bytes the files below a host folder take (links are not followed).
uint64_t BytesUsed(const std::string& hostFolder) {
  uint64_t used = 0;
  std::error_code ec;
  // An error stops the walk, and the total summed so far is returned.
  for (std::filesystem::recursive_directory_iterator it(hostFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    // Links are skipped, so a file reached through a link is not counted.
    if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
      uint64_t size = it->file_size(sizeError);
      if (!sizeError) used += size;
    }
  }
  return used;
}

}  // namespace

ErrorCode SimFileSystem::DiskSpace(const std::string& path, uint64_t& freeToCaller, uint64_t& total) {
  freeToCaller = total = 0;
  if (path.empty()) return kErrorPathNotFound;
  State::Call call = state_->Begin(path, {FaultOp::Query});
  if (call.error) return call.error;
  const Node& n = call.n;
  if (!n.exists) return n.Missing();
  if (!n.isDir) return kErrorDirectory;
  uint64_t used = BytesUsed(state_->root + "/" + n.volumeKey);
  // A CD-ROM is full: its total is the bytes used, and its free space stays 0.
  if (n.drive && state_->records->Drive(n.drive) == DriveType::CdRom) {
    total = used;
    return kSuccess;
  }
  auto it = state_->capacities.find(n.volumeKey);
  // The default capacity applies unless SetCapacity set one. Free space is 0 once the bytes used
  // reach the total.
  total = it == state_->capacities.end() ? kDefaultCapacity : it->second;
  freeToCaller = used < total ? total - used : 0;
  return kSuccess;
}

std::string SimFileSystem::ProfileString(const std::string& file, const std::string& section, const std::string& key,
                                         size_t capacity) {
  // The capacity counts a terminating zero, so a capacity of 5 returns at most 4 characters.
  if (capacity == 0 || file.empty()) return {};
  std::string path = file;
  // A bare file name is looked up in the Windows folder.
  if (text::FindLastCharOf(file, "\\/") == std::string::npos) path = winpath::Combine(Rules().windowsFolder, file);
  std::string bytes, value;
  const SimCodePage& names = SimCodePageOf(Rules().codePage);
  if (ReadWholeFile(path, bytes) != kSuccess || !FindProfileValue(bytes, section, key, names, value)) return {};
  if (value.size() > capacity - 1) value.resize(capacity - 1);
  return value;
}

namespace {

ErrorCode EditProfile(SimFileSystem& files, const std::string& windowsFolder, const std::string& file,
                      const std::string& section, const std::string& key, const std::optional<std::string>& value) {
  if (file.empty() || section.empty() || key.empty()) return kErrorInvalidParameter;
  std::string path = file;
  if (text::FindLastCharOf(file, "\\/") == std::string::npos) path = winpath::Combine(windowsFolder, file);
  std::string bytes;
  if (files.FileExists(path)) {
    if (ErrorCode e = files.ReadWholeFile(path, bytes)) return e;
  } else if (!value) {
    return kSuccess;
  }
  // A file starting with a UTF-16 byte-order mark, in either byte order, is refused rather than
  // edited as ANSI.
  if (bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                            (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF)))
    return kErrorNotSupported;
  std::string edited = EditProfileText(bytes, section, key, value);
  // Unchanged text in an existing file is not rewritten.
  if (edited == bytes && files.FileExists(path)) return kSuccess;
  return files.WriteWholeFile(path, edited);
}

}  // namespace

ErrorCode SimFileSystem::SetProfileString(const std::string& file, const std::string& section,
                                            const std::string& key, const std::string& value) {
  return EditProfile(*this, Rules().windowsFolder, file, section, key, value);
}

ErrorCode SimFileSystem::DeleteProfileKey(const std::string& file, const std::string& section,
                                          const std::string& key) {
  return EditProfile(*this, Rules().windowsFolder, file, section, key, std::nullopt);
}

ErrorCode SimFileSystem::SetCapacity(const std::string& path, uint64_t bytes) {
  State::Call call = state_->Begin(path, {});
  if (call.error) return call.error;
  // The capacity is kept per volume, so it applies to the whole drive the path is on.
  state_->capacities[call.n.volumeKey] = bytes;
  return kSuccess;
}

// MoveFileEx with MOVEFILE_REPLACE_EXISTING: rename(2) replaces the target in one step
// on the host, as NTFS does.
ErrorCode SimFileSystem::MoveFileOver(const std::string& from, const std::string& to) {
  std::lock_guard lock(state_->mutex);
  Node s, d;
  if (ErrorCode e = state_->ResolveMove(from, to, s, d)) return e;
  if (!s.exists) return s.Missing();
  // Folders cannot be moved here, and nothing can replace a folder or a root.
  if (s.isDir || s.isRoot || d.isRoot || (d.exists && d.isDir)) return kErrorAccessDenied;
  if (!d.parentExists) return kErrorPathNotFound;
  if (s.volumeKey != d.volumeKey) return kErrorNotSameDevice;
  if (ErrorCode e = state_->ChangeDenied(s)) return e;
  if (ErrorCode e = state_->ChangeDenied(d)) return e;
  if (state_->Conflicts(s.key, kDelete, kRead | kWrite | kDelete)) return kErrorSharingViolation;
  // A target resolving to the same entry as the source succeeds without a rename.
  if (d.exists && d.key == s.key) return kSuccess;
  if (d.exists) {
    // A read-only target cannot be replaced.
    if (state_->Bits(d) & attr::kReadOnly) return kErrorAccessDenied;
    if (state_->Conflicts(d.key, kDelete, kRead | kWrite | kDelete)) return kErrorSharingViolation;
  }
  if (::rename(s.host.c_str(), d.host.c_str()) != 0) return host::FromErrno(errno);
  // The replaced target's record goes before the source's record takes its key.
  if (d.exists) state_->records->Erase(d.key);
  state_->records->Rename(s.key, d.key);
  return kSuccess;
}

}  // namespace qv::platform::sim
