#pragma once
// The state of the simulated file system, which the file system shares with the handles
// it gives out (a handle may outlive it): the machine's rules, the attribute records,
// the open handles with their share modes, and the steps the file system's calls have in
// common, from finding an entry and the checks before a change to copying and moving.
// Shared by the file system's source files only.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sim/sim_code_page.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_path.h"

namespace qv::platform::sim {

// Access and share bits of an open handle, as CreateFile takes them.
inline constexpr uint32_t kRead = 1;
inline constexpr uint32_t kWrite = 2;
inline constexpr uint32_t kDelete = 4;

struct OpenEntry {
  uint64_t id;
  uint32_t access;
  uint32_t share;
};

// An entry as a path names it, found on the host.
struct Node {
  ErrorCode error = kSuccess;  // the path itself is unusable (name, length, volume)
  std::string requested;       // full path as asked
  std::string full;            // after WOW64 redirection
  std::string given;           // the last name as given
  char drive = 0;              // 0 on a share
  std::string volumeKey;       // "C" or "UNC/server/share"
  std::string host;            // host path; missing names keep the given spelling
  std::string key;             // host path relative to the root
  std::string parentHost;
  std::string parentKey;
  bool isRoot = false;
  bool parentExists = false;
  bool exists = false;
  bool isDir = false;

  ErrorCode Missing() const { return parentExists ? kErrorFileNotFound : kErrorPathNotFound; }
};

// What a change needs its entry to be. A read-only entry refuses every change but one of
// its attributes.
enum class Wanted : uint8_t {
  NewFolder,    // not there yet, in a folder that is
  FileToWrite,  // a file, there or not, in a folder that is
  File,         // an existing file
  Folder,       // an existing folder, not a volume's root
  Attributes,   // an existing file or folder, not a volume's root
};

struct SimFileSystem::State {
  std::string root;
  FaultPlan* faults = nullptr;
  mutable std::mutex mutex;
  FileSystemRules rules;
  std::unique_ptr<FileRecords> records;
  std::string current = "C:\\";
  std::map<std::thread::id, bool> redirectionOff;
  std::map<char, bool> mediumAbsent;
  int parallelCopies = 1;
  std::map<std::string, uint64_t> capacities;  // by volume key
  std::map<std::string, std::vector<OpenEntry>> opens;
  uint64_t nextOpen = 1;

  // The machine's code page, in which ANSI names and host (UTF-8) names convert.
  const SimCodePage& Names() const { return SimCodePageOf(rules.codePage); }

  // A call on one entry, begun: the file system locked and the entry found; `error` is
  // what ends the call there.
  struct Call {
    std::unique_lock<std::mutex> lock;
    Node n;
    ErrorCode error = kSuccess;
  };
  // The opening of every call on one entry: the lock, the path resolved, and the fault
  // plan's rules for `ops` (none: the call has no rules).
  Call Begin(const std::string& path, std::initializer_list<FaultOp> ops, size_t maxLength = kMaxPath);
  // The opening of every change of one entry: Begin, then the entry as the change needs
  // it, the medium's and the user's rights, and the read-only attribute.
  Call BeginChange(const std::string& path, std::initializer_list<FaultOp> ops, Wanted wanted,
                   size_t maxLength = kMaxPath);

  // --- paths ---

  bool RedirectionOn() const;
  std::string Redirect(const std::string& full) const;
  Node Resolve(const std::string& path, size_t maxLength = kMaxPath) const;
  bool ResolveVolume(const SplitPath& split, Node& n) const;
  // Both ends of a move or a copy; the error of the first that is unusable.
  ErrorCode ResolvePair(const std::string& from, const std::string& to, Node& s, Node& d) const;
  // Both ends of a move, with the faults planned for it; the error that stops it, if any.
  ErrorCode ResolveMove(const std::string& from, const std::string& to, Node& s, Node& d) const;
  // Both ends of a copy and the checks of CopyFile before any data moves.
  ErrorCode ResolveCopy(const std::string& from, const std::string& to, bool overwrite, Node& s, Node& d) const;

  // --- names ---

  // The short names of a folder's entries by their host names: each entry that has no
  // valid 8.3 name gets one, in the order of the upper-cased names.
  std::map<std::string, std::string> ShortNames(const std::string& folderHost) const;
  // The short name of an existing entry among the entries of its folder.
  std::string ShortNameOf(const Node& n) const;
  // The entries of an existing folder as a folder search reports them, in the order NTFS
  // keeps them (their upper-cased names). A host symbolic link is a reparse point.
  std::vector<DirEntry> EntriesOf(const Node& n) const;

  // --- rules ---

  // One check of the fault plan for an operation that touches several entries.
  ErrorCode Faults(const std::vector<std::pair<FaultOp, const Node*>>& touched) const;
  // The names the fault plan's write rules see for an entry.
  static std::vector<std::string> Subjects(const Node& n);
  // Changes refused by the medium or by the user's rights.
  ErrorCode ChangeDenied(const Node& n) const;
  // What stops a change of an entry that Begin found (BeginChange).
  ErrorCode ChangeRefused(const Node& n, Wanted wanted) const;
  uint32_t Bits(const Node& n) const { return records->Bits(n.key, n.isDir); }
  uint32_t Reported(const Node& n) const;
  // A new entry is compressed when its folder is.
  uint32_t NewEntryBits(const Node& n, bool isDir) const;

  // --- open handles ---

  bool Conflicts(const std::string& key, uint32_t access, uint32_t share) const;
  bool AnyOpenWithin(const std::string& key) const;
  bool CurrentFolderWithin(const Node& folder) const;
  uint64_t AddOpen(const std::string& key, uint32_t access, uint32_t share);
  void Release(const std::string& key, uint64_t id);
  void ReleaseLocked(const std::string& key, uint64_t id);

  // --- changes ---

  // CreateFile for writing (CREATE_ALWAYS, or OPEN_ALWAYS to append): the change begun,
  // the checks CreateFile makes, then the open itself. Registers no handle; the call
  // holds the lock.
  Call OpenForWrite(const std::string& path, bool append, int& fd);
  // The data, time and attributes of one file to another (both checked by the caller).
  // A failed copy leaves no target behind, as CopyFile does. With `progress` the counts
  // go to it after each chunk, outside the lock (`lock`, which the caller holds), while
  // both files are held open as CopyFileEx holds them.
  ErrorCode CopyData(const Node& from, const Node& to, const CopyProgress* progress = nullptr,
                     std::unique_lock<std::mutex>* lock = nullptr);
  // MoveFileEx with MOVEFILE_COPY_ALLOWED; a copy across volumes reports to `progress`.
  ErrorCode Move(const std::string& from, const std::string& to, const CopyProgress* progress,
                 std::unique_lock<std::mutex>* lock);
};

}  // namespace qv::platform::sim
