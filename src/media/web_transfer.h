#pragma once
// One download of a web media archive from one URL: through the system's URL download
// service while the system has it, else through the HTTP client with its proxy and
// resume. Runs on the TGrabMedia worker's thread.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/network.h"
#include "platform/platform.h"
#include "services/engine_messages.h"

namespace qv::media {

// What one download is asked to do.
struct TransferRequest {
  std::string localFile{};  // the archive path; nothing else is ever written
  bool resume = false;
  platform::HttpProxy proxy{};
  // The URL download service's receive time-out in seconds; 0 leaves the user's
  // setting alone.
  int receiveTimeoutSeconds = 10;
};

// What the downloads of a run learn and keep.
struct TransferState {
  bool urlServiceUsable = true;
  std::string serviceCacheCopy{};
};

// Called with the percentage and the text of each report; false cancels.
using TransferProgress = std::function<bool(int percent, const std::string& text)>;

class WebTransfer {
 public:
  WebTransfer(platform::Platform& machine, const services::EngineMessages& messages, TransferState& state)
      : machine_(machine), messages_(messages), state_(state) {}

  // Downloads `url` into the request's local file; true when the file is complete.
  bool Download(const std::string& url, const TransferRequest& request, const TransferProgress& progress);

 private:
  bool ThroughService(const std::string& url, const TransferRequest& request, const TransferProgress& progress);
  bool ThroughHttpClient(const std::string& url, const TransferRequest& request, const TransferProgress& progress);
  // "12,345 bytes received, 45% complete"; sets the percentage of the report.
  std::string ReceivedText(uint64_t received, uint64_t total);

  platform::Platform& machine_;
  const services::EngineMessages& messages_;
  TransferState& state_;
  int percent_ = 0;
};

// An http:// or https:// URL with "user:password@" before its host, without them; the
// URL itself otherwise (user and password then empty).
std::string WithoutCredentials(const std::string& url, std::string& user, std::string& password);

// Digits grouped by three with "," ("1,234,567").
std::string GroupedDigits(uint64_t value);

}  // namespace qv::media
