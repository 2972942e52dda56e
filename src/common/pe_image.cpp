/*
 * Reads a PE file held in memory. ParseHeaders fills Image with the machine, characteristics, data
 * directories and section table. FileOffsetOf maps a virtual address to a file offset through
 * those sections, and the export-name, resource and string-table readers rely on that mapping. All
 * byte reads are little-endian and bounds-checked, and every reader returns an empty result when a
 * read falls outside the data.
 */
#include "common/pe_image.h"

#include <cstring>

namespace qv::pe {
namespace {

// Little-endian: the bytes 0x34 0x12 give 0x1234.
bool Read16(std::string_view b, uint64_t at, uint16_t& v) {
  if (at + 2 > b.size()) return false;
  v = uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
  return true;
}

bool Read32(std::string_view b, uint64_t at, uint32_t& v) {
  if (at + 4 > b.size()) return false;
  v = uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
      uint32_t(uint8_t(b[at + 3])) << 24;
  return true;
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

// The end of the furthest section's raw data, skipping sections that have none. A section at 0x400
// with 0x200 raw bytes ends at 0x600.
uint64_t Image::StubSize() const {
  uint64_t end = 0;
  for (const auto& s : sections) {
    if (s.rawSize == 0) continue;
    end = std::max<uint64_t>(end, uint64_t(s.rawOffset) + s.rawSize);
  }
  return end;
}

// An address inside a section's virtual span but past its raw data has no bytes in the file, so
// the result is -1. For a section at 0x1000 with raw offset 0x400, rva 0x1010 maps to 0x410.
int64_t Image::FileOffsetOf(uint32_t rva) const {
  for (const auto& s : sections) {
    uint32_t span = std::max(s.virtualSize, s.rawSize);
    if (rva >= s.virtualAddress && rva < s.virtualAddress + span) {
      uint32_t delta = rva - s.virtualAddress;
      if (delta >= s.rawSize) return -1;
      return int64_t(s.rawOffset) + delta;
    }
  }
  return rva < sizeOfHeaders ? int64_t(rva) : -1;
}

bool ParseHeaders(std::string_view b, Image& img, std::string* error) {
  // The reset keeps a failed parse from leaving fields of an earlier image.
  img = Image{};
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return Fail(error, "no DOS header");
  uint32_t peOffset;
  // This read needs no check, because the size test above guarantees bytes up to 0x40.
  Read32(b, 0x3C, peOffset);
  // The +24 covers the signature and the 20-byte COFF header, so the unchecked reads below stay in
  // range.
  if (uint64_t(peOffset) + 24 > b.size() || std::memcmp(b.data() + peOffset, "PE\0\0", 4) != 0)
    return Fail(error, "no PE signature");
  uint64_t coff = peOffset + 4;
  uint16_t sectionCount = 0, optionalSize = 0;
  Read16(b, coff, img.machine);
  Read16(b, coff + 2, sectionCount);
  Read32(b, coff + 8, img.pointerToSymbolTable);
  Read16(b, coff + 16, optionalSize);
  Read16(b, coff + 18, img.characteristics);
  uint64_t opt = coff + 20;
  uint16_t magic;
  if (!Read16(b, opt, magic)) return Fail(error, "headers cut short");
  if (magic == 0x10B)
    img.pe32Plus = false;
  else if (magic == 0x20B)
    img.pe32Plus = true;
  else
    return Fail(error, "unknown optional header");
  // These two offsets are the same in PE32 and PE32+.
  if (!Read32(b, opt + 60, img.sizeOfHeaders) || !Read16(b, opt + 68, img.subsystem))
    return Fail(error, "headers cut short");
  // The directory count sits 16 bytes later in PE32+, because its image base and stack and heap
  // sizes are 64-bit.
  uint64_t dirCountAt = opt + (img.pe32Plus ? 108 : 92);
  uint32_t dirCount = 0;
  if (!Read32(b, dirCountAt, dirCount)) return Fail(error, "headers cut short");
  // At most 16 directories are read, and none past the optional header's declared size.
  dirCount = std::min<uint32_t>(dirCount, 16);
  for (uint32_t i = 0; i < dirCount; ++i) {
    DataDirectory d;
    if (uint64_t(dirCountAt + 4 + i * 8 + 8) > uint64_t(opt) + optionalSize) break;
    if (!Read32(b, dirCountAt + 4 + i * 8, d.rva) || !Read32(b, dirCountAt + 8 + i * 8, d.size))
      return Fail(error, "headers cut short");
    img.directories.push_back(d);
  }
  // The section table follows the optional header at its declared size, with 40 bytes per entry.
  uint64_t sec = opt + optionalSize;
  for (uint16_t i = 0; i < sectionCount; ++i, sec += 40) {
    Section s;
    if (sec + 40 > b.size()) return Fail(error, "section table cut short");
    // A name filling all 8 bytes has no terminating zero, hence strnlen.
    s.name.assign(b.data() + sec, strnlen(b.data() + sec, 8));
    Read32(b, sec + 8, s.virtualSize);
    Read32(b, sec + 12, s.virtualAddress);
    Read32(b, sec + 16, s.rawSize);
    Read32(b, sec + 20, s.rawOffset);
    img.sections.push_back(s);
  }
  return true;
}

std::vector<std::string> ExportNames(std::string_view file, const Image& img) {
  std::vector<std::string> names;
  if (img.directories.empty() || img.directories[0].rva == 0) return names;
  int64_t dir = img.FileOffsetOf(img.directories[0].rva);
  uint32_t count, namesRva;
  // The export directory holds the number of names at offset 24 and the address of the name table
  // at offset 32.
  if (dir < 0 || !Read32(file, dir + 24, count) || !Read32(file, dir + 32, namesRva)) return names;
  int64_t table = img.FileOffsetOf(namesRva);
  if (table < 0) return names;
  for (uint32_t i = 0; i < count && i < 65536; ++i) {
    uint32_t nameRva;
    if (!Read32(file, table + 4 * i, nameRva)) break;
    int64_t at = img.FileOffsetOf(nameRva);
    if (at < 0 || uint64_t(at) >= file.size()) break;
    // strnlen keeps a name with no terminator from running past the end of the file.
    names.emplace_back(file.data() + at, strnlen(file.data() + at, file.size() - at));
  }
  return names;
}

// Walks the resource tree's three levels: type, id, then language. Entry offsets are relative to
// the tree's root, and a set high bit marks a subdirectory.
std::string FindResource(std::string_view file, const Image& img, uint32_t type, uint32_t id, uint32_t language) {
  if (img.directories.size() < 3 || img.directories[2].rva == 0) return {};
  int64_t root = img.FileOffsetOf(img.directories[2].rva);
  if (root < 0) return {};
  // Finds the entry with an integer id (or the first entry when `any`) in a directory.
  auto find = [&](int64_t dirAt, uint32_t wanted, bool any, uint32_t& target) -> bool {
    uint16_t named, ids;
    if (!Read16(file, dirAt + 12, named) || !Read16(file, dirAt + 14, ids)) return false;
    for (uint32_t i = 0; i < uint32_t(named) + ids; ++i) {
      uint32_t nameField, offset;
      if (!Read32(file, dirAt + 16 + i * 8, nameField) || !Read32(file, dirAt + 20 + i * 8, offset))
        return false;
      // A named entry has its high bit set, so only "any" can pick it.
      if (any || (!(nameField & 0x80000000u) && nameField == wanted)) {
        target = offset;
        return true;
      }
    }
    return false;
  };
  uint32_t t1, t2, t3;
  if (!find(root, type, false, t1) || !(t1 & 0x80000000u)) return {};
  if (!find(root + (t1 & 0x7FFFFFFF), id, false, t2) || !(t2 & 0x80000000u)) return {};
  const int64_t languages = root + (t2 & 0x7FFFFFFF);
  // The requested language is tried first, unless it is kAnyLanguage. Otherwise the first language
  // entry is taken.
  if (!(language != kAnyLanguage && find(languages, language, false, t3)) && !find(languages, 0, true, t3)) return {};
  // The leaf must be a data entry, not another directory.
  if (t3 & 0x80000000u) return {};
  uint32_t dataRva, dataSize;
  // The data entry holds an address that needs FileOffsetOf, unlike the tree's own offsets.
  if (!Read32(file, root + t3, dataRva) || !Read32(file, root + t3 + 4, dataSize)) return {};
  int64_t at = img.FileOffsetOf(dataRva);
  if (at < 0 || uint64_t(at) + dataSize > file.size()) return {};
  return std::string(file.substr(at, dataSize));
}

std::u16string StringResource(std::string_view file, const Image& image, uint32_t id, uint32_t language) {
  // A block holds 16 strings, each a length in characters followed by that many UTF-16
  // characters without a terminating zero.
  const std::string block = FindResource(file, image, kResourceStringTable, id / 16 + 1, language);
  size_t at = 0;
  for (uint32_t index = 0;; ++index) {
    uint16_t length;
    // Running out of block data before reaching the index returns an empty text.
    if (!Read16(block, at, length)) return {};
    at += 2;
    if (at + size_t(length) * 2 > block.size()) return {};
    if (index == id % 16) {
      std::u16string text(length, u'\0');
      for (uint16_t i = 0; i < length; ++i)
        text[i] = char16_t(uint8_t(block[at + 2 * i]) | uint8_t(block[at + 2 * i + 1]) << 8);
      return text;
    }
    at += size_t(length) * 2;
  }
}

}  // namespace qv::pe
