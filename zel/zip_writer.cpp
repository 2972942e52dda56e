/*
 * Builds ZIP archives through a ZipSink, which is either a host file or a caller's string. Each
 * Add call wraps its input in a Source and hands it to WriteEntry. WriteEntry writes a placeholder
 * local header, then streams the data through CopyData, which deflates and optionally encrypts
 * with AES. If deflating gained nothing, WriteEntry rewrites the data stored, then seeks back to
 * rewrite the header with the real CRC and sizes. WriteEntry also appends a CentralRecord to
 * central_ and moves end_ to the entry's end. Finish later writes the central directory at end_
 * from those records, adds the ZIP64 and classic end records, cuts the sink to its final size and
 * refuses further entries.
 */
#include "zel/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "zel/dos_time.h"
#include "zel/zel_io.h"
#include "zel/zip_crypto.h"
#include "zel/zip_format.h"

namespace zel {
namespace fs = std::filesystem;
using zip::Put16;
using zip::Put32;
using zip::Put64;

namespace {

// Size of the read and deflate-output buffers, and the buffered central directory size at which
// Finish flushes to the sink.
constexpr size_t kChunk = 256 * 1024;
constexpr uint16_t kVersionDefault = 20;
constexpr uint16_t kVersionStored = 10;
constexpr uint16_t kVersionZip64 = 45;
constexpr uint16_t kVersionAes = 51;
// Every encrypted entry uses this strength; WriteData sizes the salt from it and WriteEntry the
// overhead.
constexpr uint8_t kWrittenStrength = aes::kStrength256;

class FileSink final : public ZipSink {
 public:
  // The stream is opened for reading and writing with truncation, so an existing file is emptied;
  // MakeFileSink checks IsOpen to see whether that worked.
  FileSink(std::string path) : path_(std::move(path)) {
    file_.open(path_, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  }
  bool IsOpen() const { return file_.is_open(); }
  Error Write(const void* data, size_t size) override {
    file_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file_) return Failed();
    // position_ mirrors the put pointer so Position needs no stream query, and it only advances
    // after a write that left the stream good.
    position_ += size;
    return {};
  }
  Error Seek(uint64_t position) override {
    file_.seekp(static_cast<std::streamoff>(position));
    if (!file_) return Failed();
    position_ = position;
    return {};
  }
  uint64_t Position() const override { return position_; }
  Error Finish(uint64_t size) override {
    file_.close();
    if (!file_) return Failed();
    std::error_code ec;
    // Bytes past `size` can remain from an entry first written deflated and then rewritten shorter
    // as stored. For example, a last entry of 500 deflated bytes is rewritten as 400 stored bytes,
    // and a 60-byte directory and end follow. That leaves 40 stale bytes, which this resize cuts
    // off.
    if (fs::file_size(path_, ec) != size) fs::resize_file(path_, size, ec);
    if (ec) return Fail(ZEL_ERROR_WRITE, "The archive " + path_ + " cannot be written: " + ec.message());
    return {};
  }

 private:
  Error Failed() { return Fail(ZEL_ERROR_WRITE, "The archive " + path_ + " cannot be written"); }
  std::string path_;
  std::fstream file_;
  uint64_t position_ = 0;
};

class MemorySink final : public ZipSink {
 public:
  // Keeps a reference to the caller's string, which must outlive the sink; clearing it makes the
  // archive start at byte 0.
  explicit MemorySink(std::string& bytes) : bytes_(bytes) { bytes_.clear(); }
  Error Write(const void* data, size_t size) override {
    // A write past the current end grows the string, while writes over earlier bytes, such as
    // header rewrites, leave its size alone.
    if (position_ + size > bytes_.size()) bytes_.resize(static_cast<size_t>(position_ + size));
    std::copy_n(static_cast<const char*>(data), size, bytes_.begin() + static_cast<ptrdiff_t>(position_));
    position_ += size;
    return {};
  }
  Error Seek(uint64_t position) override {
    position_ = position;
    return {};
  }
  uint64_t Position() const override { return position_; }
  Error Finish(uint64_t size) override {
    // Cuts off any stale tail left by a shortened rewrite, as FileSink::Finish does.
    bytes_.resize(static_cast<size_t>(size));
    return {};
  }

 private:
  std::string& bytes_;
  uint64_t position_ = 0;
};

// True when every byte is below 0x80; both header writers use it to set the UTF-8 flag only on
// names that need it.
bool IsPlainAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Converts the file clock to system-clock seconds since the Unix epoch; on error it returns
// kNoTime with `ec` set, and MetaFor then keeps the fixed time.
int64_t UnixTimeOf(const fs::path& path, std::error_code& ec) {
  auto stamp = fs::last_write_time(path, ec);
  if (ec) return ZipWriter::kNoTime;
  auto sys = std::chrono::file_clock::to_sys(stamp);
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

// Breaks a Unix time into local calendar fields, as DOS times are local; a failed conversion
// yields a default CivilTime.
CivilTime LocalCivil(int64_t unixTime) {
  std::time_t t = static_cast<std::time_t>(unixTime);
  std::tm tm{};
#ifdef _WIN32
  if (localtime_s(&tm, &t) != 0) return CivilTime{};
#else
  if (!localtime_r(&t, &tm)) return CivilTime{};
#endif
  return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

// Per-entry time and attribute data, shared by the local header and its central record; the
// defaults are the fixed time used for deterministic output or unknown times.
struct ZipWriter::Meta {
  uint16_t dosDate = 0x21;  // 1980-01-01
  uint16_t dosTime = 0;
  bool hasUnixTime = false;
  int64_t unixTime = 0;
  uint32_t attributes = 0;  // Windows attribute bits
  bool folder = false;
};

// What Finish needs to write one central directory entry, recorded by WriteEntry once the local
// header holds its final values.
struct ZipWriter::CentralRecord {
  std::string name;
  Meta meta;
  // For an encrypted entry this is the AES method, and `aes.method` holds the real one.
  uint16_t method = 0;
  aes::EntryAes aes;  // strength 0: not encrypted
  uint16_t versionNeeded = kVersionDefault;
  uint32_t crc = 0;
  uint64_t size = 0;
  uint64_t packedSize = 0;
  uint64_t offset = 0;
};

// Entry input for CopyData: Read fills up to `size` bytes and reports zero at the end, and Rewind
// restarts from the beginning for the stored rewrite.
class ZipWriter::Source {
 public:
  virtual ~Source() = default;
  virtual Error Read(char* buffer, size_t size, size_t& got) = 0;
  virtual Error Rewind() = 0;
};

namespace {

class BytesSource final : public ZipWriter::Source {
 public:
  explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
  Error Read(char* buffer, size_t size, size_t& got) override {
    // at_ never passes the view's size, so the remaining count cannot underflow; at the end `got`
    // is 0.
    got = std::min(size, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, got, buffer);
    at_ += got;
    return {};
  }
  Error Rewind() override {
    at_ = 0;
    return {};
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

class HostFileSource final : public ZipWriter::Source {
 public:
  explicit HostFileSource(std::string path) : path_(std::move(path)) { file_.open(path_, std::ios::binary); }
  bool IsOpen() const { return file_.is_open(); }
  Error Read(char* buffer, size_t size, size_t& got) override {
    file_.read(buffer, static_cast<std::streamsize>(size));
    got = static_cast<size_t>(file_.gcount());
    // A short final read sets failbit together with eofbit, which is the normal end; only a bad
    // stream, or a failure without end of file, is an error.
    if (file_.bad() || (!file_ && !file_.eof())) return Failed();
    return {};
  }
  Error Rewind() override {
    // The flags must be cleared first, since eofbit and failbit from the last read would make
    // seekg fail.
    file_.clear();
    file_.seekg(0);
    return file_ ? Error{} : Failed();
  }

 private:
  Error Failed() const { return Fail(ZEL_ERROR_GENERAL, "The file " + path_ + " cannot be read"); }
  std::string path_;
  std::ifstream file_;
};

}  // namespace

// Returns null and sets `error` when the file cannot be created; on success `error` is cleared.
std::unique_ptr<ZipSink> MakeFileSink(const std::string& hostPath, Error& error) {
  auto sink = std::make_unique<FileSink>(hostPath);
  if (!sink->IsOpen()) {
    error = Fail(ZEL_ERROR_WRITE, "The archive " + hostPath + " cannot be created");
    return nullptr;
  }
  error = {};
  return sink;
}

std::unique_ptr<ZipSink> MakeMemorySink(std::string& bytes) { return std::make_unique<MemorySink>(bytes); }

ZipWriter::ZipWriter(std::unique_ptr<ZipSink> sink, ZipWriterOptions options)
    : sink_(std::move(sink)), options_(options) {}

ZipWriter::~ZipWriter() = default;

ZipWriter::Meta ZipWriter::MetaFor(int64_t unixTime, uint32_t attributes, bool folder) const {
  Meta meta;
  meta.attributes = attributes;
  meta.folder = folder;
  // Deterministic archives and entries without a time keep Meta's fixed DOS time and get no
  // extended time stamp.
  if (!options_.deterministic && unixTime != kNoTime) {
    // The DOS date and time come from local time. The extended stamp is kept only when the time
    // fits a signed 32-bit value, since its field holds four bytes. For example, 2^31 seconds gets
    // a DOS time but no stamp.
    CivilToDos(LocalCivil(unixTime), meta.dosDate, meta.dosTime);
    // The extended time stamp keeps the exact UTC time, which DOS time cannot.
    meta.hasUnixTime = unixTime >= INT32_MIN && unixTime <= INT32_MAX;
    meta.unixTime = unixTime;
  }
  return meta;
}

Error ZipWriter::AddBytes(const std::string& name, std::string_view bytes, int64_t unixTime) {
  BytesSource source(bytes);
  // The view's length is exactly what BytesSource will deliver, so WriteEntry's ZIP64 decision
  // matches the data.
  return WriteEntry(name, source, bytes.size(), MetaFor(unixTime, kAttrArchive, false));
}

Error ZipWriter::AddFolder(const std::string& name, int64_t unixTime) {
  // An empty source gives a zero size, so WriteEntry stores the entry, and as a folder it is not
  // encrypted.
  BytesSource source({});
  return WriteEntry(name, source, 0, MetaFor(unixTime, kAttrFolder, true));
}

Error ZipWriter::AddFile(const std::string& name, const std::string& hostPath) {
  std::error_code ec;
  // The size is taken before reading. WriteEntry fixes the header's ZIP64 choice from it and fails
  // the entry if the file grows past what that choice allows.
  uint64_t size = fs::file_size(hostPath, ec);
  if (ec) return Fail(ZEL_ERROR_GENERAL, "The file " + hostPath + " cannot be read: " + ec.message());
  int64_t unixTime = UnixTimeOf(hostPath, ec);
  // A failed status leaves `ec` set and the read-only bit off; a failed time lookup has already
  // become kNoTime.
  auto perms = fs::status(hostPath, ec).permissions();
  uint32_t attributes = kAttrArchive;
  // Read-only is inferred from the owner lacking write permission.
  if (!ec && (perms & fs::perms::owner_write) == fs::perms::none) attributes |= kAttrReadOnly;
  HostFileSource source(hostPath);
  if (!source.IsOpen()) return Fail(ZEL_ERROR_GENERAL, "The file " + hostPath + " cannot be read");
  return WriteEntry(name, source, size, MetaFor(unixTime, attributes, false));
}

Error ZipWriter::AddFolderTree(const std::string& hostFolder, const std::string& prefix) {
  struct Item {
    std::string name;
    fs::path path;
    bool folder;
  };
  std::vector<Item> items;
  std::error_code ec;
  const fs::path root(hostFolder);
  if (!fs::is_directory(root, ec)) return Fail(ZEL_ERROR_GENERAL, "The folder " + hostFolder + " was not found");
  // An iteration error, or one from the is_directory or is_empty checks below, ends the loop
  // through `ec` and is reported after it.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& path = it->path();
    // Names use forward slashes after the prefix; for example, prefix "app/" and root/bin/x.dll
    // give "app/bin/x.dll".
    std::string name = prefix + path.lexically_relative(root).generic_string();
    if (it->is_directory(ec)) {
      // Only empty folders get entries, since other folders are implied by the names of the files
      // inside them.
      if (fs::is_empty(path, ec)) items.push_back({name + "/", path, true});
    } else if (it->is_regular_file(ec)) {
      items.push_back({name, path, false});
    }
  }
  if (ec) return Fail(ZEL_ERROR_GENERAL, "The folder " + hostFolder + " cannot be read: " + ec.message());
  // Directory order differs between systems; sorted names make the archive reproducible.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  for (const auto& item : items) {
    Error e;
    if (item.folder) {
      // A folder whose time cannot be read gets kNoTime and so the fixed time.
      e = AddFolder(item.name, UnixTimeOf(item.path, ec));
    } else {
      e = AddFile(item.name, item.path.string());
    }
    if (e) return e;
  }
  return {};
}

// Builds a local header followed by its name and extra fields. WriteEntry calls it twice at the
// same offset: first with zero CRC and sizes as a placeholder, then with the final values. The
// second header overwrites the first in place.
std::string ZipWriter::LocalHeader(const std::string& name, const Meta& meta, bool zip64, uint16_t method,
                                   const aes::EntryAes* aes, uint32_t crc, uint64_t packedSize, uint64_t size) const {
  std::string extra;
  // With ZIP64 the 32-bit size fields hold the marker, and the real sizes go here, 8 bytes each
  // and 16 in all, uncompressed size first.
  if (zip64) {
    Put16(extra, zip::kExtraZip64);
    Put16(extra, 16);
    Put64(extra, size);
    Put64(extra, packedSize);
  }
  // Extended time stamp: 5 data bytes, namely a flags byte with bit 0 for the modification time,
  // then that time as a signed 32-bit count.
  if (meta.hasUnixTime) {
    Put16(extra, zip::kExtraUnixTime);
    Put16(extra, 5);
    extra.push_back(1);
    Put32(extra, static_cast<uint32_t>(static_cast<int32_t>(meta.unixTime)));
  }
  uint16_t flags = options_.utf8Names && !IsPlainAscii(name) ? zip::kFlagUtf8 : 0;
  if (aes) {
    // The AES extra field records the real compression method, while the header's method field
    // says AES.
    aes::EntryAes inside = *aes;
    inside.method = method;
    extra += aes::ExtraField(inside);
    flags |= zip::kFlagEncrypted;
  }
  std::string h;
  Put32(h, zip::kLocalHeaderSignature);
  // The first matching case wins: AES, then ZIP64, then deflated data or a folder, else stored.
  Put16(h, aes     ? kVersionAes
           : zip64 ? kVersionZip64
           : method == zip::kMethodDeflated || meta.folder ? kVersionDefault
                                                           : kVersionStored);
  Put16(h, flags);
  Put16(h, aes ? zip::kMethodAes : method);
  Put16(h, meta.dosTime);
  Put16(h, meta.dosDate);
  Put32(h, crc);
  Put32(h, zip64 ? zip::k32BitMarker : static_cast<uint32_t>(packedSize));
  Put32(h, zip64 ? zip::k32BitMarker : static_cast<uint32_t>(size));
  Put16(h, static_cast<uint16_t>(name.size()));
  Put16(h, static_cast<uint16_t>(extra.size()));
  return h + name + extra;
}

// Salt and verifier, the data, and the authentication code of an encrypted entry; the
// data alone otherwise. `packedSize` counts all of it.
Error ZipWriter::WriteData(Source& source, bool deflate, bool encrypt, uint32_t& crc, uint64_t& size,
                           uint64_t& packedSize) {
  // Unencrypted entries go straight to CopyData with no cipher.
  if (!encrypt) return CopyData(source, deflate, nullptr, crc, size, packedSize);
  const Error cryptoFailed = Fail(ZEL_ERROR_GENERAL, "The system's cryptography failed");
  // Room for 16 bytes of salt plus the verifier; only the first saltSize bytes get random salt.
  unsigned char head[16 + aes::kVerifierSize];
  const size_t saltSize = aes::SaltSize(kWrittenStrength);
  aes::Keys keys;
  // Keys come from the password and a fresh salt, so every entry, including a stored rewrite, is
  // encrypted under different keys.
  if (!crypto::RandomBytes(head, saltSize) || !aes::DeriveKeys(options_.password, kWrittenStrength, head, keys))
    return cryptoFailed;
  std::copy_n(keys.verifier, aes::kVerifierSize, head + saltSize);
  auto cipher = aes::EntryCipher::Make(keys);
  if (!cipher) return cryptoFailed;
  // Salt and verifier precede the data and are not counted by CopyData; Overhead adds them, with
  // the code, to packedSize at the end.
  if (Error e = sink_->Write(head, saltSize + aes::kVerifierSize)) return e;
  if (Error e = CopyData(source, deflate, cipher.get(), crc, size, packedSize)) return e;
  unsigned char code[aes::kAuthCodeSize];
  // The code is taken only after CopyData has passed all data through the cipher, and it follows
  // the data.
  if (!cipher->AuthCode(code)) return cryptoFailed;
  if (Error e = sink_->Write(code, sizeof code)) return e;
  packedSize += aes::Overhead(kWrittenStrength);
  return {};
}

Error ZipWriter::CopyData(Source& source, bool deflate, aes::EntryCipher* cipher, uint32_t& crc, uint64_t& size,
                          uint64_t& packedSize) {
  // All three outputs restart from zero, which matters when WriteEntry calls this a second time
  // for the stored rewrite.
  crc = 0;
  size = packedSize = 0;
  std::vector<char> in(kChunk), out(kChunk);
  z_stream z{};
  // Negative window bits give raw deflate data without a zlib header or trailer, as ZIP entries
  // hold.
  if (deflate && deflateInit2(&z, options_.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return Fail(ZEL_ERROR_GENERAL, "The compressor cannot be started");
  // Ends the deflate stream on every return path, including errors.
  struct End {
    z_stream* z;
    bool active;
    ~End() {
      if (active) deflateEnd(z);
    }
  } end{&z, deflate};
  for (bool last = false; !last;) {
    size_t got = 0;
    if (Error e = source.Read(in.data(), in.size(), got)) return e;
    // The loop ends on the first empty read. For deflate, that read is the one flushed with
    // Z_FINISH, so a source whose size is an exact multiple of kChunk still ends cleanly.
    last = got == 0;
    // crc32 over zero bytes leaves the value unchanged, so the final empty read does not disturb
    // it.
    crc = static_cast<uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(got)));
    size += got;
    if (!deflate) {
      // Stored data is encrypted in place in the input buffer before it is written.
      if (cipher && !cipher->Encrypt(reinterpret_cast<unsigned char*>(in.data()), got))
        return Fail(ZEL_ERROR_GENERAL, "The system's cryptography failed");
      if (Error e = sink_->Write(in.data(), got)) return e;
      packedSize += got;
      continue;
    }
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(got);
    int rc;
    // Drains deflate: it repeats while the output buffer comes back full, since more output may be
    // pending, and on the last chunk until Z_STREAM_END says the stream is complete.
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      // The compressed output, not the input, is encrypted, so encryption wraps deflate.
      rc = ::deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (rc == Z_STREAM_ERROR) return Fail(ZEL_ERROR_GENERAL, "The compressor failed");
      size_t produced = out.size() - z.avail_out;
      if (cipher && !cipher->Encrypt(reinterpret_cast<unsigned char*>(out.data()), produced))
        return Fail(ZEL_ERROR_GENERAL, "The system's cryptography failed");
      if (Error e = sink_->Write(out.data(), produced)) return e;
      packedSize += produced;
    } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
  }
  return {};
}

Error ZipWriter::WriteEntry(const std::string& name, Source& source, uint64_t expectedSize, const Meta& meta) {
  if (finished_) return Fail(ZEL_ERROR_INVALID_ARGUMENT, "The archive is already finished");
  // Names must fit the 16-bit length fields of both headers.
  if (name.empty() || name.size() > 0xFFFF) return Fail(ZEL_ERROR_INVALID_ARGUMENT, "Bad entry name: " + name);
  const uint64_t offset = sink_->Position();
  // Folder entries stay unencrypted even with a password.
  const bool encrypt = !options_.password.empty() && !meta.folder;
  const aes::EntryAes entryAes{aes::kAe2, kWrittenStrength, 0};
  const aes::EntryAes* aes = encrypt ? &entryAes : nullptr;
  // packedSize will include the salt, verifier and code, so the ZIP64 threshold below subtracts
  // them. Otherwise an encrypted entry just under the marker would overflow the 32-bit field.
  const uint64_t overhead = encrypt ? aes::Overhead(kWrittenStrength) : 0;
  // The local header's size fields are fixed before the data is read, so whether it
  // carries a ZIP64 field is decided by the size found beforehand.
  const bool zip64 = options_.forceZip64 || expectedSize >= zip::k32BitMarker - overhead;
  // Level 0 stores everything, and an empty entry is stored since deflate would only add bytes.
  uint16_t method = options_.level == 0 || expectedSize == 0 ? zip::kMethodStored : zip::kMethodDeflated;
  // Placeholder header with zero CRC and sizes, reserving the space that the final header
  // overwrites.
  std::string header = LocalHeader(name, meta, zip64, method, aes, 0, 0, 0);
  if (Error e = sink_->Write(header.data(), header.size())) return e;
  uint32_t crc = 0;
  uint64_t size = 0, packedSize = 0;
  if (Error e = WriteData(source, method == zip::kMethodDeflated, encrypt, crc, size, packedSize)) return e;
  // packedSize includes the AES overhead, so it is removed before comparing. For example, 10 bytes
  // that deflate to 12 are rewritten stored, and equal sizes also fall back.
  if (method == zip::kMethodDeflated && packedSize - overhead >= size) {
    // Deflating did not help: write the entry again, stored (with a salt of its own).
    method = zip::kMethodStored;
    if (Error e = source.Rewind()) return e;
    // The data restarts right after the header, over the deflated bytes; anything past the shorter
    // stored data is overwritten by later entries or cut off by Finish.
    if (Error e = sink_->Seek(offset + header.size())) return e;
    if (Error e = WriteData(source, false, encrypt, crc, size, packedSize)) return e;
  }
  // The first header had no ZIP64 field, so a source that delivered more than expected cannot be
  // described, and the entry fails.
  if (!zip64 && (size >= zip::k32BitMarker || packedSize >= zip::k32BitMarker))
    return Fail(ZEL_ERROR_GENERAL, "The file " + name + " grew while it was added to the archive");
  // AE-2 keeps no CRC: for small files it would tell too much about the contents.
  if (encrypt) crc = 0;
  // Taken before seeking back, so the sink can return to the data's end after the header rewrite.
  const uint64_t dataEnd = sink_->Position();
  header = LocalHeader(name, meta, zip64, method, aes, crc, packedSize, size);
  if (Error e = sink_->Seek(offset)) return e;
  if (Error e = sink_->Write(header.data(), header.size())) return e;
  if (Error e = sink_->Seek(dataEnd)) return e;
  // Finish writes the central directory from here, not from the sink's furthest write.
  end_ = dataEnd;

  CentralRecord record;
  record.name = name;
  record.meta = meta;
  record.method = encrypt ? zip::kMethodAes : method;
  if (encrypt) record.aes = aes::EntryAes{entryAes.version, entryAes.strength, method};
  // Unlike the local header, the central record also needs ZIP64 when only the offset passes the
  // 32-bit limit, as its offset field is 32 bits.
  record.versionNeeded = encrypt ? kVersionAes
                         : zip64 || size >= zip::k32BitMarker || offset >= zip::k32BitMarker ? kVersionZip64
                         : method == zip::kMethodDeflated || meta.folder                    ? kVersionDefault
                                                                                            : kVersionStored;
  record.crc = crc;
  record.size = size;
  record.packedSize = packedSize;
  record.offset = offset;
  central_.push_back(std::move(record));
  return {};
}

Error ZipWriter::Finish() {
  // A second call does nothing. finished_ is set before anything is written, so later Add calls
  // are refused even if this call fails.
  if (finished_) return {};
  finished_ = true;
  const bool force = options_.forceZip64;
  // The sink already stands at end_, where WriteEntry leaves it after each entry.
  const uint64_t cdOffset = end_;
  std::string cd;
  for (const auto& r : central_) {
    // Each value goes into the ZIP64 extra field only when it overflows or ZIP64 is forced; for
    // example, only a large offset gives an 8-byte field holding just the offset.
    bool bigSize = force || r.size >= zip::k32BitMarker;
    bool bigPacked = force || r.packedSize >= zip::k32BitMarker;
    bool bigOffset = force || r.offset >= zip::k32BitMarker;
    std::string extra;
    if (bigSize || bigPacked || bigOffset) {
      Put16(extra, zip::kExtraZip64);
      Put16(extra, static_cast<uint16_t>(8 * (bigSize + bigPacked + bigOffset)));
      if (bigSize) Put64(extra, r.size);
      if (bigPacked) Put64(extra, r.packedSize);
      if (bigOffset) Put64(extra, r.offset);
    }
    if (r.meta.hasUnixTime) {
      Put16(extra, zip::kExtraUnixTime);
      Put16(extra, 5);
      extra.push_back(1);
      Put32(extra, static_cast<uint32_t>(static_cast<int32_t>(r.meta.unixTime)));
    }
    if (r.aes.strength != 0) extra += aes::ExtraField(r.aes);
    Put32(cd, zip::kCentralHeaderSignature);
    // Made on a DOS-family host: the low byte of the external attributes holds the
    // Windows attribute bits.
    Put16(cd, static_cast<uint16_t>((zip::kHostDos << 8) | std::max(r.versionNeeded, kVersionDefault)));
    Put16(cd, r.versionNeeded);
    Put16(cd, static_cast<uint16_t>((options_.utf8Names && !IsPlainAscii(r.name) ? zip::kFlagUtf8 : 0) |
                                    (r.aes.strength != 0 ? zip::kFlagEncrypted : 0)));
    Put16(cd, r.method);
    Put16(cd, r.meta.dosTime);
    Put16(cd, r.meta.dosDate);
    Put32(cd, r.crc);
    Put32(cd, bigPacked ? zip::k32BitMarker : static_cast<uint32_t>(r.packedSize));
    Put32(cd, bigSize ? zip::k32BitMarker : static_cast<uint32_t>(r.size));
    Put16(cd, static_cast<uint16_t>(r.name.size()));
    Put16(cd, static_cast<uint16_t>(extra.size()));
    Put16(cd, 0);  // comment
    Put16(cd, 0);  // disk
    Put16(cd, 0);  // internal attributes
    // Only the Windows attribute bits in the low byte are kept.
    Put32(cd, r.meta.attributes & 0xFF);
    Put32(cd, bigOffset ? zip::k32BitMarker : static_cast<uint32_t>(r.offset));
    cd += r.name;
    cd += extra;
    // The directory is flushed whenever the buffer reaches kChunk, keeping memory bounded for many
    // entries.
    if (cd.size() >= kChunk) {
      if (Error e = sink_->Write(cd.data(), cd.size())) return e;
      cd.clear();
    }
  }
  const uint64_t count = central_.size();
  // Flushed bytes are counted through the sink's position and the rest through the buffer; for
  // example, 300 KiB flushed and 20 KiB buffered give 320 KiB.
  const uint64_t cdSize = sink_->Position() + cd.size() - cdOffset;
  // The ZIP64 end record directly follows the central directory, and the locator points to it.
  const uint64_t zip64EndOffset = cdOffset + cdSize;
  const bool zip64 = force || count >= zip::k16BitMarker || cdSize >= zip::k32BitMarker || cdOffset >= zip::k32BitMarker;
  // The end records are appended to the unflushed directory bytes, so both go out in one write.
  std::string& tail = cd;
  if (zip64) {
    Put32(tail, zip::kZip64EndSignature);
    // The record's size field excludes the 4-byte signature and the 8-byte size field itself.
    Put64(tail, zip::kZip64EndSize - 12);
    Put16(tail, kVersionZip64);
    Put16(tail, kVersionZip64);
    Put32(tail, 0);
    Put32(tail, 0);
    Put64(tail, count);
    Put64(tail, count);
    Put64(tail, cdSize);
    Put64(tail, cdOffset);
    // The locator: disk 0, the ZIP64 end record's offset, and 1 disk in all.
    Put32(tail, zip::kZip64LocatorSignature);
    Put32(tail, 0);
    Put64(tail, zip64EndOffset);
    Put32(tail, 1);
  }
  Put32(tail, zip::kEndSignature);
  Put16(tail, 0);
  Put16(tail, 0);
  // A count that does not fit 16 bits, or forced ZIP64, puts the marker here and leaves the real
  // count to the ZIP64 record.
  uint16_t shortCount = force || count >= zip::k16BitMarker ? zip::k16BitMarker : static_cast<uint16_t>(count);
  Put16(tail, shortCount);
  Put16(tail, shortCount);
  Put32(tail, force || cdSize >= zip::k32BitMarker ? zip::k32BitMarker : static_cast<uint32_t>(cdSize));
  Put32(tail, force || cdOffset >= zip::k32BitMarker ? zip::k32BitMarker : static_cast<uint32_t>(cdOffset));
  // Archive comment length: no comment.
  Put16(tail, 0);
  if (Error e = sink_->Write(tail.data(), tail.size())) return e;
  // The final position is the archive's true size; Finish trims anything beyond it that shortened
  // rewrites left.
  return sink_->Finish(sink_->Position());
}

}  // namespace zel
