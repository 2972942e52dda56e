/*
 * Script commands that read facts about files: a file's four-part version, whether that version is
 * newer than another file's or typed text, whether a path is a file or a folder, a volume's free
 * or total bytes, and a recursive delete under a pattern. Each handler opens a CommandScope with
 * only the redirection step around its platform calls. It then writes one text answer to its
 * result parameter, TRUE/FALSE or digits. A failed read becomes 0 or FALSE, except a typed version
 * part before a dot that is no number, which fails the command.
 */
#include "system/file_queries.h"

#include "common/text.h"
#include "common/win_path.h"
#include "script/system_command_scope.h"
#include "system/file_search.h"

namespace qv::system {
namespace {

// 0.0.0.0 for a file without a version resource or that cannot be read.
FourPartVersion FileVersionOf(platform::Platform& machine, const std::string& path) {
  platform::FileVersionInfo info;
  if (!machine.Os().ReadFileVersionInfo(path, info)) return {0, 0, 0, 0};
  return {info.major, info.minor, info.build, info.revision};
}

void GetFileVersionCommand(script::CommandContext& c) {
  FourPartVersion v;
  {
    auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionOnly);
    v = FileVersionOf(c.Machine(), c.Normalized(1));
  }
  c.SetResult(c.Param(2), std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
                              std::to_string(v[3]));
}

void CheckFileVersionCommand(script::CommandContext& c) {
  c.EnsureVariable(c.Param(1));
  FourPartVersion version, reference;
  {
    auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionOnly);
    version = FileVersionOf(c.Machine(), c.Normalized(2));
    // With the flag true, the reference is the other file's version and the typed text is never
    // read; otherwise the reference file is never opened.
    if (script::IsTrue(c.Param(3))) {
      reference = FileVersionOf(c.Machine(), c.Normalized(4));
    } else {
      std::string bad;
      // For "1.x.3.4" the second part fails, and the message reads 'x' is not a valid integer
      // value.
      if (!ParseVersionText(c.Expanded(5), reference, bad)) c.Fail("'" + bad + "' is not a valid integer value");
    }
  }
  // Strictly newer: equal versions are not.
  c.SetResult(c.Param(1), version > reference ? "TRUE" : "FALSE");
}

void DoesFileOrFolderExistCommand(script::CommandContext& c) {
  c.EnsureVariable(c.Param(1));
  bool exists;
  {
    auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionOnly);
    uint32_t bits = 0;
    const bool wantFile = script::IsTrue(c.Param(3));
    // The flag picks the kind: with it true a path counts only when it is not a folder, with it
    // false only when it is one. For example, "C:\App" with TRUE is a folder, so true != true
    // gives FALSE. A failed attribute read gives FALSE either way.
    exists = c.Machine().Files().Attributes(c.Normalized(2), bits) == platform::kSuccess &&
             bool(bits & platform::attr::kDirectory) != wantFile;
  }
  c.SetResult(c.Param(1), exists ? "TRUE" : "FALSE");
}

void CheckDiskSpaceCommand(script::CommandContext& c) {
  uint64_t free = 0, total = 0;
  {
    auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionOnly);
    // Any failure sets both figures to 0, so the answer is 0 whichever the flag picks.
    if (c.Machine().Files().DiskSpace(c.Normalized(2), free, total) != platform::kSuccess) free = total = 0;
  }
  c.SetResult(c.Param(1), std::to_string(script::IsTrue(c.Param(3)) ? free : total));
}

// "C:\" or "\\server\share\": the root of a volume.
bool IsVolumeRoot(const std::string& folder) {
  // A drive-letter path is a root when Components yields at most one name; any other absolute path
  // is a root when it yields at most two, the server and the share.
  std::vector<std::string> names = winpath::Components(folder);
  if (folder.size() >= 2 && folder[1] == ':') return names.size() <= 1;
  return winpath::IsAbsolute(folder) && names.size() <= 2;
}

void DeleteFilesRecursiveCommand(script::CommandContext& c) {
  const std::string pattern = c.Normalized(1);
  platform::FileSystem& files = c.Machine().Files();
  // A path that depends on the current folder, or a whole volume, is never cleared: an
  // empty or wrong variable in the path must not empty a disk.
  if (!winpath::IsAbsolute(pattern) || IsVolumeRoot(files.FullPath(winpath::ExtractFilePath(pattern)))) return;
  auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionOnly);
  // Recursive with folders, so the list holds every subfolder below the pattern's folder as well
  // as each matching file, but never that folder itself.
  const FileSearch search{pattern, true, true};
  std::vector<std::string> found = SearchFiles(files, search);
  for (;;) {
    const size_t count = found.size();
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      // Each file is made writable first, so a read-only one can still be removed.
      files.SetAttributes(*it, platform::attr::kNormal);
      files.RemoveFile(*it);
    }
    // Folders go once they are empty; a pass may empty the ones above them.
    for (auto it = found.rbegin(); it != found.rend(); ++it) files.RemoveFolder(*it);
    found = SearchFiles(files, search);
    // A pass that removes nothing, as with a locked file, leaves the count unchanged and ends the
    // loop; otherwise another pass tries the folders this one emptied.
    if (found.size() == count) break;
  }
}

}  // namespace

bool ParseVersionText(std::string text, FourPartVersion& version, std::string& bad) {
  for (auto& part : version) {
    int32_t n = 0;
    size_t dot = text.find('.');
    if (dot != std::string::npos) {
      const std::string number = text.substr(0, dot);
      if (!text::ParseInt32(number, n)) {
        bad = number;
        return false;
      }
      text.erase(0, dot + 1);
    } else {
      if (!text::ParseInt32(text, n)) n = 0;
      text.clear();
    }
    part = uint32_t(n);
  }
  return true;
}

void RegisterFileQueries(script::CommandTable& table) {
  using namespace script::param;
  // Parameters are listed in the order Param(n) reads them, from 1; only Get File Version has its
  // result last.
  static const script::CommandSpec kCommands[] = {
      {.name = "Get File Version", .parameters = {Path("file"), Result("result")}, .handler = GetFileVersionCommand},
      {.name = "Check File Version",
       .parameters = {Result("result"), Path("file"), Flag("compare with file"), Path("reference file"),
                      Text("reference version")},
       .handler = CheckFileVersionCommand},
      {.name = "Does File/Folder Exist",
       .parameters = {Result("result"), Path("path"), Flag("file")},
       .handler = DoesFileOrFolderExistCommand},
      {.name = "Check Disk Space",
       .parameters = {Result("result"), Path("path"), Flag("free")},
       .handler = CheckDiskSpaceCommand},
      {.name = "Delete Files Recursive", .parameters = {Path("path")}, .handler = DeleteFilesRecursiveCommand},
  };
  table.Add(kCommands);
}

}  // namespace qv::system
