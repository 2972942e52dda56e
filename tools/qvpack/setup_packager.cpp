/*
 * Builds a setup's output files from host files and throws PackageError on the first fault. The
 * engine and the archive component are first cut to their image bytes, so that whatever followed
 * their last section is dropped. The script text and the language text are then appended after
 * those bytes. The support folder is zipped through the zel writer into NAME.res. Each file is
 * written whole, replacing any earlier one.
 */
#include "tools/qvpack/setup_packager.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/pe_image.h"
#include "zel/zip_writer.h"

namespace qv::tools {
namespace fs = std::filesystem;

namespace {

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackageError("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a, then b, truncating any existing file. The stream state is checked after close, so
// failures from the writes and the final flush both throw.
void WriteHostFile(const std::string& path, const std::string& a, const std::string& b = {}) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(a.data(), std::streamsize(a.size()));
  out.write(b.data(), std::streamsize(b.size()));
  out.close();
  if (!out) throw PackageError("cannot write " + path);
}

}  // namespace

// A stub of 0, or one past the file's end, means the headers describe sections the file does not
// hold. For example, a 40000-byte file whose last section ends at 36864 keeps only its first 36864
// bytes.
std::string ImageOf(const std::string& bytes, const std::string& what) {
  pe::Image image;
  std::string why;
  if (!pe::ParseHeaders(bytes, image, &why)) throw PackageError(what + " is not a Windows image: " + why);
  uint64_t stub = image.StubSize();
  if (stub == 0 || stub > bytes.size()) throw PackageError(what + " is cut short: its sections end beyond the file");
  return bytes.substr(0, size_t(stub));
}

PackageResult WritePackage(const PackageInput& in) {
  if (in.name.empty()) throw PackageError("the setup needs a name");
  std::error_code ec;
  // An existing folder is not an error. Only a real failure sets ec.
  fs::create_directories(in.outputFolder, ec);
  if (ec) throw PackageError("cannot create " + in.outputFolder + ": " + ec.message());

  PackageResult result;
  const std::string image = ImageOf(ReadHostFile(in.engine), in.engine);
  // stubSize is the offset at which the appended script text starts in NAME.exe.
  result.stubSize = image.size();
  result.exePath = (fs::path(in.outputFolder) / (in.name + ".exe")).string();
  WriteHostFile(result.exePath, image, in.scriptText.value_or(std::string()));

  if (in.supportFolder) {
    if (!fs::is_directory(*in.supportFolder)) throw PackageError("the support folder " + *in.supportFolder + " does not exist");
    result.resPath = (fs::path(in.outputFolder) / (in.name + ".res")).string();
    zel::Error error;
    auto sink = zel::MakeFileSink(result.resPath, error);
    if (!sink) throw PackageError("cannot write " + result.resPath + ": " + error.text);
    zel::ZipWriterOptions options;
    options.deterministic = in.deterministic;
    zel::ZipWriter writer(std::move(sink), options);
    // The || evaluates left to right, so Finish runs only when AddFolderTree succeeded, and error
    // holds whichever step failed.
    if ((error = writer.AddFolderTree(*in.supportFolder)) || (error = writer.Finish()))
      throw PackageError("cannot write " + result.resPath + ": " + error.text);
  }

  if (in.archiveComponent) {
    const std::string library = ImageOf(ReadHostFile(*in.archiveComponent), *in.archiveComponent);
    result.zelPath = (fs::path(in.outputFolder) / "zel.lib").string();
    // languageText follows the library image directly. When it is empty, only the image is
    // written.
    WriteHostFile(result.zelPath, library, in.languageText);
  }
  return result;
}

}  // namespace qv::tools
