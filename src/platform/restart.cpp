/*
 * Converts the pending restart operations between PendingFileOperation lists and the two forms the
 * systems keep them in: the NT multi-string value and the text of wininit.ini. Each form has a
 * parser and an appender. The NT appender re-parses the whole value and writes every pair back
 * with the new one last. The wininit appender inserts one line into the existing text. The Read
 * functions fetch the stored form and treat a missing value or file as holding no operations.
 * AddWininitRename checks the source, turns both paths into short names, then reads the file,
 * appends the line and writes the file back.
 */
#include "platform/restart.h"

#include "common/text.h"
#include "common/win_path.h"

namespace qv::platform {
namespace {

constexpr std::string_view kNtPrefix = "\\??\\";

std::string_view WithoutNtPrefix(std::string_view path) {
  // The prefix is removed only when the path starts with it; paths without it, or shorter than it,
  // come back unchanged.
  return path.substr(0, kNtPrefix.size()) == kNtPrefix ? path.substr(kNtPrefix.size()) : path;
}

// Callers pass lines that are already trimmed, so a header indented with spaces still counts.
bool IsSectionHeader(std::string_view line) { return !line.empty() && line.front() == '['; }

// Letter case is ignored, so "[Rename]" opens the section too.
bool IsRenameHeader(std::string_view line) { return text::EqualsNoCase(text::Trim(line), "[rename]"); }

// A missing wininit.ini is an empty one.
ErrorCode ReadWininit(FileSystem& files, const std::string& path, std::string& ini) {
  ini.clear();
  // Errors from reading an existing file pass through, and in that case `ini` is left in whatever
  // state the read left it.
  return files.FileExists(path) ? files.ReadWholeFile(path, ini) : kSuccess;
}

}  // namespace

std::vector<PendingFileOperation> ParsePendingRenames(std::string_view data) {
  std::vector<PendingFileOperation> operations;
  size_t pos = 0;
  // Returns the text up to the next zero, or up to the end when no zero follows. It then moves pos
  // past that zero, so after the last item pos is data.size() + 1 and the loop stops.
  auto next = [&]() {
    size_t end = data.find('\0', pos);
    if (end == std::string_view::npos) end = data.size();
    std::string_view item = data.substr(pos, end - pos);
    pos = end + 1;
    return item;
  };
  while (pos < data.size()) {
    std::string_view from = next();
    // The empty text after the last pair closes the list.
    if (from.empty()) break;
    // Source and target are taken as a pair, so a delete's empty target is consumed here and never
    // mistaken for the closing empty text. A source with nothing after it becomes a delete.
    std::string_view to = pos < data.size() ? next() : std::string_view();
    PendingFileOperation op;
    op.from = std::string(WithoutNtPrefix(from));
    if (!to.empty() && to.front() == '!') {
      op.replace = true;
      to.remove_prefix(1);
    }
    op.to = std::string(WithoutNtPrefix(to));
    operations.push_back(std::move(op));
  }
  return operations;
}

std::string AppendPendingRename(std::string_view data, const PendingFileOperation& op) {
  // Keep the pairs, drop the closing empty text (and any stray zeros after the last pair).
  std::string out;
  for (const auto& existing : ParsePendingRenames(data)) {
    out += std::string(kNtPrefix) + existing.from + '\0';
    if (!existing.to.empty()) out += std::string(existing.replace ? "!" : "") + std::string(kNtPrefix) + existing.to;
    out += '\0';
  }
  out += std::string(kNtPrefix) + op.from + '\0';
  if (!op.to.empty()) out += std::string(op.replace ? "!" : "") + std::string(kNtPrefix) + op.to;
  out += '\0';
  out += '\0';
  return out;
}

std::vector<PendingFileOperation> ParseWininitRenames(std::string_view ini) {
  std::vector<PendingFileOperation> operations;
  bool inRename = false;
  for (const auto& raw : text::SplitLines(ini)) {
    std::string_view line = text::Trim(raw);
    if (IsSectionHeader(line)) {
      inRename = IsRenameHeader(line);
      continue;
    }
    size_t eq = line.find('=');
    // Skips lines outside a [rename] section, lines without "=", and lines starting with ";". The
    // front() call never sees an empty line here, because an "=" was found.
    if (!inRename || eq == std::string_view::npos || line.front() == ';') continue;
    std::string_view target = text::Trim(line.substr(0, eq));
    PendingFileOperation op;
    op.from = std::string(text::Trim(line.substr(eq + 1)));
    // A "NUL" target (any letter case) leaves `to` empty, which marks a delete.
    if (!text::EqualsNoCase(target, "NUL")) op.to = std::string(target);
    // Every rename counts as replacing, since 9x always replaces the target.
    op.replace = !op.to.empty();
    operations.push_back(std::move(op));
  }
  return operations;
}

std::string AppendWininitRename(std::string_view ini, const PendingFileOperation& op) {
  const std::string entry = (op.to.empty() ? std::string("NUL") : op.to) + "=" + op.from + "\r\n";
  // The new line goes at the end of the first [rename] section, so it runs after the
  // entries already there.
  size_t pos = 0;
  size_t insertAt = std::string_view::npos;
  bool inRename = false;
  // Walks the text line by line, keeping byte offsets, so the insertion point can be placed
  // exactly at the start of a line.
  while (pos < ini.size()) {
    size_t end = ini.find('\n', pos);
    size_t next = end == std::string_view::npos ? ini.size() : end + 1;
    std::string_view line = text::Trim(ini.substr(pos, next - pos));
    if (IsSectionHeader(line)) {
      if (inRename) {
        // The next header after the first [rename] section marks where that section ends. The new
        // line goes just before that header, and later [rename] sections are never looked at.
        insertAt = pos;
        break;
      }
      inRename = IsRenameHeader(line);
    }
    pos = next;
  }
  std::string out(ini);
  // The [rename] section runs to the end of the text, so the line is added at the end.
  if (inRename && insertAt == std::string_view::npos) insertAt = out.size();
  if (insertAt != std::string_view::npos) {
    // A last line without its line break gets one first.
    if (insertAt == out.size() && !out.empty() && out.back() != '\n') {
      out += "\r\n";
      insertAt = out.size();
    }
    out.insert(insertAt, entry);
    return out;
  }
  // There is no [rename] section, so a new one is added at the end, after the last line has been
  // given its line break. An empty file becomes just the header and the entry.
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out + "[rename]\r\n" + entry;
}

std::string WininitPath(const std::string& windowsFolder) { return winpath::Combine(windowsFolder, "WININIT.INI"); }

ErrorCode ReadPendingRenames(Registry& registry, std::vector<PendingFileOperation>& operations) {
  operations.clear();
  RegValue value;
  ErrorCode e =
      registry.ReadValue(RegRoot::LocalMachine, kSessionManagerKey, kPendingRenamesValue, value, RegView::Default);
  // A missing value means no operations are pending and counts as success. Any other error is
  // returned with `operations` left empty.
  if (e == kErrorFileNotFound) return kSuccess;
  if (e) return e;
  operations = ParsePendingRenames(value.data);
  return kSuccess;
}

ErrorCode ReadWininitRenames(FileSystem& files, const std::string& wininitPath,
                             std::vector<PendingFileOperation>& operations) {
  operations.clear();
  std::string ini;
  if (ErrorCode e = ReadWininit(files, wininitPath, ini)) return e;
  operations = ParseWininitRenames(ini);
  return kSuccess;
}

ErrorCode AddWininitRename(FileSystem& files, const std::string& wininitPath, PendingFileOperation op) {
  // NT looks for the source only when it restarts; here it must be there now.
  if (!files.FileExists(op.from) && !files.FolderExists(op.from)) return kErrorFileNotFound;
  std::string from = files.ShortPathName(op.from);
  // An empty name would make a line that renames nothing.
  if (from.empty()) return kErrorFileNotFound;
  op.from = from;
  if (!op.to.empty()) {
    std::string to = files.ShortPathName(op.to);
    if (to.empty()) {
      // When the target does not exist yet, only its folder can be shortened. The short form of
      // the full path's folder is joined with the target's own name as given, and a missing folder
      // fails with kErrorPathNotFound.
      std::string folder = files.ShortPathName(winpath::ExtractFilePath(files.FullPath(op.to)));
      if (folder.empty()) return kErrorPathNotFound;
      to = winpath::Combine(folder, winpath::ExtractFileName(op.to));
    }
    op.to = to;
  }
  std::string ini;
  // The file is read and written back whole, so this call sees the entries earlier calls added. A
  // missing file starts from empty text.
  if (ErrorCode e = ReadWininit(files, wininitPath, ini)) return e;
  return files.WriteWholeFile(wininitPath, AppendWininitRename(ini, op));
}

}  // namespace qv::platform
