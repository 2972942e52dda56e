#include "tools/qvbuild/payload_plan.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "common/text.h"
#include "common/utf8.h"
#include "platform/sim/sim_code_page.h"
#include "tools/qvbuild/ansi_text.h"
#include "tools/qvbuild/guid.h"

namespace qv::authoring {
namespace fs = std::filesystem;
namespace {

std::string Backslashes(std::string s) {
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

bool PlainAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x80; });
}

// Characters a Windows file name cannot hold (the host may allow them).
bool WindowsName(std::string_view name) {
  for (unsigned char c : name)
    if (c < ' ' || std::string_view("\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) return false;
  return !name.empty() && name != "." && name != "..";
}

// The code pages the builder has tables for are those of the simulated machine: 1252,
// 1251 and 932. A plain ASCII name fits every code page.
enum class Fit { Yes, No, Unknown };
Fit FitsCodePage(int32_t number, std::string_view utf8) {
  if (PlainAscii(utf8)) return Fit::Yes;
  const auto& page = platform::sim::SimCodePageOf(static_cast<uint32_t>(number));
  if (static_cast<int32_t>(page.Number()) != number) return Fit::Unknown;
  std::u16string wide = utf8::ToUtf16(utf8);
  return page.ToUtf16(page.FromUtf16(wide)) == wide ? Fit::Yes : Fit::No;
}

bool HasExtension(std::string_view relative, std::string_view extension) {
  return relative.size() > extension.size() &&
         text::EqualsNoCase(relative.substr(relative.size() - extension.size()), extension);
}

// The second line of a file's pair: the destination sub-folder for Install Files; for
// Install Assembly the assembly's name, by which the uninstall removes it from the cache
// (a cached assembly's file is named after it); nothing for the others.
std::string GroupLine(std::string_view command, const std::string& destination, const std::string& name) {
  if (command == "Install Assembly") return name.substr(0, name.rfind('.'));
  return destination;
}

struct ListedFile {
  std::string relative;  // UTF-8, '/' between folders
  fs::path path;
};

// The engine runs the last file of an Install Service group as the service and registers
// the first file of an Install ODBC Driver group as the driver: the service's one program
// goes last, and the author hears when the name order decides otherwise.
void OrderForCommand(const PayloadLine& line, std::vector<ListedFile>& found, Diagnostics& d) {
  if (found.empty()) return;
  auto warn = [&](const std::string& message) { d.Warning(line.sourceFile, line.at, message); };
  if (line.command == "Install Service") {
    auto isProgram = [](const ListedFile& f) { return HasExtension(f.relative, ".exe"); };
    if (std::count_if(found.begin(), found.end(), isProgram) == 1)
      std::stable_partition(found.begin(), found.end(), [&](const ListedFile& f) { return !isProgram(f); });
    else
      warn("the service runs the last file of the group, \"" + found.back().relative +
           "\"; keep one .exe in the folder to make it the service program");
  } else if (line.command == "Install ODBC Driver" && !HasExtension(found.front().relative, ".dll")) {
    warn("the driver registered is the first file of the group (in name order), \"" + found.front().relative + "\"");
  }
}

}  // namespace

bool TakesPayload(std::string_view command) {
  return command == "Install Files" || TakesFilesFlat(command);
}

bool TakesFilesFlat(std::string_view command) {
  return command == "Install Assembly" || command == "Install Service" || command == "Install ODBC Driver";
}

// Folder ids are made from the header id and the sub-folder, so a rebuild gives the same
// source paths; they are unique in the build, so a path inside a block's archive (folder
// id and file name) never names two files.
std::string PayloadPlanner::FolderId(const std::string& header, const std::string& subFolder) {
  const std::string key = header + "\n" + subFolder;
  auto known = folderIds_.find(key);
  if (known != folderIds_.end()) return known->second;
  for (int n = 0;; ++n) {
    auto digest = Sha1(key + "\n" + std::to_string(n));
    char id[9];
    std::snprintf(id, sizeof id, "%02X%02X%02X%02X", digest[0], digest[1], digest[2], digest[3]);
    if (takenIds_.insert(id).second) return folderIds_[key] = id;
  }
}

void PayloadPlanner::AddLine(const PayloadLine& line) {
  auto fail = [&](const std::string& message) { d_.Error(line.sourceFile, line.at, message); };
  if (line.media.size() < 2 || line.media.back() != '\\') {
    fail("the media block of a line with @files is written with its trailing backslash, such as OFFLINE\\ (@media)");
    return;
  }
  const std::string block = line.media.substr(0, line.media.size() - 1);
  if (!WindowsName(block)) {
    fail("the media block \"" + AnsiToUtf8(block) + "\" cannot name a folder or an archive file");
    return;
  }

  std::error_code ec;
  const fs::path folder(line.folder);
  auto status = fs::status(folder, ec);
  if (!fs::exists(status)) {
    fail("the folder \"" + line.folder + "\" of @files does not exist");
    return;
  }
  if (!fs::is_directory(status)) {
    fail("\"" + line.folder + "\" of @files is not a folder");
    return;
  }
  std::vector<ListedFile> found;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_directory(kind)) continue;
    std::string relative = it->path().lexically_relative(folder).generic_string();
    if (!it->is_regular_file(kind)) {
      fail("\"" + relative + "\" below \"" + line.folder + "\" is not a file the builder can read");
      continue;
    }
    found.push_back({relative, it->path()});
  }
  if (ec) {
    fail("cannot list the folder \"" + line.folder + "\": " + ec.message());
    return;
  }
  std::sort(found.begin(), found.end(), [](const ListedFile& a, const ListedFile& b) { return a.relative < b.relative; });
  if (found.empty()) d_.Warning(line.sourceFile, line.at, "the folder \"" + line.folder + "\" holds no files");
  OrderForCommand(line, found, d_);

  const bool flat = TakesFilesFlat(line.command);
  const bool webArchive = s_.mediaMode == 2 && !text::EqualsNoCase(block, "OFFLINE");
  s_.fileGroups.push_back(line.header);
  s_.fileGroups.push_back("NEWHEADER");
  std::map<std::string, std::string> targets;  // upper-case target below the line's folder -> file
  for (const auto& f : found) {
    const std::string where = "\"" + f.relative + "\" below \"" + line.folder + "\"";
    bool names = true;
    for (const auto& part : fs::path(f.relative)) names = names && WindowsName(part.string());
    if (!names) {
      fail(where + ": a Windows file name cannot hold \\ : * ? \" < > | or control characters");
      continue;
    }
    AnsiFault fault;
    auto ansi = Utf8ToAnsi(f.relative, &fault);
    if (!ansi) {
      fail(where + ": " + fault.reason);
      continue;
    }
    switch (FitsCodePage(s_.fileNameCodePage, f.relative)) {
      case Fit::Yes:
        break;
      case Fit::No:
        fail(where + ": the name cannot be written in the file-name code page " +
             std::to_string(s_.fileNameCodePage) + " (FileNameCodePage)");
        continue;
      case Fit::Unknown:
        fail(where + ": the builder cannot check names that are not plain ASCII against code page " +
             std::to_string(s_.fileNameCodePage) + " (it knows 1252, 1251 and 932)");
        continue;
    }
    const std::string relative = Backslashes(*ansi);
    const size_t slash = relative.rfind('\\');
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const std::string subFolder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    const std::string destination = flat ? std::string() : subFolder;
    const std::string target = destination.empty() ? name : destination + "\\" + name;
    auto [other, fresh] = targets.emplace(text::UpperCase(target), f.relative);
    if (!fresh) {
      fail(where + " and \"" + other->second + "\" would both be installed as \"" + AnsiToUtf8(target) + "\"");
      continue;
    }
    uint64_t size = fs::file_size(f.path, ec);
    if (ec) {
      fail("cannot read " + where + ": " + ec.message());
      ec.clear();
      continue;
    }
    const std::string folderId = FolderId(line.header, subFolder);
    PayloadFile file;
    file.hostPath = f.path.string();
    file.block = block;
    file.innerPath = folderId + "\\" + name;
    file.sourcePath = block + "\\" + line.header + "\\" + file.innerPath;
    file.size = size;
    s_.fileGroups.push_back(file.sourcePath);
    s_.fileGroups.push_back(GroupLine(line.command, destination, name));
    if (webArchive) {
      s_.extractionMap.push_back(block);
      s_.extractionMap.push_back(file.innerPath);
      s_.extractionMap.push_back(block + "\\" + line.header + "\\" + folderId + "\\");
    }
    total_ += size;
    files_.push_back(std::move(file));
  }
}

}  // namespace qv::authoring
