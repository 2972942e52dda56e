#pragma once
// Reading ZIP archives: the central directory (with ZIP64 end records and extra fields),
// and the data of one entry, stored or deflated, checked against its CRC-32, and for an
// AES-encrypted entry decrypted and checked against its authentication code. Every size
// and offset read from the archive is checked against the file before it is used, so a
// damaged or hostile archive gives an error, never a read outside the file or an
// allocation the file does not back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zel/zel_error.h"
#include "zel/zel_io.h"
#include "zel/zip_aes.h"

namespace zel {

struct ZipEntry {
  std::string name;  // as listed: backslashes, no trailing separator, system code page
  uint16_t method = 0;
  uint16_t flags = 0;
  bool folder = false;
  bool encrypted = false;
  uint32_t crc32 = 0;
  uint64_t size = 0;
  uint64_t packedSize = 0;
  uint64_t localHeaderOffset = 0;  // already corrected for data before the archive
  uint64_t lastWrite = 0;          // FILETIME ticks, UTC; 0 when unknown
  uint32_t attributes = 0;         // Windows attribute bits (kAttrFolder for folders)
  aes::EntryAes aes;               // of an AES-encrypted entry (method 99); strength 0 otherwise

  // A file whose data can be read only with the password.
  bool NeedsPassword() const { return aes.strength != 0 && !folder; }
};

// Receives the data of an entry in pieces; a failure stops the reading and is returned.
using DataSink = std::function<Error(const char* data, size_t size)>;

class ZipReader {
 public:
  // Opens and lists the archive. ZEL_ERROR_ARCHIVE_NOT_FOUND when the file does not
  // exist, ZEL_ERROR_CANNOT_OPEN when it cannot be read or is not a sound ZIP archive.
  static Error Open(Io& io, const std::string& path, std::unique_ptr<ZipReader>& reader);

  const std::vector<ZipEntry>& Entries() const { return entries_; }
  const std::string& Path() const { return path_; }

  // Derives the keys of an entry that NeedsPassword from the password and the entry's
  // salt; ZEL_ERROR_CANNOT_OPEN when the password is empty or its verifier does not match.
  Error UnlockEntry(const ZipEntry& entry, std::string_view password, aes::Keys& keys);

  // Streams the entry's uncompressed data to `sink`; ZEL_ERROR_DATA when the data is
  // damaged (bad local header, cut short, bad deflate stream, wrong size, CRC or
  // authentication code). An entry that NeedsPassword needs the keys UnlockEntry gave.
  // The sink may have received data before damage shows: callers drop what it got.
  Error ReadEntry(const ZipEntry& entry, const DataSink& sink, const aes::Keys* keys = nullptr);

  // Why an entry cannot be extracted (ZEL_ERROR_ENCRYPTED for an encryption other than
  // AES, ZEL_ERROR_UNSUPPORTED_METHOD), or ZEL_OK.
  static Error CheckExtractable(const ZipEntry& entry);

 private:
  ZipReader(Io& io, std::string path, std::unique_ptr<InputFile> file)
      : io_(io), path_(std::move(path)), file_(std::move(file)) {}
  Error Load();
  Error Damaged(const std::string& why) const;
  Error OpenFailure(const Error& error, const std::string& why) const;
  Error ReadAt(uint64_t offset, void* buffer, size_t size, std::string& why);
  Error DataStart(const ZipEntry& entry, uint64_t& start);
  class PackedData;
  Error ReadStored(const ZipEntry& entry, PackedData& data, const DataSink& sink, uint32_t& crc);
  Error ReadDeflated(const ZipEntry& entry, PackedData& data, const DataSink& sink, uint32_t& crc);

  Io& io_;
  std::string path_;
  std::unique_ptr<InputFile> file_;
  uint64_t fileSize_ = 0;
  uint64_t dataEnd_ = 0;  // where entry data must end: the start of the central directory
  std::vector<ZipEntry> entries_;
};

}  // namespace zel
