#pragma once
// The web as a simulated machine sees it: URLs a test serves with their bytes and status,
// servers without byte ranges, connections that drop after so many bytes, servers that
// stop answering or want credentials, and a proxy the machine must go through. Both
// download clients of the machine talk to it, and every request lands in its log.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/network.h"
#include "platform/sim/fault_plan.h"

namespace qv::platform::sim {

class SimClock;

struct SimWebResource {
  std::string body{};
  uint32_t status = 200;
  // Answers a request for a byte range with 206 and that range; else with the whole body.
  bool ranges = true;
  // The connection drops after this many bytes of a body, for the next `drops` requests
  // that reach the resource (FaultRule::kAlways: every one).
  std::optional<uint64_t> dropAfter{};
  int drops = 1;
  // The server stops answering: a request waits for the receive time-out of its client,
  // or, without one, never returns (until its thread is terminated).
  bool hangs = false;
  // Credentials the server asks for (401 without them); empty user: none.
  std::string user{};
  std::string password{};
  bool announceLength = true;  // sends Content-Length
};

struct SimWebRequest {
  std::string client{};  // "urlmon" or "http"
  std::string method{};  // "GET" or "HEAD"
  std::string url{};     // as requested, without credentials
  std::optional<uint64_t> rangeStart{};
  std::string proxy{};   // "server:port"; empty: direct
  std::string proxyUser{};
  std::string user{};    // the credentials offered to the server
  std::string password{};
  uint32_t receiveTimeoutMs = 0;  // the client's time-out in force; 0: none
  uint32_t status = 0;  // the server's answer; 0 when none came
  uint64_t bytes = 0;   // body bytes that reached the client
  ErrorCode error = kSuccess;
};

// What a client sends.
struct SimWebCall {
  std::string client{};
  std::string method = "GET";
  std::string url{};
  uint64_t rangeStart = 0;
  HttpProxy proxy{};
  std::string user{};  // when the URL carries none
  std::string password{};
  uint32_t receiveTimeoutMs = 0;
};

class SimWeb {
 public:
  static constexpr size_t kBlockSize = 4096;

  SimWeb(SimClock& clock, FaultPlan* faults);

  // URLs compare without regard to the letter case of scheme and host; the default
  // port may be left out. Serving a URL makes its host known.
  void Serve(const std::string& url, SimWebResource resource);
  void Remove(const std::string& url);
  // From now on the machine reaches the web only through this proxy (and its
  // credentials, 407 without them); a server of nothing resets it.
  void RequireProxy(HttpProxy proxy);
  std::vector<SimWebRequest> Requests() const;
  void ClearRequests();

  // One exchange: the response headers, then the body block by block to `sink`
  // (nothing for HEAD). Errors are the internet layer's (kErrorInternet...); the fault
  // plan's Download rules are asked on the URL first.
  ErrorCode Exchange(const SimWebCall& call, HttpResponse& response, const HttpBodySink& sink);

 private:
  struct Url {
    std::string scheme, user, password, host, path;
    uint16_t port = 0;
    std::string Key() const;
    std::string WithoutCredentials() const;
  };
  static bool ParseUrl(std::string_view text, Url& url);
  ErrorCode Respond(const SimWebCall& call, const Url& url, SimWebRequest& log, HttpResponse& response,
                    const HttpBodySink& sink);

  SimClock& clock_;
  FaultPlan* faults_;
  mutable std::mutex mutex_;
  std::map<std::string, SimWebResource> resources_;  // by Url::Key
  std::optional<HttpProxy> proxy_{};
  std::vector<SimWebRequest> log_;
};

}  // namespace qv::platform::sim
