#include "tools/qvbuild/payload_layout.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/text.h"
#include "tools/qvbuild/ansi_text.h"
#include "zel/zip_writer.h"

namespace qv::authoring {
namespace fs = std::filesystem;
namespace {

bool IsOfflineBlock(const std::string& block) { return text::EqualsNoCase(block, "OFFLINE"); }

// A copy that keeps the file's time: the engine's overwrite decision may compare it.
bool CopyKeepingTime(const std::string& from, const std::string& to, std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(to).parent_path(), ec);
  if (!ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::last_write_time(to, fs::last_write_time(from, ec), ec);
  if (ec) error = "cannot copy " + from + " to " + to + ": " + ec.message();
  return !ec;
}

// The path inside an archive, as ZIP writes it: UTF-8 with forward slashes.
std::string EntryName(const std::string& block, const std::string& innerPath) {
  std::string name = AnsiToUtf8(block + "\\" + innerPath);
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

std::string HostPathOf(const std::string& root, const std::string& ansiPath) {
  std::string relative = AnsiToUtf8(ansiPath);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return (fs::path(root) / relative).string();
}

bool WriteBlockArchive(const std::string& archivePath, const std::vector<const PayloadFile*>& files,
                       const std::string& password, std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(archivePath).parent_path(), ec);
  zel::Error e;
  auto sink = zel::MakeFileSink(archivePath, e);
  if (!sink) {
    error = "cannot write " + archivePath + ": " + e.text;
    return false;
  }
  zel::ZipWriterOptions options;
  options.password = password;  // every entry AES-256 when the block has a password
  zel::ZipWriter writer(std::move(sink), options);
  for (const PayloadFile* f : files) {
    e = writer.AddFile(EntryName(f->block, f->innerPath), f->hostPath);
    if (e) break;
  }
  if (!e) e = writer.Finish();
  if (e) {
    error = "cannot write " + archivePath + ": " + e.text;
    std::error_code ignored;
    fs::remove(archivePath, ignored);
    return false;
  }
  return true;
}

LayoutReport WritePayloadLayout(const script::ScriptSections& sections, const std::vector<PayloadFile>& files,
                                const std::string& outputFolder) {
  LayoutReport report;
  if (files.empty()) return report;
  if (sections.mediaMode != 2) {
    const std::string data = (fs::path(outputFolder) / "data").string();
    for (const auto& f : files)
      if (!CopyKeepingTime(f.hostPath, HostPathOf(data, f.sourcePath), report.error)) return report;
    // The source marker: a maintenance run that is shown this folder knows it holds the
    // product's sources.
    std::ofstream marker(HostPathOf(data, sections.productCode), std::ios::binary);
    if (!marker) {
      report.error = "cannot write the source marker in " + data;
      return report;
    }
    report.written.push_back(data);
    return report;
  }

  // The engine's offline copy takes what is below the source folder's "offline\" to the
  // cache's "OFFLINE\", so the part of the source path after the block goes there.
  std::map<std::string, std::vector<const PayloadFile*>> webBlocks;  // upper-case name -> files
  std::map<std::string, std::string> blockNames;                      // upper-case name -> as written first
  const std::string offline = (fs::path(outputFolder) / "offline").string();
  bool anyOffline = false;
  for (const auto& f : files) {
    if (!IsOfflineBlock(f.block)) {
      std::string key = text::UpperCase(f.block);
      webBlocks[key].push_back(&f);
      blockNames.emplace(key, f.block);
      continue;
    }
    const std::string below = f.sourcePath.substr(f.block.size() + 1);
    if (!CopyKeepingTime(f.hostPath, HostPathOf(offline, below), report.error)) return report;
    anyOffline = true;
  }
  if (anyOffline) report.written.push_back(offline);

  script::Script script(sections);
  for (const auto& [key, blockFiles] : webBlocks) {
    const std::string& name = blockNames[key];
    const std::string archive = HostPathOf(outputFolder, name + ".7zip");
    const std::string password = script.GetWebMediaPassword(name);
    if (!WriteBlockArchive(archive, blockFiles, password, report.error)) return report;
    report.written.push_back(archive);
  }
  return report;
}

}  // namespace qv::authoring
