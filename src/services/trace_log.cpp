/*
 * Writes a process-wide trace to whatever file is currently named and reads such files back as
 * lines. A mutex guards the target, the first-write flag and the writes. The first line written
 * while a target is set clears the file before appending, and the flag is then cleared for the
 * rest of the process, whichever target follows. The text encoding is chosen once at construction
 * from the system family.
 */
#include "services/trace_log.h"

#include "common/text.h"
#include "common/utf8.h"

namespace qv::services {

TraceLog::TraceLog(platform::Platform& machine)
    : files_(machine.Files()), locale_(machine.Loc()), ntFamily_(machine.Os().Version().IsNtFamily()) {}

void TraceLog::SetTarget(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  target_ = path;
}

std::string TraceLog::Target() const {
  std::lock_guard<std::mutex> guard(lock_);
  return target_;
}

bool TraceLog::FirstWritePending() const {
  std::lock_guard<std::mutex> guard(lock_);
  return firstWrite_;
}

void TraceLog::ClearFirstWrite() {
  std::lock_guard<std::mutex> guard(lock_);
  firstWrite_ = false;
}

void TraceLog::TraceLine(std::string_view line) {
  std::lock_guard<std::mutex> guard(lock_);
  if (target_.empty()) return;
  // The flag is cleared before the truncating write, so a target that cannot be written still uses
  // up the truncation, and a later target is only appended to.
  if (firstWrite_) {
    firstWrite_ = false;
    files_.WriteWholeFile(target_, {});
  }
  std::string ansi(line);
  ansi.append("\r\n");
  if (ntFamily_)
    files_.AppendToFile(target_, text::Utf16LeBytes(locale_.AnsiToUtf16(ansi)));
  else
    files_.AppendToFile(target_, ansi);
}

std::vector<std::string> TraceLog::ReadLines(std::string_view bytes, bool ntFamily) {
  std::string all;
  if (ntFamily) {
    std::u16string units;
    // Bytes are paired little-endian; an odd trailing byte is dropped, so 5 bytes give 2 units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      units.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    all = utf8::FromUtf16(units);
  } else {
    all = std::string(bytes);
  }
  // Each line ends with CR LF; a last line cut short (a crash mid-write) still counts.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(all.substr(start, end - start));
  // For example, "a\r\nb" gives "a" and "b", while "a\r\n" gives only "a".
  if (start < all.size()) lines.push_back(all.substr(start));
  return lines;
}

}  // namespace qv::services
