#pragma once
// The trace log: one element line per stage of a run, written only when a log file is
// named. Each line is written with its own open and close so the trace survives a crash.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace qv::services {

class TraceLog {
 public:
  explicit TraceLog(platform::Platform& machine);

  // The log file; empty means no trace. Set from the log switch and, before every script
  // line, from LOGGED.
  void SetTarget(const std::string& path);
  std::string Target() const;

  // Appends the line and CR LF. The first line of the process truncates the file. On the
  // NT family the line goes out as UTF-16 little-endian (no byte-order mark), otherwise
  // as ANSI text. A file that cannot be written costs the line, never the run.
  void TraceLine(std::string_view line);

  // The lines of a trace file as this log writes them on a system of the NT family
  // (UTF-16LE, returned as UTF-8) or of the 9x family (ANSI, returned as it is).
  static std::vector<std::string> ReadLines(std::string_view bytes, bool ntFamily);

  // The first-write flag, shared with writers that append to the same file.
  bool FirstWritePending() const;
  void ClearFirstWrite();

 private:
  platform::FileSystem& files_;
  platform::Locale& locale_;
  mutable std::mutex lock_;
  std::string target_;
  bool firstWrite_ = true;
  bool ntFamily_;
};

}  // namespace qv::services
