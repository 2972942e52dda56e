/*
 * Keeps the simulated assembly cache as plain files. FolderOf maps an assembly name to a folder
 * under the Windows folder. Install copies the file there and appends its reference to
 * references.txt. Uninstall drops one reference and deletes the whole folder once none is left.
 * Both need a Microsoft.NET folder under the Windows folder, and both match references through
 * Lines and SameReference on scheme and identifier, while the description travels only as text.
 */
#include "platform/sim/sim_assembly_cache.h"

#include "common/text.h"
#include "common/win_path.h"
#include "platform/sim/os_profiles.h"

namespace qv::platform::sim {
namespace {

// One line of references.txt, with the three fields joined by tabs and no line break; Install
// appends the "\r\n" itself.
std::string Line(const AssemblyReference& r) { return r.scheme + "\t" + r.identifier + "\t" + r.description; }

// The lines of the references file, a line of each reference.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  // The list is split on "\r\n". Empty lines are skipped because of the end > at test, and a last
  // line without a break is still returned.
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    if (end > at) lines.push_back(bytes.substr(at, end - at));
    // Jumps over the two break bytes. At the end of the text this lands past bytes.size(), which
    // ends the loop.
    at = end + 2;
  }
  return lines;
}

// The same reference: scheme and identifier (the description is only shown).
bool SameReference(const std::string& line, const AssemblyReference& r) {
  // The prefix match includes the tab after the identifier, so "{P-1}" does not match a line for
  // "{P-10}". Scheme and identifier compare without regard to case.
  return text::StartsWithNoCase(line, r.scheme + "\t" + r.identifier + "\t");
}

}  // namespace

// Read on each call from the system's current profile, so a profile change moves the cache folder
// too.
std::string SimAssemblyCache::Windows() const { return KnownFoldersOf(system_.Profile()).windows; }

std::string SimAssemblyCache::FolderOf(const std::string& assemblyName) const {
  std::string bare = assemblyName.substr(0, assemblyName.find(','));
  return winpath::IncludeTrailingBackslash(Windows()) + "assembly\\GAC\\" + bare;
}

ErrorCode SimAssemblyCache::Install(const std::string& file, const AssemblyReference& reference, bool forceRefresh) {
  if (!files_.FolderExists(winpath::IncludeTrailingBackslash(Windows()) + "Microsoft.NET")) return kErrorModNotFound;
  if (!files_.FileExists(file)) return kErrorFileNotFound;
  std::string name = winpath::ExtractFileName(file);
  // The extension is cut at the last dot, so "Photo.Core.dll" gives the folder name "Photo.Core".
  // A name without a dot is used whole.
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  const std::string folder = FolderOf(name);
  if (ErrorCode e = files_.CreateFolderTree(folder)) return e;
  const std::string target = folder + "\\" + winpath::ExtractFileName(file);
  // Without forceRefresh a copy already in the cache stays, even when the source file has changed.
  // With it, the copy always overwrites.
  if (forceRefresh || !files_.FileExists(target))
    if (ErrorCode e = files_.CopyFileTo(file, target, true)) return e;
  std::string bytes;
  const std::string list = folder + "\\references.txt";
  // A missing list leaves bytes empty, so the first reference finds no lines and is appended,
  // which creates the file.
  if (files_.FileExists(list) && files_.ReadWholeFile(list, bytes) != kSuccess) return kErrorReadFault;
  for (const auto& line : Lines(bytes))
    if (SameReference(line, reference)) return kSuccess;
  return files_.AppendToFile(list, Line(reference) + "\r\n");
}

ErrorCode SimAssemblyCache::Uninstall(const std::string& name, const AssemblyReference& reference) {
  if (!files_.FolderExists(winpath::IncludeTrailingBackslash(Windows()) + "Microsoft.NET")) return kErrorModNotFound;
  const std::string folder = FolderOf(name);
  if (!files_.FolderExists(folder)) return kErrorFileNotFound;
  const std::string list = folder + "\\references.txt";
  std::string bytes, kept;
  files_.ReadWholeFile(list, bytes);
  bool found = false;
  for (const auto& line : Lines(bytes)) {
    // Only the first matching line is dropped. Every other line is kept and rewritten with its
    // "\r\n".
    if (!found && SameReference(line, reference)) found = true;
    else kept += line + "\r\n";
  }
  if (!found) return kErrorNotFound;
  // With no reference left, the assembly's folder goes away together with its file and the list.
  if (kept.empty()) return files_.DeleteTree(folder, true);
  return files_.WriteWholeFile(list, kept);
}

}  // namespace qv::platform::sim
