/*
 * The shared state behind SimFileSystem: it turns Windows paths into host paths under the root,
 * applies the fault plan and the refusal rules, tracks the share modes of open handles, and copies
 * and moves files. Begin and BeginChange take the mutex before resolving, and the returned Call
 * carries the lock, so the caller's whole operation runs under it. Open handles live in `opens`,
 * keyed by the node's case-matched key. CopyData registers its own handles while it drops the lock
 * to report, so other calls still see both files as held.
 */
#include "platform/sim/sim_file_system_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "common/text.h"
#include "common/win_path.h"
#include "platform/sim/host_files.h"

namespace qv::platform::sim {
namespace {

// The unit CopyData reads and writes; with a callback, progress is reported after each chunk.
constexpr size_t kCopyChunk = 64 * 1024;

// A fault rule may name the path as it was given or as it resolved after WOW64 redirection, so
// both are probed. The second is probed only when it differs; for example, System32\x on WOW64
// also probes SysWOW64\x.
void AddProbes(std::vector<FaultProbe>& probes, FaultOp op, const Node& n) {
  probes.push_back({op, n.requested});
  if (n.full != n.requested) probes.push_back({op, n.full});
}

}  // namespace

// A resolve error wins over every fault. An empty op list skips the fault plan, and each op probes
// the same node.
SimFileSystem::State::Call SimFileSystem::State::Begin(const std::string& path, std::initializer_list<FaultOp> ops,
                                                      size_t maxLength) {
  Call call{std::unique_lock(mutex), Resolve(path, maxLength)};
  call.error = call.n.error;
  if (call.error || ops.size() == 0) return call;
  std::vector<std::pair<FaultOp, const Node*>> touched;
  for (FaultOp op : ops) touched.push_back({op, &call.n});
  call.error = Faults(touched);
  return call;
}

// Faults are checked before the refusal rules, so an injected fault is reported even for an entry
// that would be refused.
SimFileSystem::State::Call SimFileSystem::State::BeginChange(const std::string& path,
                                                            std::initializer_list<FaultOp> ops, Wanted wanted,
                                                            size_t maxLength) {
  Call call = Begin(path, ops, maxLength);
  if (!call.error) call.error = ChangeRefused(call.n, wanted);
  return call;
}

// --- paths ---

bool SimFileSystem::State::RedirectionOn() const {
  // A thread with no entry has redirection on; a stored true means the thread turned it off.
  auto it = redirectionOff.find(std::this_thread::get_id());
  return it == redirectionOff.end() || !it->second;
}

// Example with windowsFolder C:\Windows: C:\Windows\System32\cmd.exe becomes
// C:\Windows\SysWOW64\cmd.exe, while System32\drivers\etc\hosts stays as given.
// C:\Windows\Sysnative\cmd.exe becomes C:\Windows\System32\cmd.exe. The substr keeps the rest of
// the path, leading backslash included. Sysnative is only looked at when the path is not under
// System32, and only while redirection applies.
std::string SimFileSystem::State::Redirect(const std::string& full) const {
  if (!rules.wow64 || !RedirectionOn()) return full;
  std::string windows = winpath::ExcludeTrailingBackslash(rules.windowsFolder);
  std::string system32 = windows + "\\System32";
  if (IsWithin(full, system32)) {
    // These folders hold data both kinds of process share.
    static const char* const kShared[] = {"catroot", "catroot2", "drivers\\etc", "logfiles", "spool"};
    for (const char* shared : kShared)
      if (IsWithin(full, system32 + "\\" + shared)) return full;
    if (!rules.redirectDriverStore && IsWithin(full, system32 + "\\DriverStore")) return full;
    return windows + "\\SysWOW64" + full.substr(system32.size());
  }
  std::string sysnative = windows + "\\Sysnative";
  if (rules.sysnative && IsWithin(full, sysnative)) return system32 + full.substr(sysnative.size());
  return full;
}

// The length limit applies to the path before redirection. The names are then checked and the
// volume found. Each name is matched against the host entries of the folder so far; a name with no
// match uses its UTF-8 form, so a new entry keeps the caller's spelling. Once a middle name is not
// a host folder (missing or a file), parentExists turns false and later names are no longer looked
// up, so exists stays false. parentKey and parentHost end up naming the folder that holds the last
// name.
Node SimFileSystem::State::Resolve(const std::string& path, size_t maxLength) const {
  Node n;
  n.requested = FullPathOf(path, current);
  if (n.requested.empty()) {
    n.error = kErrorPathNotFound;
    return n;
  }
  if (n.requested.size() > maxLength) {
    n.error = kErrorFilenameExcedRange;
    return n;
  }
  n.full = Redirect(n.requested);
  SplitPath split;
  if (!Split(n.full, split)) {
    // A path that starts with two backslashes and fails to split is reported as a bad network
    // path.
    n.error = n.full.rfind("\\\\", 0) == 0 ? kErrorBadNetPath : kErrorPathNotFound;
    return n;
  }
  for (const auto& name : split.names) {
    if ((n.error = CheckName(name)) != kSuccess) return n;
  }
  if (!ResolveVolume(split, n)) return n;
  n.host = root + "/" + n.volumeKey;
  n.key = n.volumeKey;
  n.parentExists = true;
  n.isRoot = split.names.empty();
  if (n.isRoot) {
    n.exists = n.isDir = true;
    return n;
  }
  for (size_t i = 0; i < split.names.size(); ++i) {
    const std::string& name = split.names[i];
    n.parentKey = n.key;
    n.parentHost = n.host;
    std::string entry = n.parentExists ? host::FindEntry(n.host, name, Names()) : std::string();
    if (entry.empty()) entry = Names().ToUtf8(name);
    n.key += "/" + entry;
    n.host += "/" + entry;
    if (!n.parentExists) continue;
    host::Stat st = host::StatOf(n.host);
    if (i + 1 == split.names.size()) {
      n.exists = st.exists;
      n.isDir = st.isDir;
    } else if (!st.isDir) {
      n.parentExists = false;
    }
  }
  // given keeps the last name as the caller spelt it; Move uses it to rename an entry that differs
  // only in letter case.
  n.given = split.names.back();
  return n;
}

// A UNC volume needs exactly two valid components, the server and the share, each found under
// root/UNC. A missing level leaves an empty part in volumeKey, and the stat then fails with
// kErrorBadNetPath. A drive letter is upper-cased before lookup. An ejected medium is checked only
// for drives.
bool SimFileSystem::State::ResolveVolume(const SplitPath& split, Node& n) const {
  if (split.IsUnc()) {
    std::vector<std::string> parts = winpath::Components(split.volume);
    std::string unc = host::FindEntry(root, "UNC", Names());
    std::string server, share;
    if (parts.size() == 2 && CheckName(parts[0]) == kSuccess && CheckName(parts[1]) == kSuccess && !unc.empty()) {
      server = host::FindEntry(root + "/" + unc, parts[0], Names());
      if (!server.empty()) share = host::FindEntry(root + "/" + unc + "/" + server, parts[1], Names());
    }
    n.volumeKey = unc + "/" + server + "/" + share;
    if (share.empty() || !host::StatOf(root + "/" + n.volumeKey).isDir) {
      n.error = kErrorBadNetPath;
      return false;
    }
    return true;
  }
  n.drive = char(text::UpperChar(static_cast<unsigned char>(split.volume[0])));
  n.volumeKey = host::FindEntry(root, std::string(1, n.drive), Names());
  if (n.volumeKey.empty() || !host::StatOf(root + "/" + n.volumeKey).isDir) {
    n.error = kErrorPathNotFound;
    return false;
  }
  auto absent = mediumAbsent.find(n.drive);
  if (absent != mediumAbsent.end() && absent->second) {
    n.error = kErrorNotReady;
    return false;
  }
  return true;
}

// The source's error is returned before the destination is resolved.
ErrorCode SimFileSystem::State::ResolvePair(const std::string& from, const std::string& to, Node& s, Node& d) const {
  s = Resolve(from);
  if (s.error) return s.error;
  d = Resolve(to);
  return d.error;
}

// Only the Move faults of both ends are checked here; Move applies every other rule.
ErrorCode SimFileSystem::State::ResolveMove(const std::string& from, const std::string& to, Node& s, Node& d) const {
  if (ErrorCode e = ResolvePair(from, to, s, d)) return e;
  return Faults({{FaultOp::Move, &s}, {FaultOp::Move, &d}});
}

// Checks run in order: faults first, then the source, then the destination. Copying a file onto
// itself is a sharing violation, not a file-exists error. The source must allow another reader,
// and the destination may not be open at all, because it is written with no sharing.
ErrorCode SimFileSystem::State::ResolveCopy(const std::string& from, const std::string& to, bool overwrite, Node& s,
                                            Node& d) const {
  if (ErrorCode e = ResolvePair(from, to, s, d)) return e;
  if (ErrorCode e = Faults({{FaultOp::Copy, &s}, {FaultOp::Copy, &d}, {FaultOp::OpenRead, &s},
                            {FaultOp::OpenWrite, &d}}))
    return e;
  if (!s.exists) return s.Missing();
  if (s.isDir) return kErrorAccessDenied;
  if (Conflicts(s.key, kRead, kRead)) return kErrorSharingViolation;
  if (!d.parentExists) return kErrorPathNotFound;
  if (d.isDir) return kErrorAccessDenied;
  if (d.exists && d.key == s.key) return kErrorSharingViolation;
  if (d.exists && !overwrite) return kErrorFileExists;
  if (ErrorCode e = ChangeDenied(d)) return e;
  if (d.exists && (Bits(d) & attr::kReadOnly)) return kErrorAccessDenied;
  if (Conflicts(d.key, kWrite, 0)) return kErrorSharingViolation;
  return kSuccess;
}

// --- names ---

std::map<std::string, std::string> SimFileSystem::State::ShortNames(const std::string& folderHost) const {
  // Entries sort by upper-cased ANSI name, with ties broken by the exact name. Names that already
  // are short names are reserved first. Each long name then takes the lowest number whose result
  // is still free, so two long names whose first results match get consecutive numbers. The map is
  // keyed by host name.
  std::vector<std::pair<std::string, std::string>> names;  // ANSI name, host name
  for (const auto& entry : host::EntryNames(folderHost)) names.emplace_back(Names().FromUtf8(entry), entry);
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    std::string ua = text::UpperCase(a.first), ub = text::UpperCase(b.first);
    return ua != ub ? ua < ub : a.first < b.first;
  });
  std::set<std::string> taken;
  for (const auto& name : names)
    if (IsShortName(name.first)) taken.insert(text::UpperCase(name.first));
  auto isTaken = [&taken](const std::string& candidate) { return taken.count(candidate) != 0; };
  std::map<std::string, std::string> shortNames;
  for (const auto& [name, hostName] : names) {
    if (IsShortName(name)) {
      shortNames[hostName] = name;
      continue;
    }
    std::string made;
    // The loop runs at least once, because made starts empty.
    for (int number = 1; made.empty() || isTaken(made); ++number) made = MakeShortName(name, number);
    taken.insert(made);
    shortNames[hostName] = made;
  }
  return shortNames;
}

// The entry's own name is the last part of its key. If the entry is missing from the parent
// folder's map, its ANSI name is returned unchanged.
std::string SimFileSystem::State::ShortNameOf(const Node& n) const {
  std::string own = n.key.substr(n.key.rfind('/') + 1);
  const std::string ansi = Names().FromUtf8(own);
  if (IsShortName(ansi)) return ansi;
  std::map<std::string, std::string> names = ShortNames(n.parentHost);
  auto it = names.find(own);
  return it == names.end() ? ansi : it->second;
}

// A host entry that vanishes between listing and stat is skipped. The child node carries only what
// Reported reads. A symbolic link loses kNormal and gains kReparsePoint, and a folder's size is
// reported as 0.
std::vector<DirEntry> SimFileSystem::State::EntriesOf(const Node& n) const {
  std::vector<DirEntry> entries;
  for (const auto& name : host::EntryNames(n.host)) {
    const std::string hostPath = n.host + "/" + name;
    host::Stat st = host::StatOf(hostPath);
    if (!st.exists) continue;
    Node child;
    child.key = n.key + "/" + name;
    child.exists = true;
    child.isDir = st.isDir;
    DirEntry e;
    e.name = Names().FromUtf8(name);
    e.attributes = Reported(child);
    std::error_code ignored;
    if (std::filesystem::is_symlink(hostPath, ignored))
      e.attributes = (e.attributes & ~attr::kNormal) | attr::kReparsePoint;
    e.size = st.isDir ? 0 : st.size;
    e.lastWrite = st.lastWrite;
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
    std::string ua = text::UpperCase(a.name), ub = text::UpperCase(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
  return entries;
}

// --- rules ---

ErrorCode SimFileSystem::State::Faults(const std::vector<std::pair<FaultOp, const Node*>>& touched) const {
  // Without a plan every call succeeds; otherwise all probes go to a single Check.
  if (!faults) return kSuccess;
  std::vector<FaultProbe> probes;
  for (const auto& [op, n] : touched) AddProbes(probes, op, *n);
  return faults->Check(probes);
}

// The same paths AddProbes uses, in the form CheckWrite takes.
std::vector<std::string> SimFileSystem::State::Subjects(const Node& n) {
  std::vector<std::string> s{n.requested};
  if (n.full != n.requested) s.push_back(n.full);
  return s;
}

// A CD-ROM drive refuses every change. UNC nodes carry no drive, so this check only reaches drive
// paths. Protected folders bind only unprivileged callers.
ErrorCode SimFileSystem::State::ChangeDenied(const Node& n) const {
  if (n.drive && records->Drive(n.drive) == DriveType::CdRom) return kErrorAccessDenied;
  if (!rules.privileged) {
    for (const auto& folder : rules.protectedFolders)
      if (IsWithin(n.full, folder)) return kErrorAccessDenied;
  }
  return kSuccess;
}

// The existence and kind rules for each wanted kind come first, then ChangeDenied, then the
// read-only bit. Wanted::Attributes skips the read-only bit, so a read-only entry can still have
// it cleared.
ErrorCode SimFileSystem::State::ChangeRefused(const Node& n, Wanted wanted) const {
  switch (wanted) {
    case Wanted::NewFolder:
      if (n.isRoot) return kErrorAccessDenied;
      if (!n.parentExists) return kErrorPathNotFound;
      if (n.exists) return kErrorAlreadyExists;
      break;
    case Wanted::FileToWrite:
      if (!n.parentExists) return kErrorPathNotFound;
      if (n.isDir) return kErrorAccessDenied;
      break;
    case Wanted::File:
      if (!n.exists) return n.Missing();
      if (n.isDir) return kErrorAccessDenied;
      break;
    case Wanted::Folder:
      if (n.isRoot) return kErrorAccessDenied;
      if (!n.exists) return n.Missing();
      if (!n.isDir) return kErrorDirectory;
      break;
    case Wanted::Attributes:
      if (!n.exists) return n.Missing();
      if (n.isRoot) return kErrorAccessDenied;
      break;
  }
  if (ErrorCode e = ChangeDenied(n)) return e;
  if (wanted != Wanted::Attributes && n.exists && (Bits(n) & attr::kReadOnly)) return kErrorAccessDenied;
  return kSuccess;
}

// A volume root always reports directory, hidden and system. A folder never reports kNormal, and a
// file with no stored bits reports only kNormal.
uint32_t SimFileSystem::State::Reported(const Node& n) const {
  if (n.isRoot) return attr::kDirectory | attr::kHidden | attr::kSystem;
  uint32_t bits = Bits(n);
  if (n.isDir) return bits | attr::kDirectory;
  return bits ? bits : attr::kNormal;
}

// A new file starts archived and a new folder starts bare. Either one inherits kCompressed from
// its parent folder's record.
uint32_t SimFileSystem::State::NewEntryBits(const Node& n, bool isDir) const {
  uint32_t bits = isDir ? 0 : attr::kArchive;
  if (records->Bits(n.parentKey, true) & attr::kCompressed) bits |= attr::kCompressed;
  return bits;
}

// --- open handles ---

bool SimFileSystem::State::Conflicts(const std::string& key, uint32_t access, uint32_t share) const {
  // A request conflicts with an existing open if it asks for access that open does not share, or
  // if the open holds access the request does not share. Example: an open with read access and
  // read sharing, against a write request: kWrite & ~kRead is nonzero, so the result is a
  // conflict.
  auto it = opens.find(key);
  if (it == opens.end()) return false;
  for (const auto& o : it->second)
    if ((access & ~o.share) || (o.access & ~share)) return true;
  return false;
}

// Matches handles open on the folder itself or on anything below it.
bool SimFileSystem::State::AnyOpenWithin(const std::string& key) const {
  for (const auto& [k, list] : opens)
    if (!list.empty() && (k == key || IsBelow(k, key))) return true;
  return false;
}

// The current folder is resolved again each time; one that no longer resolves blocks nothing.
bool SimFileSystem::State::CurrentFolderWithin(const Node& folder) const {
  Node cur = Resolve(current);
  return cur.error == kSuccess && (cur.key == folder.key || IsBelow(cur.key, folder.key));
}

// Ids come from a running counter, so each handle can be released alone. This takes no lock, like
// ReleaseLocked.
uint64_t SimFileSystem::State::AddOpen(const std::string& key, uint32_t access, uint32_t share) {
  uint64_t id = nextOpen++;
  opens[key].push_back({id, access, share});
  return id;
}

// This is for handles closed outside a locked call; it takes the mutex itself.
void SimFileSystem::State::Release(const std::string& key, uint64_t id) {
  std::lock_guard lock(mutex);
  ReleaseLocked(key, id);
}

// An unknown key or id does nothing. An emptied list is erased.
void SimFileSystem::State::ReleaseLocked(const std::string& key, uint64_t id) {
  auto it = opens.find(key);
  if (it == opens.end()) return;
  std::erase_if(it->second, [id](const OpenEntry& o) { return o.id == id; });
  if (it->second.empty()) opens.erase(it);
}

// --- changes ---

SimFileSystem::State::Call SimFileSystem::State::OpenForWrite(const std::string& path, bool append, int& fd) {
  // fd stays -1 on every failure path. The returned Call still holds the lock.
  fd = -1;
  Call call = BeginChange(path, {FaultOp::OpenWrite}, Wanted::FileToWrite);
  if (call.error) return call;
  const Node& n = call.n;
  const uint32_t bits = n.exists ? Bits(n) : 0;
  if (!append && (bits & (attr::kHidden | attr::kSystem))) {
    // CREATE_ALWAYS with normal attributes refuses to replace a hidden or system file.
    call.error = kErrorAccessDenied;
  } else if (Conflicts(n.key, append ? kRead | kWrite : kWrite, kRead)) {
    call.error = kErrorSharingViolation;
  } else if ((fd = ::open(n.host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644)) < 0) {
    call.error = host::FromErrno(errno);
  } else {
    // A changed file is marked for backup.
    records->SetBits(n.key, false, n.exists ? bits | attr::kArchive : NewEntryBits(n, false));
  }
  return call;
}

// Both host files are opened, and the destination is truncated. Only with both a callback and a
// lock are the two handles registered: the source shared for reading, the destination exclusive.
// These guard the files while report drops the lock. Progress is reported once at 0 and after each
// chunk, and a false return aborts the copy. On any error the partial destination and its record
// are removed. On success the destination gets the source's write time and bits, with kCompressed
// taken from the destination folder.
ErrorCode SimFileSystem::State::CopyData(const Node& from, const Node& to, const CopyProgress* progress,
                                          std::unique_lock<std::mutex>* lock) {
  int in = ::open(from.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return host::FromErrno(errno);
  int out = ::open(to.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return host::FromErrno(errno);
  }
  const bool reporting = progress && *progress && lock;
  // The total is fixed at the start from the source's size.
  const uint64_t total = host::StatOf(from.host).size;
  uint64_t readId = 0, writeId = 0;
  if (reporting) {
    readId = AddOpen(from.key, kRead, kRead);
    writeId = AddOpen(to.key, kWrite, 0);
  }
  uint64_t transferred = 0;
  auto report = [&]() {
    lock->unlock();
    bool go = (*progress)(transferred, total);
    lock->lock();
    return go;
  };
  std::vector<std::string> subjects = Subjects(to);
  std::vector<char> buffer(kCopyChunk);
  ErrorCode error = kSuccess;
  if (reporting && !report()) error = kErrorRequestAborted;
  while (error == kSuccess) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = kErrorReadFault;
      break;
    }
    if (got == 0) break;
    size_t allowed = size_t(got);
    // The fault plan may shorten a chunk. The shortened bytes are still written before its fault
    // is returned, and a host write error takes precedence.
    ErrorCode fault = faults ? faults->CheckWrite(subjects, size_t(got), allowed) : kSuccess;
    error = host::WriteAll(out, buffer.data(), allowed);
    if (error == kSuccess) error = fault;
    if (error != kSuccess) break;
    transferred += allowed;
    if (reporting && !report()) error = kErrorRequestAborted;
  }
  ::close(in);
  // A failing close is reported only when nothing failed before.
  if (::close(out) != 0 && error == kSuccess) error = kErrorWriteFault;
  if (reporting) {
    ReleaseLocked(from.key, readId);
    ReleaseLocked(to.key, writeId);
  }
  if (error != kSuccess) {
    ::unlink(to.host.c_str());
    records->Erase(to.key);
    return error;
  }
  host::SetLastWrite(to.host, host::StatOf(from.host).lastWrite);
  uint32_t bits = (Bits(from) & ~attr::kCompressed) | (NewEntryBits(to, false) & attr::kCompressed);
  records->SetBits(to.key, false, bits);
  return kSuccess;
}

// A change of letter case is the same entry under another spelling, and it is allowed. A move to
// any other existing entry is refused. Moving a folder into itself is a sharing violation. A
// folder that holds an open handle or the current folder is refused. A file must have every open
// handle share deletion.
ErrorCode SimFileSystem::State::Move(const std::string& from, const std::string& to, const CopyProgress* progress,
                                      std::unique_lock<std::mutex>* lock) {
  Node s, d;
  if (ErrorCode e = ResolveMove(from, to, s, d)) return e;
  if (!s.exists) return s.Missing();
  if (s.isRoot || d.isRoot) return kErrorAccessDenied;
  if (!d.parentExists) return kErrorPathNotFound;
  // The same entry under another spelling: a change of letter case only.
  bool sameEntry = d.exists && d.key == s.key;
  if (d.exists && !sameEntry) return kErrorAlreadyExists;
  if (s.isDir && IsBelow(d.key, s.key)) return kErrorSharingViolation;
  if (ErrorCode e = ChangeDenied(s)) return e;
  if (ErrorCode e = ChangeDenied(d)) return e;
  if (s.isDir) {
    if (AnyOpenWithin(s.key) || CurrentFolderWithin(s)) return kErrorAccessDenied;
  } else if (Conflicts(s.key, kDelete, kRead | kWrite | kDelete)) {
    return kErrorSharingViolation;
  }
  // Across volumes, a file is copied and then deleted; a failed copy leaves the source in place.
  // Folders are refused.
  if (s.volumeKey != d.volumeKey) {
    // MOVEFILE_COPY_ALLOWED: a file is copied and the original deleted; folders stay.
    if (s.isDir) return kErrorNotSameDevice;
    if (ErrorCode e = CopyData(s, d, progress, lock)) return e;
    ::unlink(s.host.c_str());
    records->Erase(s.key);
    return kSuccess;
  }
  // For a case-only change, the target is the given spelling inside the same parent folder, so the
  // host entry and its key change case.
  const std::string given = Names().ToUtf8(d.given);
  std::string target = sameEntry ? d.parentHost + "/" + given : d.host;
  std::string targetKey = sameEntry ? d.parentKey + "/" + given : d.key;
  if (::rename(s.host.c_str(), target.c_str()) != 0) return host::FromErrno(errno);
  // The records follow the rename, so the attribute bits stay with the entry.
  records->Rename(s.key, targetKey);
  return kSuccess;
}

}  // namespace qv::platform::sim
