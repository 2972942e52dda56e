#pragma once
// Time as the system tells it.
#include <cstdint>
#include <string>

namespace qv::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the system started (wraps like the system's tick count).
  virtual uint64_t TickCount() = 0;
  // Now, in the user's short date format and long time format ("3/9/2012", "2:05:07 PM").
  virtual std::string CurrentDateText() = 0;
  virtual std::string CurrentTimeText() = 0;
  // A file's time (FILETIME ticks, UTC) in local time, short date and long time joined by
  // a blank ("3/9/2012 2:05:07 PM").
  virtual std::string FileTimeText(uint64_t fileTime) = 0;
  // Waits on the calling thread (a worker polling the state of something the system does).
  virtual void Sleep(uint32_t ms) = 0;
};

}  // namespace qv::platform
