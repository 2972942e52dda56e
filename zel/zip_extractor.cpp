/*
 * Extracts chosen entries of a ZIP archive into a destination folder. ExtractArchive opens a
 * ZipReader and hands it to an Extraction, whose Run makes two passes over the selected entries.
 * The first pass checks each entry's name and whether it can be extracted, asks for the password
 * once, unlocks the first encrypted entry and sums the sizes; all of this happens before anything
 * is written. The second pass creates the folders and writes the files, unlocking the remaining
 * encrypted entries as it reaches them, and calls the progress, overwrite and continue callbacks.
 * A file whose writing fails is removed. SelectEntries matches requested names regardless of case
 * and separator, and CreateFolderTree creates the missing parents first.
 */
#include "zel/zip_extractor.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "common/text.h"
#include "zel/name_safety.h"

namespace zel {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A separator of its own at the end, not the second byte of a double-byte character.
bool EndsWithSeparator(std::string_view path) {
  // IsCharStart keeps a trailing byte of a double-byte character that equals '\\' from being taken
  // for a separator.
  return !path.empty() && IsSeparator(path.back()) && qv::text::IsCharStart(path, path.size() - 1);
}

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && EndsWithSeparator(path)) path.pop_back();
  return path;
}

// Makes "Dir/Sub/" and "dir\sub" the same key, "dir\sub".
std::string NameKey(std::string_view name) {
  std::string key(name);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (EndsWithSeparator(key)) key.pop_back();
  return qv::text::LowerCase(key);
}

Error WriteFailed(const std::string& path, const IoError& error) {
  return Fail(ZEL_ERROR_WRITE, "The file " + path + " cannot be written: " + error.reason);
}

Error Cancelled() { return Fail(ZEL_ERROR_CANCELLED, "The extraction was cancelled"); }

// Archive can be set but does not protect; the three protecting ones must be cleared before a file
// can be replaced.
constexpr uint32_t kSettableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
constexpr uint32_t kProtectingAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem;

class Extraction {
 public:
  Extraction(Io& io, ZipReader& archive, const ExtractRequest& request, const ExtractCallbacks& callbacks)
      : io_(io), archive_(archive), request_(request), callbacks_(callbacks) {}

  Error Run() {
    const auto& entries = archive_.Entries();
    std::vector<size_t> selected;
    if (Error e = SelectEntries(entries, request_.names, selected)) return e;
    std::vector<std::string> relative(selected.size());
    // One slot per selected entry; a slot stays null until that entry is unlocked.
    keys_.resize(selected.size());
    bool unlockedOne = false;
    for (size_t i = 0; i < selected.size(); ++i) {
      const ZipEntry& entry = entries[selected[i]];
      std::string reason;
      if (!SafeRelativePath(entry.name, relative[i], &reason))
        return Fail(ZEL_ERROR_UNSAFE_NAME, UnsafeNameText(entry.name, reason));
      // AskPassword acts only on its first call, so the callback is asked at most once per
      // extraction.
      if (entry.encrypted) AskPassword();
      if (Error e = ZipReader::CheckExtractable(entry)) return e;
      // A wrong password shows in the first encrypted entry's verifier, before anything
      // is written. The other entries' keys are derived as they come: a thousand rounds
      // each, which for many small files would otherwise hold up the first progress.
      if (entry.NeedsPassword() && !unlockedOne) {
        unlockedOne = true;
        if (Error e = Unlock(i, entry)) return e;
      }
      // Only file sizes count toward the total; a kept file later adds its size to done_ as well.
      if (!entry.folder) total_ += static_cast<int64_t>(entry.size);
    }

    destination_ = WithoutTrailingSeparators(request_.destination);
    if (Error e = CreateFolderTree(io_, destination_)) return e;
    const int32_t count = static_cast<int32_t>(selected.size());
    for (int32_t i = 0; i < count; ++i) {
      // Asked before every entry but the first, with its index and the count; false cancels.
      if (i > 0 && callbacks_.continueWith && !callbacks_.continueWith(i, count)) return Cancelled();
      const ZipEntry& entry = entries[selected[i]];
      std::string target = destination_ + "\\" + relative[i];
      // Encrypted entries after the first unlocked one get their keys here, just before they are
      // written.
      if (entry.NeedsPassword() && !keys_[i]) {
        if (Error e = Unlock(i, entry)) return e;
      }
      Error e = entry.folder ? ExtractFolder(entry, target) : ExtractFile(entry, target, relative[i], keys_[i].get());
      if (e) return e;
    }
    return {};
  }

 private:
  // On failure the slot stays null and the reader's error, such as a wrong password, goes back up.
  Error Unlock(size_t index, const ZipEntry& entry) {
    auto keys = std::make_unique<aes::Keys>();
    if (Error e = archive_.UnlockEntry(entry, password_, *keys)) return e;
    keys_[index] = std::move(keys);
    return {};
  }

  // The password of the request, else the one the callback offers, asked once.
  void AskPassword() {
    if (asked_) return;
    asked_ = true;
    password_ = request_.password;
    // The request's password takes priority; the callback is asked only when it is empty, and if
    // the callback declines, the password stays empty.
    if (!password_.empty() || !callbacks_.password) return;
    std::string offered;
    if (callbacks_.password(offered)) password_ = offered;
  }

  Error ExtractFolder(const ZipEntry& entry, const std::string& target) {
    FileInfo info;
    if (io_.Stat(target, info) && !info.folder)
      return Fail(ZEL_ERROR_WRITE, "The folder " + target + " cannot be created: a file of that name exists");
    if (Error e = CreateFolderTree(io_, target)) return e;
    // Only a hidden or system folder gets attributes, and read-only is then kept too; a failure to
    // set them is ignored.
    if (entry.attributes & (kAttrHidden | kAttrSystem)) {
      IoError ignored;
      io_.SetAttributes(target, entry.attributes & (kAttrHidden | kAttrSystem | kAttrReadOnly), ignored);
    }
    return {};
  }

  Error ExtractFile(const ZipEntry& entry, const std::string& target, const std::string& relative,
                    const aes::Keys* keys) {
    // The file's parent folders under the destination are created first.
    size_t cut = qv::text::FindLastChar(relative, '\\');
    if (cut != std::string::npos) {
      if (Error e = CreateFolderTree(io_, destination_ + "\\" + relative.substr(0, cut))) return e;
    }
    FileInfo existing;
    IoError ioError;
    if (io_.Stat(target, existing)) {
      if (existing.folder)
        return Fail(ZEL_ERROR_WRITE, "The file " + target + " cannot be written: a folder of that name exists");
      switch (DecideOverwrite(entry, target, existing)) {
        // Keeping the old file still counts the entry as done and reports progress.
        case kOverwriteKeep:
          done_ += static_cast<int64_t>(entry.size);
          return Report(entry) ? Error{} : Cancelled();
        case kOverwriteReplace:
          break;
        // kOverwriteStop, and any other answer, cancels the whole extraction.
        default:
          return Cancelled();
      }
      // Windows refuses to replace a read-only file, and a hidden or system one unless
      // the new file has the same attributes.
      if ((existing.attributes & kProtectingAttributes) && !io_.SetAttributes(target, kAttrNormal, ioError))
        return WriteFailed(target, ioError);
    }
    // Progress is reported before the file is opened, so a cancel here creates nothing.
    if (!Report(entry)) return Cancelled();

    auto out = io_.OpenWrite(target, ioError);
    if (!out) return WriteFailed(target, ioError);
    // Each decrypted chunk is written and reported as it arrives; a failed write or a cancel ends
    // the read with that error.
    Error e = archive_.ReadEntry(entry, [&](const char* data, size_t size) -> Error {
      if (!out->Write(data, size, ioError)) return WriteFailed(target, ioError);
      done_ += static_cast<int64_t>(size);
      return Report(entry) ? Error{} : Cancelled();
    }, keys);
    // Time and attributes are extras: a system without them still gets the files.
    const bool timeSet = !e && entry.lastWrite != 0 && out->SetLastWrite(entry.lastWrite);
    if (!e && !out->Close(ioError)) e = WriteFailed(target, ioError);
    // On any error the file is closed and removed, so a damaged or cancelled entry leaves no
    // partial file.
    if (e) {
      out.reset();
      IoError ignored;
      io_.RemoveFile(target, ignored);
      return e;
    }
    out.reset();
    IoError ignored;
    if (entry.lastWrite != 0 && !timeSet) io_.SetLastWrite(target, entry.lastWrite, ignored);
    if (entry.attributes & kProtectingAttributes) io_.SetAttributes(target, entry.attributes & kSettableAttributes, ignored);
    return {};
  }

  int32_t DecideOverwrite(const ZipEntry& entry, const std::string& target, const FileInfo& existing) {
    // A request to overwrite, or an earlier "replace all", answers without asking.
    if (request_.overwriteExisting || replaceAll_) return kOverwriteReplace;
    if (!callbacks_.overwrite) return kOverwriteKeep;
    int32_t answer = callbacks_.overwrite(OverwriteQuestion{target, existing, &entry});
    if (answer == kOverwriteReplaceAll) {
      replaceAll_ = true;
      return kOverwriteReplace;
    }
    // Any answer besides replace, keep or replace-all becomes stop.
    return answer == kOverwriteReplace || answer == kOverwriteKeep ? answer : kOverwriteStop;
  }

  bool Report(const ZipEntry& entry) {
    // Without a progress callback, the extraction always goes on.
    return !callbacks_.progress || callbacks_.progress(entry.name, done_, total_);
  }

  Io& io_;
  ZipReader& archive_;
  const ExtractRequest& request_;
  const ExtractCallbacks& callbacks_;
  std::string destination_;
  int64_t total_ = 0;
  int64_t done_ = 0;
  bool asked_ = false;
  std::string password_;
  std::vector<std::unique_ptr<aes::Keys>> keys_;  // per selected entry that needs the password
  bool replaceAll_ = false;
};

}  // namespace

// Null or empty names select every entry in archive order. Otherwise each name selects every entry
// with the same key, duplicates included, still in archive order; one unknown name fails the whole
// selection.
Error SelectEntries(const std::vector<ZipEntry>& entries, const std::vector<std::string>* names,
                    std::vector<size_t>& selected) {
  selected.clear();
  if (!names || names->empty()) {
    for (size_t i = 0; i < entries.size(); ++i) selected.push_back(i);
    return {};
  }
  std::unordered_map<std::string, std::vector<size_t>> byName;
  for (size_t i = 0; i < entries.size(); ++i) byName[NameKey(entries[i].name)].push_back(i);
  std::vector<bool> chosen(entries.size(), false);
  for (const auto& name : *names) {
    auto found = byName.find(NameKey(name));
    if (found == byName.end())
      return Fail(ZEL_ERROR_NOT_IN_ARCHIVE, "The file " + name + " is not in the archive");
    for (size_t i : found->second) chosen[i] = true;
  }
  for (size_t i = 0; i < entries.size(); ++i)
    if (chosen[i]) selected.push_back(i);
  return {};
}

Error ExtractEntries(Io& io, ZipReader& archive, const ExtractRequest& request, const ExtractCallbacks& callbacks) {
  return Extraction(io, archive, request, callbacks).Run();
}

Error ExtractArchive(Io& io, const std::string& archive, const ExtractRequest& request,
                     const ExtractCallbacks& callbacks) {
  std::unique_ptr<ZipReader> reader;
  if (Error e = ZipReader::Open(io, archive, reader)) return e;
  return ExtractEntries(io, *reader, request, callbacks);
}

// Makes a path's folders from the top down. For "C:\out\a", if nothing exists yet, it recurses to
// "C:\out", stops at "C:" as a root, then creates "C:\out" and "C:\out\a". An existing file in the
// way is an error.
Error CreateFolderTree(Io& io, const std::string& path) {
  std::string folder = WithoutTrailingSeparators(path);
  FileInfo info;
  if (folder.empty() || io.Stat(folder, info)) {
    if (!folder.empty() && !info.folder)
      return Fail(ZEL_ERROR_WRITE, "The folder " + folder + " cannot be created: a file of that name exists");
    return {};
  }
  size_t cut = qv::text::FindLastCharOf(folder, "\\/");
  // cut > 0 skips a path such as "\a", whose parent would be empty.
  if (cut != std::string::npos && cut > 0) {
    std::string parent = folder.substr(0, cut);
    // Drives ("C:") and share roots are not created.
    bool root = (parent.size() == 2 && parent[1] == ':') || parent.find_first_not_of("\\/") == std::string::npos;
    if (!root) {
      if (Error e = CreateFolderTree(io, parent)) return e;
    }
  }
  IoError error;
  if (!io.CreateFolder(folder, error))
    return Fail(ZEL_ERROR_WRITE, "The folder " + folder + " cannot be created: " + error.reason);
  return {};
}

}  // namespace zel
