/*
 * Opens a ZIP archive and reads its entries. Load finds the end record (and the ZIP64 locator and
 * record when present), walks the central directory into ZipEntry values, corrects every offset
 * for bytes in front of the archive and checks that each entry lies within the file. Reading an
 * entry goes through CheckExtractable and DataStart, then decrypts through PackedData when the
 * entry is AES-encrypted, and stores or inflates into a sink while keeping a CRC-32. Encrypted
 * entries first need UnlockEntry to derive the keys that ReadEntry takes. Damage is reported as
 * ZEL_ERROR_DATA naming the entry, while failing reads are general errors.
 */
#include "zel/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "zel/dos_time.h"
#include "zel/zip_format.h"

namespace zel {
namespace {

using zip::Get16;
using zip::Get32;
using zip::Get64;

// Bounds memory per read: no buffer holds more than 262144 bytes, however large an entry is.
constexpr size_t kChunk = 256 * 1024;

// Sequential reading of one region of the archive in buffered pieces; never past `end`.
class RegionReader {
 public:
  RegionReader(InputFile& file, uint64_t start, uint64_t end) : file_(file), pos_(start), end_(end) {}
  // Bytes not yet handed out: those still in the file region plus those left in the buffer.
  // Example: region 0..100, one fill of 100 bytes, 30 used → 0 + 70.
  uint64_t Remaining() const { return end_ - pos_ + (buffer_.size() - used_); }
  // False when the region or the file ends first (`ioError` then tells a failing read).
  bool Read(void* out, size_t size, IoError& ioError) {
    auto* dst = static_cast<char*>(out);
    while (size > 0) {
      // When a refill fails, part of `out` may already hold bytes; callers treat the whole read as
      // failed.
      if (used_ == buffer_.size() && !Fill(ioError)) return false;
      size_t n = std::min(size, buffer_.size() - used_);
      std::memcpy(dst, buffer_.data() + used_, n);
      used_ += n;
      dst += n;
      size -= n;
    }
    return true;
  }

 private:
  // Seeks before every fill, because ReadAt and other RegionReaders share the file position. It
  // reads until the chunk is full or the file ends, and fails only when nothing came at all.
  bool Fill(IoError& ioError) {
    if (pos_ >= end_) return false;
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, end_ - pos_));
    buffer_.resize(want);
    if (!file_.Seek(pos_, ioError)) return false;
    size_t have = 0;
    while (have < want) {
      size_t got = 0;
      if (!file_.Read(buffer_.data() + have, want - have, got, ioError)) return false;
      // A zero-byte read means the file ended. The shorter buffer is kept and pos_ moves only by
      // what was read, so the next Fill tries again and then fails.
      if (got == 0) break;
      have += got;
    }
    // Nothing read leaves ioError's reason empty, which callers report as a cut-short archive
    // rather than a read failure.
    if (have == 0) return false;
    buffer_.resize(have);
    used_ = 0;
    pos_ += have;
    return true;
  }

  InputFile& file_;
  uint64_t pos_;
  uint64_t end_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

// What one central record's extra fields add; each has-flag tells whether its value was present.
struct Extras {
  bool hasNtfsTime = false;
  uint64_t ntfsTime = 0;
  bool hasUnixTime = false;
  int64_t unixTime = 0;
  bool encrypted = false;
  aes::EntryAes aes;
  bool hasUnicodePath = false;
  uint32_t unicodePathCrc = 0;
  std::string unicodePath;
};

// The values that the fixed fields marked as "in the ZIP64 field"; false when that
// field is missing or too short.
struct Zip64Values {
  // Each points at the entry's own field, so values from the ZIP64 field overwrite the 32-bit
  // markers in place.
  uint64_t* size;
  uint64_t* packedSize;
  uint64_t* offset;
  uint32_t* disk;
};

// Walks tag and size pairs. The ZIP64 field supplies only values whose fixed field holds the
// marker, in the order size, packed size, offset, then a 4-byte disk. Example: only the offset is
// marked → the field's first 8 bytes are the offset.
bool ParseExtras(const unsigned char* p, size_t length, Extras& extras, const Zip64Values& z64,
                 std::string& why) {
  bool needSize = *z64.size == zip::k32BitMarker, needPacked = *z64.packedSize == zip::k32BitMarker,
       needOffset = *z64.offset == zip::k32BitMarker, needDisk = *z64.disk == zip::k16BitMarker;
  bool sawZip64 = false;
  size_t pos = 0;
  // Some writers pad the extra field; bytes too few for another field are ignored.
  while (pos + 4 <= length) {
    uint16_t tag = Get16(p + pos);
    uint16_t size = Get16(p + pos + 2);
    const unsigned char* data = p + pos + 4;
    // A field whose stated size runs past the end stops the walk; values from fields before it
    // stay.
    if (pos + 4 + size > length) break;
    pos += 4 + size;
    switch (tag) {
      case zip::kExtraZip64: {
        sawZip64 = true;
        size_t at = 0;
        auto take64 = [&](uint64_t* target) {
          if (at + 8 > size) return false;
          *target = Get64(data + at);
          at += 8;
          return true;
        };
        // Short-circuit order matches the field's layout, so `at` advances only past values
        // actually present.
        if ((needSize && !take64(z64.size)) || (needPacked && !take64(z64.packedSize)) ||
            (needOffset && !take64(z64.offset))) {
          why = "a ZIP64 extra field is too short";
          return false;
        }
        if (needDisk) {
          if (at + 4 > size) {
            why = "a ZIP64 extra field is too short";
            return false;
          }
          *z64.disk = Get32(data + at);
        }
        break;
      }
      case zip::kExtraNtfs:
        // Reserved word, then tagged attributes; tag 1 holds the three file times.
        for (size_t at = 4; at + 4 <= size;) {
          uint16_t attrTag = Get16(data + at), attrSize = Get16(data + at + 2);
          if (at + 4 + attrSize > size) break;
          // Tag 1 holds three 8-byte times, so it needs 24 bytes; only the first one, the last
          // write time, is kept.
          if (attrTag == 1 && attrSize >= 24) {
            extras.hasNtfsTime = true;
            extras.ntfsTime = Get64(data + at + 4);
          }
          at += 4 + attrSize;
        }
        break;
      case zip::kExtraUnixTime:
        // Bit 0 of the flags byte says a modification time follows, read as a signed 32-bit value.
        if (size >= 5 && (data[0] & 1)) {
          extras.hasUnixTime = true;
          extras.unixTime = static_cast<int32_t>(Get32(data + 1));
        }
        break;
      case zip::kExtraUnicodePath:
        // Only version 1 is used: a CRC-32 of the stored name follows, and the UTF-8 name fills
        // the rest. Load uses the name only when that CRC matches the raw name.
        if (size >= 5 && data[0] == 1) {
          extras.hasUnicodePath = true;
          extras.unicodePathCrc = Get32(data + 1);
          extras.unicodePath.assign(reinterpret_cast<const char*>(data + 5), size - 5);
        }
        break;
      case zip::kExtraAes:
        // Any AES field marks the entry encrypted, even one too short or without the 'A' 'E'
        // letters; its version, strength and method are then left unset.
        extras.encrypted = true;
        if (size >= aes::kExtraDataSize && data[2] == 'A' && data[3] == 'E') {
          extras.aes.version = Get16(data);
          extras.aes.strength = data[4];
          extras.aes.method = Get16(data + 5);
        }
        break;
      case zip::kExtraStrongEncryption:
        extras.encrypted = true;
        break;
      default:
        break;
    }
  }
  if ((needSize || needPacked || needOffset || needDisk) && !sawZip64) {
    why = "an entry lacks its ZIP64 extra field";
    return false;
  }
  return true;
}

// Only hosts whose external attributes use the DOS bit layout keep those bits. Unix-like hosts
// also carry a mode in the high 16 bits: the directory type adds the folder bit, and a missing
// owner write bit (0200) adds read-only. Example: external 0x41ED0000 → mode 040755 → folder, not
// read-only.
uint32_t WindowsAttributes(uint16_t versionMadeBy, uint32_t external, bool folder) {
  uint8_t host = static_cast<uint8_t>(versionMadeBy >> 8);
  uint32_t attributes = 0;
  switch (host) {
    case zip::kHostDos:
    case zip::kHostNtfs:
    case zip::kHostVfat:
    case 6:  // OS/2 HPFS
    case zip::kHostUnix:
    case zip::kHostOsx:
      attributes = external & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrFolder | kAttrArchive);
      break;
    default:
      break;
  }
  if (host == zip::kHostUnix || host == zip::kHostOsx) {
    uint32_t mode = external >> 16;
    // A zero mode means the writer gave none, so no bits are derived from it.
    if (mode != 0) {
      if ((mode & 0170000) == 0040000) attributes |= kAttrFolder;
      if (!(mode & 0200)) attributes |= kAttrReadOnly;
    }
  }
  // A name ending in a separator marks a folder whatever the host attributes say.
  if (folder) attributes |= kAttrFolder;
  return attributes;
}

// Turns every slash into a backslash and strips every trailing separator, setting `folder`.
// Example: a/b// becomes a\b with folder set.
std::string ListedName(std::string name, bool& folder) {
  std::replace(name.begin(), name.end(), '/', '\\');
  // A name that ends in a double-byte character whose second byte is 0x5C names a file.
  while (!name.empty() && name.back() == '\\' && qv::text::IsCharStart(name, name.size() - 1)) {
    folder = true;
    name.pop_back();
  }
  return name;
}

// Continues a zlib CRC-32 from `crc`; a new CRC starts at 0. Callers pass a name or at most kChunk
// bytes, so the cast to uInt keeps the whole size.
uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  return static_cast<uint32_t>(::crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

}  // namespace

// `reader` is cleared first and set only after Load succeeded, so a failure never leaves an
// earlier reader in place.
Error ZipReader::Open(Io& io, const std::string& path, std::unique_ptr<ZipReader>& reader) {
  reader.reset();
  IoError ioError;
  auto file = io.OpenRead(path, ioError);
  if (!file) {
    if (ioError.notFound) return Fail(ZEL_ERROR_ARCHIVE_NOT_FOUND, "The archive " + path + " was not found");
    return Fail(ZEL_ERROR_CANNOT_OPEN, "The archive " + path + " cannot be opened: " + ioError.reason);
  }
  std::unique_ptr<ZipReader> opened(new ZipReader(io, path, std::move(file)));
  if (Error e = opened->Load()) return e;
  reader = std::move(opened);
  return {};
}

Error ZipReader::Damaged(const std::string& why) const {
  return Fail(ZEL_ERROR_CANNOT_OPEN, "The archive " + path_ + " is damaged: " + why);
}

// While opening, damage and read failures alike mean the archive cannot be opened.
Error ZipReader::OpenFailure(const Error& error, const std::string& why) const {
  return error.code == ZEL_ERROR_DATA ? Damaged(why) : Fail(ZEL_ERROR_CANNOT_OPEN, error.text);
}

// The bound is written as size > fileSize_ - offset so that offset + size cannot overflow. A
// request past the end, or a file that ends sooner than its recorded size, is ZEL_ERROR_DATA with
// the path-free reason in `why` for the caller's own message; a failing seek or read is
// ZEL_ERROR_GENERAL.
Error ZipReader::ReadAt(uint64_t offset, void* buffer, size_t size, std::string& why) {
  IoError ioError;
  if (offset > fileSize_ || size > fileSize_ - offset) {
    why = "it is cut short";
    return Fail(ZEL_ERROR_DATA, why);
  }
  if (!file_->Seek(offset, ioError))
    return Fail(ZEL_ERROR_GENERAL, "The archive " + path_ + " cannot be read: " + ioError.reason);
  size_t have = 0;
  while (have < size) {
    size_t got = 0;
    if (!file_->Read(static_cast<char*>(buffer) + have, size - have, got, ioError))
      return Fail(ZEL_ERROR_GENERAL, "The archive " + path_ + " cannot be read: " + ioError.reason);
    if (got == 0) {
      why = "it is cut short";
      return Fail(ZEL_ERROR_DATA, why);
    }
    have += got;
  }
  return {};
}

Error ZipReader::Load() {
  fileSize_ = file_->Size();
  const std::string notZip = "The file " + path_ + " is not a ZIP archive";
  if (fileSize_ < zip::kEndSize) return Fail(ZEL_ERROR_CANNOT_OPEN, notZip);

  // The end record is in the last 22 bytes plus at most a 64 KiB comment.
  size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize_, zip::kEndSize + zip::kMaxCommentSize));
  uint64_t tailStart = fileSize_ - tailSize;
  std::vector<unsigned char> tail(tailSize);
  std::string why;
  if (Error e = ReadAt(tailStart, tail.data(), tailSize, why)) return OpenFailure(e, why);
  size_t endAt = tailSize;
  // Scans backward from the last place a whole record fits, so the record nearest the file's end
  // wins. A candidate whose stated comment would run past the end is skipped. With a 22-byte file
  // only i = 0 is tried.
  for (size_t i = tailSize - zip::kEndSize + 1; i-- > 0;) {
    if (Get32(&tail[i]) == zip::kEndSignature && i + zip::kEndSize + Get16(&tail[i + 20]) <= tailSize) {
      endAt = i;
      break;
    }
  }
  if (endAt == tailSize) return Fail(ZEL_ERROR_CANNOT_OPEN, notZip);
  const unsigned char* end = &tail[endAt];
  uint64_t endPos = tailStart + endAt;
  // Starts from the classic record's values; a ZIP64 record found below replaces them.
  uint32_t disk = Get16(end + 4), cdDisk = Get16(end + 6);
  uint64_t declaredCount = Get16(end + 10);
  uint64_t cdSize = Get32(end + 12);
  uint64_t cdOffset = Get32(end + 16);
  uint64_t cdLimit = endPos;  // the central directory ends where the next end record starts
  bool zip64 = false;

  // A ZIP64 locator, when present, sits directly before the end record.
  if (endPos >= zip::kZip64LocatorSize) {
    unsigned char locator[zip::kZip64LocatorSize];
    if (Error e = ReadAt(endPos - zip::kZip64LocatorSize, locator, sizeof locator, why)) return OpenFailure(e, why);
    if (Get32(locator) == zip::kZip64LocatorSignature) {
      zip64 = true;
      uint64_t locatorPos = endPos - zip::kZip64LocatorSize;
      uint64_t declared = Get64(locator + 8);
      unsigned char record[zip::kZip64EndSize];
      // A record counts only where it fits wholly before the locator and starts with its
      // signature; a failed read here means not found.
      auto recordAt = [&](uint64_t at) {
        std::string ignored;
        return at + zip::kZip64EndSize <= locatorPos && !ReadAt(at, record, sizeof record, ignored) &&
               Get32(record) == zip::kZip64EndSignature;
      };
      uint64_t recordPos = declared;
      if (!recordAt(recordPos)) {
        // Data in front of the archive moves every offset by the same amount.
        recordPos = locatorPos - zip::kZip64EndSize;
        if (locatorPos < zip::kZip64EndSize || !recordAt(recordPos)) return Damaged("the ZIP64 end record is missing");
      }
      disk = Get32(record + 16);
      cdDisk = Get32(record + 20);
      declaredCount = Get64(record + 32);
      cdSize = Get64(record + 40);
      cdOffset = Get64(record + 48);
      // From here the central directory ends where the ZIP64 end record starts.
      cdLimit = recordPos;
    }
  }
  if (disk != 0 || cdDisk != 0) return Damaged("it spans several disks, which is not supported");
  // Written so that neither sum can overflow.
  if (cdSize > cdLimit || cdOffset > cdLimit - cdSize)
    return Damaged("the central directory lies outside the file");

  // Shift: bytes in front of the archive (a stub, or a copy inside another file).
  uint64_t shift = cdLimit - (cdOffset + cdSize);
  // Example: cdLimit 1100, cdOffset 900, cdSize 100 → shift 100, and the directory is looked for
  // at 1000. When no header is there, the stated offset itself is tried, and shift becomes 0.
  if (cdSize > 0) {
    unsigned char sig[4];
    if (Error e = ReadAt(cdOffset + shift, sig, 4, why)) return OpenFailure(e, why);
    if (Get32(sig) != zip::kCentralHeaderSignature) {
      if (ReadAt(cdOffset, sig, 4, why) || Get32(sig) != zip::kCentralHeaderSignature)
        return Damaged("the central directory is not where its end record says");
      shift = 0;
    }
  }
  uint64_t cdStart = cdOffset + shift;
  // Entry data must end before the central directory; the checks below and DataStart use dataEnd_
  // as their limit.
  dataEnd_ = cdStart;

  RegionReader cd(*file_, cdStart, cdStart + cdSize);
  IoError ioError;
  std::vector<unsigned char> variable;
  // The reservation is capped by how many minimum-size records the directory's bytes can hold, so
  // a large stated count alone cannot reserve more.
  entries_.reserve(static_cast<size_t>(std::min<uint64_t>(declaredCount, cdSize / zip::kCentralHeaderSize)));
  // An empty reason means the region or file ended early (damage); otherwise the read itself
  // failed.
  auto readFailed = [&]() {
    return ioError.reason.empty() ? Damaged("the central directory is cut short")
                                  : Fail(ZEL_ERROR_CANNOT_OPEN, "The archive " + path_ + " cannot be read: " + ioError.reason);
  };
  // Reads records until the directory's bytes are used up; the record count is compared only
  // afterwards.
  while (cd.Remaining() > 0) {
    unsigned char h[zip::kCentralHeaderSize];
    if (!cd.Read(h, sizeof h, ioError)) return readFailed();
    if (Get32(h) != zip::kCentralHeaderSignature) return Damaged("a central directory record is broken");
    uint16_t madeBy = Get16(h + 4);
    ZipEntry entry;
    entry.flags = Get16(h + 8);
    entry.method = Get16(h + 10);
    uint16_t dosTime = Get16(h + 12), dosDate = Get16(h + 14);
    entry.crc32 = Get32(h + 16);
    entry.packedSize = Get32(h + 20);
    entry.size = Get32(h + 24);
    size_t nameLength = Get16(h + 28), extraLength = Get16(h + 30), commentLength = Get16(h + 32);
    uint32_t startDisk = Get16(h + 34);
    uint32_t external = Get32(h + 38);
    entry.localHeaderOffset = Get32(h + 42);
    // Name, extra field and comment follow in that order; the comment is read only to step past
    // it.
    variable.resize(nameLength + extraLength + commentLength);
    if (!variable.empty() && !cd.Read(variable.data(), variable.size(), ioError)) return readFailed();
    std::string rawName(reinterpret_cast<const char*>(variable.data()), nameLength);
    if (rawName.find('\0') != std::string::npos) return Damaged("an entry name holds a zero byte");

    Extras extras;
    // startDisk goes through ZIP64 too, because its 16-bit marker asks for the 32-bit value there.
    Zip64Values z64{&entry.size, &entry.packedSize, &entry.localHeaderOffset, &startDisk};
    if (!ParseExtras(variable.data() + nameLength, extraLength, extras, z64, why))
      return Damaged(why + " (" + rawName + ")");
    if (startDisk != 0) return Damaged("it spans several disks, which is not supported");

    std::string name = rawName;
    // A UTF-8 flagged name is converted. Otherwise a Unicode path field is used only when its CRC
    // matches the raw name, so a field that does not belong to this name is ignored.
    if (entry.flags & zip::kFlagUtf8) {
      name = io_.Utf8ToAnsi(rawName);
    } else if (extras.hasUnicodePath && extras.unicodePathCrc == Crc32(0, rawName.data(), rawName.size())) {
      name = io_.Utf8ToAnsi(extras.unicodePath);
    }
    entry.name = ListedName(std::move(name), entry.folder);
    entry.attributes = WindowsAttributes(madeBy, external, entry.folder);
    // The folder attribute makes an entry a folder only when it holds no data, so a file carrying
    // that bit keeps its bytes.
    if ((entry.attributes & kAttrFolder) && entry.size == 0) entry.folder = true;
    entry.encrypted = (entry.flags & (zip::kFlagEncrypted | zip::kFlagStrongEncryption | zip::kFlagMaskedHeaders)) ||
                      entry.method == zip::kMethodAes || extras.encrypted;
    if (entry.method == zip::kMethodAes) entry.aes = extras.aes;
    // The time comes from NTFS ticks first, then Unix time, then the DOS time taken as local time.
    // A DOS time that converts to 0 leaves lastWrite unset.
    if (extras.hasNtfsTime) {
      entry.lastWrite = extras.ntfsTime;
    } else if (extras.hasUnixTime) {
      entry.lastWrite = UnixToTicks(extras.unixTime);
    } else if (uint64_t local = DosTimeToTicks(dosDate, dosTime)) {
      entry.lastWrite = io_.LocalToUtc(local);
    }

    // The stated offset is checked before shift is added, so the corrected offset never exceeds
    // dataEnd_.
    if (entry.localHeaderOffset > dataEnd_ - shift) return Damaged("the entry " + entry.name + " lies outside the archive");
    entry.localHeaderOffset += shift;
    uint64_t room = dataEnd_ - entry.localHeaderOffset;
    // Only a lower bound: the local header's own name and extra lengths are checked later by
    // DataStart.
    if (room < zip::kLocalHeaderSize || entry.packedSize > room - zip::kLocalHeaderSize)
      return Damaged("the entry " + entry.name + " lies outside the archive");
    entries_.push_back(std::move(entry));
  }
  uint64_t count = entries_.size();
  // Writers without ZIP64 records keep only the low 16 bits of a large count.
  if (zip64 ? count != declaredCount : (count & 0xFFFF) != declaredCount)
    return Damaged("the central directory lists " + std::to_string(count) + " entries, its end record " +
                   std::to_string(declaredCount));
  return {};
}

// An encrypted entry passes only as AES without the strong-encryption flags, with a known key size
// and version AE-1 or AE-2; the method that counts is then the one in the AES field. Folders skip
// the method check.
Error ZipReader::CheckExtractable(const ZipEntry& entry) {
  const bool strong = entry.flags & (zip::kFlagStrongEncryption | zip::kFlagMaskedHeaders);
  uint16_t method = entry.method;
  if (entry.encrypted) {
    if (entry.method != zip::kMethodAes || strong)
      return Fail(ZEL_ERROR_ENCRYPTED, "The archive entry " + entry.name + " is encrypted with " +
                                           (strong ? "PKWARE's strong encryption" : "the traditional ZIP encryption") +
                                           ", which is not supported (only AES encryption is)");
    if (aes::KeySize(entry.aes.strength) == 0 || (entry.aes.version != aes::kAe1 && entry.aes.version != aes::kAe2))
      return Fail(ZEL_ERROR_ENCRYPTED, "The archive entry " + entry.name +
                                           " is encrypted with an unknown variant of AES encryption");
    method = entry.aes.method;
  }
  if (!entry.folder && method != zip::kMethodStored && method != zip::kMethodDeflated)
    return Fail(ZEL_ERROR_UNSUPPORTED_METHOD, "The archive entry " + entry.name + " uses compression method " +
                                                  std::to_string(method) + ", which is not supported");
  return {};
}

// The packed bytes of one entry, read in order and never past their end; decrypted on
// the way when the entry is encrypted.
class ZipReader::PackedData {
 public:
  // For an encrypted entry, start and size already leave out the salt, verifier and authentication
  // code.
  PackedData(ZipReader& reader, const ZipEntry& entry, uint64_t start, uint64_t size, aes::EntryCipher* cipher)
      : reader_(reader), entry_(entry), region_(*reader.file_, start, start + size), left_(size), cipher_(cipher) {}
  uint64_t Left() const { return left_; }
  // Reads exactly `size` bytes, at most Left().
  Error Read(char* out, size_t size) {
    IoError ioError;
    // Asking for more than is left counts as a cut-short entry, like the region ending early.
    if (size > left_ || !region_.Read(out, size, ioError))
      return ioError.reason.empty()
                 ? Fail(ZEL_ERROR_DATA, "The archive entry " + entry_.name + " is damaged: it is cut short")
                 : Fail(ZEL_ERROR_GENERAL, "The archive " + reader_.path_ + " cannot be read: " + ioError.reason);
    left_ -= size;
    // Bytes are decrypted right after reading, in file order, and Drain goes through the same
    // path.
    if (cipher_ && !cipher_->Decrypt(reinterpret_cast<unsigned char*>(out), size)) return CryptoFailed();
    return {};
  }
  // Reads what is left, so that the authentication code covers all of it.
  Error Drain() {
    // The buffer holds at most kChunk bytes; with nothing left it is empty and the loop does not
    // run.
    std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(left_, kChunk)));
    while (left_ > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(left_, buffer.size()));
      if (Error e = Read(buffer.data(), n)) return e;
    }
    return {};
  }
  static Error CryptoFailed() { return Fail(ZEL_ERROR_GENERAL, "The system's cryptography failed"); }

 private:
  ZipReader& reader_;
  const ZipEntry& entry_;
  RegionReader region_;
  uint64_t left_;
  aes::EntryCipher* cipher_;
};

// Data begins after the local header's own name and extra lengths (offsets 26 and 28), not the
// central record's.
Error ZipReader::DataStart(const ZipEntry& entry, uint64_t& start) {
  auto damaged = [&](const std::string& why) {
    return Fail(ZEL_ERROR_DATA, "The archive entry " + entry.name + " is damaged: " + why);
  };
  unsigned char local[zip::kLocalHeaderSize];
  std::string why;
  if (Error e = ReadAt(entry.localHeaderOffset, local, sizeof local, why)) return e.code == ZEL_ERROR_DATA ? damaged(why) : e;
  if (Get32(local) != zip::kLocalHeaderSignature) return damaged("its local header is missing");
  start = entry.localHeaderOffset + zip::kLocalHeaderSize + Get16(local + 26) + Get16(local + 28);
  if (start > dataEnd_ || entry.packedSize > dataEnd_ - start) return damaged("its data lies outside the archive");
  // An encrypted entry needs room for its salt, verifier and authentication code before any data.
  if (entry.NeedsPassword() && entry.packedSize < aes::Overhead(entry.aes.strength))
    return damaged("it is too short for its encryption");
  return {};
}

// Unencrypted entries return at once with `keys` untouched. Here only the short verifier is
// compared; the data itself is checked by the authentication code at the end of ReadEntry.
Error ZipReader::UnlockEntry(const ZipEntry& entry, std::string_view password, aes::Keys& keys) {
  if (!entry.NeedsPassword()) return {};
  if (Error e = CheckExtractable(entry)) return e;
  if (password.empty())
    return Fail(ZEL_ERROR_CANNOT_OPEN, "The archive entry " + entry.name + " is encrypted and no password was given");
  uint64_t start = 0;
  if (Error e = DataStart(entry, start)) return e;
  // 16 is the largest AES salt size, so `head` fits every strength.
  unsigned char head[16 + aes::kVerifierSize];
  const size_t saltSize = aes::SaltSize(entry.aes.strength);
  std::string why;
  if (Error e = ReadAt(start, head, saltSize + aes::kVerifierSize, why))
    return e.code == ZEL_ERROR_DATA ? Fail(ZEL_ERROR_DATA, "The archive entry " + entry.name + " is damaged: " + why) : e;
  if (!aes::DeriveKeys(password, entry.aes.strength, head, keys)) return PackedData::CryptoFailed();
  if (!aes::SameBytes(keys.verifier, head + saltSize, aes::kVerifierSize))
    return Fail(ZEL_ERROR_CANNOT_OPEN, "The password is incorrect for the archive entry " + entry.name);
  return {};
}

Error ZipReader::ReadEntry(const ZipEntry& entry, const DataSink& sink, const aes::Keys* keys) {
  if (Error e = CheckExtractable(entry)) return e;
  auto damaged = [&](const std::string& why) {
    return Fail(ZEL_ERROR_DATA, "The archive entry " + entry.name + " is damaged: " + why);
  };
  const bool encrypted = entry.NeedsPassword();
  // Comparing strengths refuses keys derived for an entry of a different key size.
  if (encrypted && (!keys || keys->strength != entry.aes.strength))
    return Fail(ZEL_ERROR_CANNOT_OPEN, "The archive entry " + entry.name + " is encrypted and no password was given");
  uint64_t dataStart = 0;
  if (Error e = DataStart(entry, dataStart)) return e;

  std::unique_ptr<aes::EntryCipher> cipher;
  uint64_t start = dataStart, size = entry.packedSize;
  uint16_t method = entry.method;
  if (encrypted) {
    cipher = aes::EntryCipher::Make(*keys);
    if (!cipher) return PackedData::CryptoFailed();
    // Skips salt and verifier at the front; the overhead also covers the authentication code
    // stored after the data.
    start += aes::SaltSize(entry.aes.strength) + aes::kVerifierSize;
    size -= aes::Overhead(entry.aes.strength);
    method = entry.aes.method;
  }
  PackedData data(*this, entry, start, size, cipher.get());
  uint32_t crc = 0;
  // CheckExtractable let only stored and deflated methods through, so anything not stored here is
  // deflated.
  Error e = method == zip::kMethodStored ? ReadStored(entry, data, sink, crc) : ReadDeflated(entry, data, sink, crc);
  if (e) return e;
  if (encrypted) {
    // A deflate stream may end before the packed bytes do; draining passes the rest through the
    // cipher so the computed code covers everything.
    if (Error e = data.Drain()) return e;
    unsigned char stored[aes::kAuthCodeSize], computed[aes::kAuthCodeSize];
    std::string why;
    // The stored authentication code follows the encrypted data directly.
    if (Error e = ReadAt(start + size, stored, sizeof stored, why)) return e.code == ZEL_ERROR_DATA ? damaged(why) : e;
    if (!cipher->AuthCode(computed)) return PackedData::CryptoFailed();
    if (!aes::SameBytes(stored, computed, sizeof stored)) return damaged("its authentication code does not match");
  }
  // AE-2 stores no CRC: the authentication code stands for it.
  if ((!encrypted || entry.aes.version == aes::kAe1) && crc != entry.crc32)
    return damaged("its CRC-32 checksum does not match");
  return {};
}

// Stored data must be exactly as long as the packed bytes. An empty entry allocates an empty
// buffer and never loops.
Error ZipReader::ReadStored(const ZipEntry& entry, PackedData& data, const DataSink& sink, uint32_t& crc) {
  if (entry.size != data.Left())
    return Fail(ZEL_ERROR_DATA, "The archive entry " + entry.name + " is damaged: its stored size does not match");
  std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(entry.size, kChunk)));
  for (uint64_t left = entry.size; left > 0;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
    if (Error e = data.Read(buffer.data(), n)) return e;
    crc = Crc32(crc, buffer.data(), n);
    if (Error e = sink(buffer.data(), n)) return e;
    left -= n;
  }
  return {};
}

Error ZipReader::ReadDeflated(const ZipEntry& entry, PackedData& data, const DataSink& sink, uint32_t& crc) {
  auto damaged = [&](const std::string& why) {
    return Fail(ZEL_ERROR_DATA, "The archive entry " + entry.name + " is damaged: " + why);
  };
  // Negative window bits select raw deflate without a zlib header, as ZIP stores it.
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Fail(ZEL_ERROR_GENERAL, "The decompressor cannot be started");
  // Frees the inflate state on every return path.
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};

  std::vector<char> in(kChunk), out(kChunk);
  uint64_t produced = 0;
  for (;;) {
    // Refills only when zlib has consumed all input, because next_in would otherwise skip unread
    // bytes.
    if (z.avail_in == 0 && data.Left() > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(data.Left(), in.size()));
      if (Error e = data.Read(in.data(), n)) return e;
      z.next_in = reinterpret_cast<Bytef*>(in.data());
      z.avail_in = static_cast<uInt>(n);
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR is not handled as an error here: it means no progress, which the checks below
    // judge.
    size_t got = out.size() - z.avail_out;
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR) return damaged("its compressed data is broken");
    if (rc == Z_MEM_ERROR) return Fail(ZEL_ERROR_GENERAL, "Not enough memory to decompress " + entry.name);
    if (got > 0) {
      // A stream that holds more than the directory says is refused, not written out.
      if (got > entry.size - produced) return damaged("it holds more data than its stated size");
      produced += got;
      crc = Crc32(crc, out.data(), got);
      if (Error e = sink(out.data(), got)) return e;
    }
    if (rc == Z_STREAM_END) break;
    // No progress: either the input is used up before the stream's end, or the stream
    // is stuck; both mean damage, and stopping here keeps a bad stream from looping.
    if (got == 0 && z.avail_in == 0 && data.Left() == 0) return damaged("its compressed data ends too early");
    if (got == 0 && z.avail_in > 0 && rc == Z_BUF_ERROR) return damaged("its compressed data is broken");
  }
  // Example: stated size 10, stream ends after 8 bytes → refused even though its CRC was computed
  // over all 8.
  if (produced != entry.size) return damaged("it holds less data than its stated size");
  return {};
}

}  // namespace zel
