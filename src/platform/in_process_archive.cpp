/*
 * Lets the zel archive library list and extract archives inside this process, through the
 * platform's FileSystem and Locale instead of the library's own file access. FileSystemIo adapts
 * the FileSystem to zel::Io and wraps each reader or writer it opens in an input or output
 * adapter. Every platform error code passes through Failed, which fills zel::IoError and yields
 * false. InProcessArchiveComponent owns both the Io adapter and the zel::Component that reads
 * files through it, and forwards each ArchiveComponent call to that component.
 */
#include "platform/in_process_archive.h"

#include "common/utf8.h"
#include "zel/zel_component.h"
#include "zel/zel_io.h"

namespace qv::platform {
namespace {

// Both a missing file and a missing path count as not found; the reason is the standard text. It
// always returns false, so callers can write `code == kSuccess || Failed(code, error)` and return
// the result.
bool Failed(ErrorCode code, zel::IoError& error) {
  error.notFound = code == kErrorFileNotFound || code == kErrorPathNotFound;
  error.reason = StandardErrorText(code);
  return false;
}

class FileSystemInput final : public zel::InputFile {
 public:
  explicit FileSystemInput(std::unique_ptr<FileReader> reader) : reader_(std::move(reader)) {}
  bool Read(void* buffer, size_t count, size_t& got, zel::IoError& error) override {
    ErrorCode code = reader_->Read(buffer, count, got);
    return code == kSuccess || Failed(code, error);
  }
  bool Seek(uint64_t position, zel::IoError& error) override {
    ErrorCode code = reader_->Seek(position);
    return code == kSuccess || Failed(code, error);
  }
  // The size passes straight through; this call has no way to report an error.
  uint64_t Size() override { return reader_->Size(); }

 private:
  std::unique_ptr<FileReader> reader_;
};

class FileSystemOutput final : public zel::OutputFile {
 public:
  explicit FileSystemOutput(std::unique_ptr<FileWriter> writer) : writer_(std::move(writer)) {}
  bool Write(const void* data, size_t count, zel::IoError& error) override {
    ErrorCode code = writer_->Write(data, count);
    return code == kSuccess || Failed(code, error);
  }
  bool Close(zel::IoError& error) override {
    ErrorCode code = writer_->Close();
    return code == kSuccess || Failed(code, error);
  }

 private:
  std::unique_ptr<FileWriter> writer_;
};

// The archive code's file access on a FileSystem of the platform. The FileSystem has no
// call for file times, so extracted files keep the time of their writing.
class FileSystemIo final : public zel::Io {
 public:
  FileSystemIo(FileSystem& files, Locale& locale) : files_(files), locale_(locale) {}

  std::unique_ptr<zel::InputFile> OpenRead(const std::string& path, zel::IoError& error) override {
    ErrorCode code = kSuccess;
    auto reader = files_.OpenRead(path, code);
    // The comma operator fills `error` through Failed first, then the function returns null.
    if (!reader) return Failed(code, error), nullptr;
    return std::make_unique<FileSystemInput>(std::move(reader));
  }
  std::unique_ptr<zel::OutputFile> OpenWrite(const std::string& path, zel::IoError& error) override {
    ErrorCode code = kSuccess;
    auto writer = files_.OpenWrite(path, code);
    if (!writer) return Failed(code, error), nullptr;
    return std::make_unique<FileSystemOutput>(std::move(writer));
  }
  bool CreateFolder(const std::string& path, zel::IoError& error) override {
    ErrorCode code = files_.CreateFolder(path);
    // An existing path counts as created only when it is a folder, so a file of that name still
    // fails with kErrorAlreadyExists.
    if (code == kSuccess || (code == kErrorAlreadyExists && files_.FolderExists(path))) return true;
    return Failed(code, error);
  }
  bool Stat(const std::string& path, zel::FileInfo& info) override {
    uint32_t attributes = 0;
    // Returns false without an error report when the attributes cannot be read or come back as
    // attr::kInvalid.
    if (files_.Attributes(path, attributes) != kSuccess || attributes == attr::kInvalid) return false;
    info = {};
    info.attributes = attributes;
    info.folder = (attributes & attr::kDirectory) != 0;
    // Only files get a size; a folder keeps the zero set by the reset above.
    if (!info.folder) files_.FileSize(path, info.size);
    return true;
  }
  bool RemoveFile(const std::string& path, zel::IoError& error) override {
    ErrorCode code = files_.RemoveFile(path);
    return code == kSuccess || Failed(code, error);
  }
  bool SetAttributes(const std::string& path, uint32_t attributes, zel::IoError& error) override {
    ErrorCode code = files_.SetAttributes(path, attributes);
    return code == kSuccess || Failed(code, error);
  }
  bool SetLastWrite(const std::string&, uint64_t, zel::IoError&) override { return true; }
  // The conversion goes through UTF-16, so a character the ANSI code page lacks becomes the
  // system's default character.
  std::string Utf8ToAnsi(std::string_view utf8) override { return locale_.Utf16ToAnsi(utf8::ToUtf16(utf8)); }

 private:
  FileSystem& files_;
  Locale& locale_;
};

class InProcessArchiveComponent final : public ArchiveComponent {
 public:
  // io_ is declared before component_, so it is constructed first and is ready when component_
  // takes it; swapping the members would hand the component an Io that is not yet built.
  InProcessArchiveComponent(FileSystem& files, Locale& locale) : io_(files, locale), component_(io_) {}

  // The unnamed int32_t parameters of the library's signature are accepted and dropped; only the
  // archive, the password callback, the password and the output pointers reach the component.
  void* OpenListArchive(const char* archive, int32_t, ZelPasswordCallback passwordCallback, int32_t, int32_t,
                        int32_t, const char* password, ZelEntry** entries, int32_t* count) override {
    return component_.OpenListArchive(archive, passwordCallback, password, entries, count);
  }
  void CloseListArchive(void* handle) override { component_.CloseListArchive(handle); }
  int32_t ExtractArchive(const char* archive, int32_t, const char* destination, const TSZW_TARGETFILES* targets,
                         int32_t overwriteExisting, const char* password, ZelPasswordCallback passwordCallback,
                         ZelProgressCallback progressCallback, ZelContinueCallback continueCallback,
                         ZelOverwriteCallback overwriteCallback) override {
    return component_.ExtractArchive(archive, destination, targets, overwriteExisting, password, passwordCallback,
                                     progressCallback, continueCallback, overwriteCallback);
  }
  // The argument is ignored; the code comes from zel::Component's static LastError, not from this
  // instance.
  int32_t GetLastArchiveError(int32_t) override { return zel::Component::LastError(); }
  std::string GetLastArchiveErrorText() override { return zel::Component::LastErrorText(); }

 private:
  FileSystemIo io_;
  zel::Component component_;
};

}  // namespace

// The result holds references to `files` and `locale` through its Io, so both must outlive it.
std::unique_ptr<ArchiveComponent> MakeInProcessArchiveComponent(FileSystem& files, Locale& locale) {
  return std::make_unique<InProcessArchiveComponent>(files, locale);
}

}  // namespace qv::platform
