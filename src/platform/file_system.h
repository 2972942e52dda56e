#pragma once
// Files and folders as the engine sees them: Windows paths in the system ANSI code page,
// backslashes, drive letters, names compared without regard to letter case.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace qv::platform {

// Windows file attribute bits.
namespace attr {
inline constexpr uint32_t kReadOnly = 0x1;
inline constexpr uint32_t kHidden = 0x2;
inline constexpr uint32_t kSystem = 0x4;
inline constexpr uint32_t kDirectory = 0x10;
inline constexpr uint32_t kArchive = 0x20;
inline constexpr uint32_t kNormal = 0x80;
inline constexpr uint32_t kTemporary = 0x100;
// A junction or symbolic link: a folder search does not follow it into its target.
inline constexpr uint32_t kReparsePoint = 0x400;
inline constexpr uint32_t kCompressed = 0x800;
inline constexpr uint32_t kInvalid = 0xFFFFFFFF;
}  // namespace attr

struct DirEntry {
  std::string name;        // file name only, as stored
  uint32_t attributes = 0; // attr:: bits; kDirectory for folders
  uint64_t size = 0;
  uint64_t lastWrite = 0;  // FILETIME ticks (100 ns since 1601), 0 when unknown
};

// A file opened for reading; closed when destroyed.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // Reads up to `count` bytes; `got` is 0 at the end of the file.
  virtual ErrorCode Read(void* buffer, size_t count, size_t& got) = 0;
  virtual ErrorCode Seek(uint64_t position) = 0;
  virtual uint64_t Size() = 0;
};

// A file opened for writing; closed when destroyed (Close reports a failing close).
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  virtual ErrorCode Write(const void* data, size_t count) = 0;
  virtual ErrorCode Close() = 0;
};

// The progress of a copy or move: the bytes transferred so far and the file's size.
// Returning false cancels it.
using CopyProgress = std::function<bool(uint64_t transferred, uint64_t total)>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // Creates one folder whose parent exists; kErrorAlreadyExists when it is there.
  virtual ErrorCode CreateFolder(const std::string& path) = 0;
  // Removes an empty folder.
  virtual ErrorCode RemoveFolder(const std::string& path) = 0;
  virtual ErrorCode RemoveFile(const std::string& path) = 0;
  virtual ErrorCode CopyFileTo(const std::string& from, const std::string& to, bool overwrite) = 0;
  virtual ErrorCode MoveFileTo(const std::string& from, const std::string& to) = 0;
  // Puts the file `from` in the place of `to` in one step (MoveFileEx with
  // MOVEFILE_REPLACE_EXISTING): whoever looks finds the old file or the new one, never
  // none or a part. Both on one volume; `to` may be missing.
  virtual ErrorCode MoveFileOver(const std::string& from, const std::string& to) = 0;
  virtual ErrorCode Attributes(const std::string& path, uint32_t& attributes) = 0;
  virtual ErrorCode SetAttributes(const std::string& path, uint32_t attributes) = 0;
  virtual ErrorCode FileSize(const std::string& path, uint64_t& size) = 0;
  // The entries of a folder, without "." and "..".
  virtual ErrorCode ListFolder(const std::string& folder, std::vector<DirEntry>& entries) = 0;
  virtual std::unique_ptr<FileReader> OpenRead(const std::string& path, ErrorCode& error) = 0;
  // Creates the file or truncates an existing one.
  virtual std::unique_ptr<FileWriter> OpenWrite(const std::string& path, ErrorCode& error) = 0;
  // Opens (or creates) the file, moves to its end, writes and closes it again.
  virtual ErrorCode AppendToFile(const std::string& path, std::string_view bytes) = 0;
  // Opens (or creates) the file for writing, cut at `offset` when it is longer, and goes
  // on writing at its end: a transfer that resumes keeps what it already has. The file
  // is shared for reading only while open.
  virtual std::unique_ptr<FileWriter> OpenWriteAt(const std::string& path, uint64_t offset, ErrorCode& error) {
    error = kErrorNotSupported;
    return nullptr;
  }
  // The full path of a possibly relative one (GetFullPathName rules).
  virtual std::string FullPath(const std::string& path) = 0;

  // The install engine's copies, which move the progress bar by bytes. A file system
  // without them gives the answers of these defaults: kErrorCallNotImplemented (as
  // Windows 9x does), so that the caller copies plainly.
  //
  // Copies a file over `to` (CopyFileEx in restartable mode), calling `progress` as the
  // data goes: first with 0 bytes, then after each chunk. A cancel fails the copy with
  // kErrorRequestAborted and leaves no target.
  virtual ErrorCode CopyWithProgress(const std::string& from, const std::string& to, const CopyProgress& progress) {
    return kErrorCallNotImplemented;
  }
  // How many such copies of small files the install engine may have under way at once.
  // Where each open and close waits for another process (wine's server), copies that
  // overlap their waits go about twice as fast.
  virtual int ParallelCopies() const { return 1; }
  // Moves a file to `to`, which must not exist (MoveFileWithProgress with
  // MOVEFILE_COPY_ALLOWED): across volumes it is copied with progress as above and then
  // deleted; within one volume it is renamed and `progress` may not be called at all.
  virtual ErrorCode MoveWithProgress(const std::string& from, const std::string& to, const CopyProgress& progress) {
    return kErrorCallNotImplemented;
  }
  // Opens the file for reading and writing without sharing it and closes it again:
  // kSuccess when nobody else holds it and it may be changed, kErrorSharingViolation
  // when another program holds it open, kErrorAccessDenied when it is read-only or the
  // user may not change it (the default: kErrorNotSupported).
  virtual ErrorCode OpenExclusive(const std::string& path) { return kErrorNotSupported; }

  // NTFS compression of a file or folder (FSCTL_SET_COMPRESSION): compressed with the
  // volume's default format, or not compressed. New entries in a compressed folder are
  // compressed. A file system without it gives kErrorNotSupported.
  virtual ErrorCode SetCompression(const std::string& path, bool compressed) { return kErrorNotSupported; }

  // Names as the volume keeps them. A file system without short names or WOW64 gives the
  // answers of these defaults.
  //
  // The short (8.3) form of the path of an existing file or folder (GetShortPathName):
  // each name that is not a valid 8.3 name is replaced by the entry's short name; empty
  // when the system cannot give one (a missing entry included).
  virtual std::string ShortPathName(const std::string& path) { return {}; }
  // The name under which the file system stores the last name of an existing path, as
  // a folder search reports it ("c:\program files" gives "Program Files"). False for a
  // missing entry, a volume root, and a name with wildcards (which would match others).
  virtual bool StoredName(const std::string& path, std::string& name) { return false; }
  // WOW64 file-system redirection of the calling thread. Disable turns it off and gives
  // the token that puts the earlier state back; false (and nothing changes) when the
  // system has no redirection or the process does not run under WOW64.
  virtual bool DisableRedirection(uintptr_t& token) { return false; }
  virtual void RevertRedirection(uintptr_t token) {}

  // Queries of files and volumes. A file system without them gives the answers of these
  // defaults: nothing found, no space, no value.
  //
  // The entries a folder search for `pattern` finds (FindFirstFileA / FindNextFileA), in
  // the order the system gives them, without "." and "..". The last name of the pattern
  // may hold the wildcards "*" and "?", which match long and short (8.3) names; "*.*"
  // matches every name. kErrorFileNotFound when nothing matches.
  virtual ErrorCode FindFiles(const std::string& pattern, std::vector<DirEntry>& entries) {
    entries.clear();
    return kErrorNotSupported;
  }
  // The bytes free to the calling user and the total size of the volume that holds the
  // folder `path` (GetDiskFreeSpaceExA).
  virtual ErrorCode DiskSpace(const std::string& path, uint64_t& freeToCaller, uint64_t& total) {
    freeToCaller = total = 0;
    return kErrorNotSupported;
  }
  // The value of `key` in `section` of an INI file as GetPrivateProfileStringA gives it
  // with an empty default and a buffer of `capacity` bytes: at most capacity - 1 bytes,
  // empty when the file, the section or the key is missing. A file name without a folder
  // names a file in the Windows folder.
  virtual std::string ProfileString(const std::string& file, const std::string& section, const std::string& key,
                                    size_t capacity) {
    return {};
  }
  // WritePrivateProfileStringA: sets `key` in `section` of an INI file, adding the file,
  // the section and the key as needed. Same file names as ProfileString. (Not named
  // after the system call, which windows.h turns into a macro.)
  virtual ErrorCode SetProfileString(const std::string& file, const std::string& section, const std::string& key,
                                       const std::string& value) {
    return kErrorNotSupported;
  }
  // WritePrivateProfileStringA without a value: removes the key; a missing key, section
  // or file is no error.
  virtual ErrorCode DeleteProfileKey(const std::string& file, const std::string& section, const std::string& key) {
    return kErrorNotSupported;
  }

  // Shared steps built on the operations above.
  ErrorCode ReadWholeFile(const std::string& path, std::string& bytes);
  ErrorCode ReadRange(const std::string& path, uint64_t offset, uint64_t count, std::string& bytes);
  ErrorCode WriteWholeFile(const std::string& path, std::string_view bytes);
  // Creates the folder and every missing parent.
  ErrorCode CreateFolderTree(const std::string& path);
  // Deletes the files and subfolders of a folder, then (when asked) the folder itself.
  // Goes on after a failure and returns the first error.
  ErrorCode DeleteTree(const std::string& folder, bool removeFolderItself);
};

// The calling thread's WOW64 redirection off while the object lives (when `off` is
// true), on again when it goes.
class RedirectionOff {
 public:
  explicit RedirectionOff(FileSystem& files, bool off = true) : files_(files) {
    off_ = off && files_.DisableRedirection(token_);
  }
  ~RedirectionOff() {
    if (off_) files_.RevertRedirection(token_);
  }
  RedirectionOff(const RedirectionOff&) = delete;
  RedirectionOff& operator=(const RedirectionOff&) = delete;

 private:
  FileSystem& files_;
  uintptr_t token_ = 0;
  bool off_ = false;
};

}  // namespace qv::platform
