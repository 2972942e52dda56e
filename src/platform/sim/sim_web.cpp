/*
 * Simulates the HTTP servers a test sets up. Resources are stored under a normalised URL key.
 * Exchange logs each request, asks the fault plan, and then Respond checks the required proxy, the
 * host, credentials and range before streaming the body to the client's sink in blocks. One mutex
 * guards the resources, the proxy rule and the log. It is released while a body streams or a
 * request hangs, so other threads can read the log meanwhile.
 */
#include "platform/sim/sim_web.h"

#include <algorithm>

#include "common/text.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_threads.h"

namespace qv::platform::sim {
namespace {

constexpr ErrorCode kErrorInternetInvalidUrl = 12005;

// Gives the reason phrase for the status line; statuses not listed get the generic word "Status".
const char* ReasonOf(uint32_t status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 416: return "Requested Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Builds for example "HTTP/1.1 404 Not Found" ending in CRLF; the other headers are appended after
// it.
std::string StatusLine(uint32_t status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
}

// Returns the proxy as logged: empty for a direct connection, otherwise server:port with port 0
// read as 80, so server "p" and port 0 give "p:80".
std::string ProxyText(const HttpProxy& proxy) {
  if (proxy.server.empty()) return {};
  return proxy.server + ":" + std::to_string(proxy.port ? proxy.port : 80);
}

}  // namespace

std::string SimWeb::Url::Key() const {
  std::string key = text::LowerCase(scheme) + "://" + text::LowerCase(host);
  const uint16_t standard = text::EqualsNoCase(scheme, "https") ? 443 : 80;
  if (port && port != standard) key += ":" + std::to_string(port);
  return key + (path.empty() ? "/" : path);
}

// Gives the URL for the log: letter case and any explicit port kept, user and password left out.
std::string SimWeb::Url::WithoutCredentials() const {
  std::string url = scheme + "://" + host;
  if (port) url += ":" + std::to_string(port);
  return url + (path.empty() ? "/" : path);
}

// Accepts only http and https in any case, with a non-empty host. Fields it does not find are left
// as they were, so callers pass a fresh Url.
bool SimWeb::ParseUrl(std::string_view text, Url& url) {
  size_t sep = text.find("://");
  if (sep == std::string_view::npos) return false;
  url.scheme = std::string(text.substr(0, sep));
  if (!text::EqualsNoCase(url.scheme, "http") && !text::EqualsNoCase(url.scheme, "https")) return false;
  std::string_view rest = text.substr(sep + 3);
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view credentials = authority.substr(0, at);
    size_t colon = credentials.find(':');
    url.user = std::string(credentials.substr(0, colon));
    if (colon != std::string_view::npos) url.password = std::string(credentials.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    int32_t port = 0;
    // A port that is not a number in 1..65535 rejects the whole URL.
    if (!text::ParseInt32(authority.substr(colon + 1), port) || port <= 0 || port > 65535) return false;
    url.port = uint16_t(port);
    authority = authority.substr(0, colon);
  }
  url.host = std::string(authority);
  return !url.host.empty();
}

SimWeb::SimWeb(SimClock& clock, FaultPlan* faults) : clock_(clock), faults_(faults) {}

// A URL that does not parse is ignored; serving the same key again replaces the earlier resource.
void SimWeb::Serve(const std::string& url, SimWebResource resource) {
  Url u;
  if (!ParseUrl(url, u)) return;
  std::lock_guard lock(mutex_);
  resources_[u.Key()] = std::move(resource);
}

void SimWeb::Remove(const std::string& url) {
  Url u;
  if (!ParseUrl(url, u)) return;
  std::lock_guard lock(mutex_);
  resources_.erase(u.Key());
}

void SimWeb::RequireProxy(HttpProxy proxy) {
  std::lock_guard lock(mutex_);
  if (proxy.server.empty())
    proxy_.reset();
  else
    proxy_ = std::move(proxy);
}

std::vector<SimWebRequest> SimWeb::Requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void SimWeb::ClearRequests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// Logs before responding, so Requests() shows a request still in progress (status 0, no error)
// while it streams or hangs; the entry is overwritten with the outcome at the end.
ErrorCode SimWeb::Exchange(const SimWebCall& call, HttpResponse& response, const HttpBodySink& sink) {
  response = {};
  SimWebRequest entry;
  entry.client = call.client;
  entry.method = call.method;
  entry.url = call.url;
  entry.proxy = ProxyText(call.proxy);
  entry.proxyUser = call.proxy.user;
  entry.receiveTimeoutMs = call.receiveTimeoutMs;
  // A rangeStart of 0 means no range, so the log keeps an empty optional.
  if (call.rangeStart) entry.rangeStart = call.rangeStart;
  Url url;
  if (!ParseUrl(call.url, url)) {
    entry.error = kErrorInternetInvalidUrl;
  } else {
    entry.url = url.WithoutCredentials();
    // Credentials in the URL win over the call's own, and the logged URL drops them.
    entry.user = url.user.empty() ? call.user : url.user;
    entry.password = url.user.empty() ? call.password : url.password;
  }
  size_t index;
  {
    std::lock_guard lock(mutex_);
    index = log_.size();
    log_.push_back(entry);
  }
  ErrorCode error = entry.error;
  // Fault rules see call.url as sent, credentials included; a fault skips the server entirely.
  if (error == kSuccess && faults_) error = faults_->Check(FaultOp::Download, call.url);
  if (error == kSuccess) error = Respond(call, url, entry, response, sink);
  std::lock_guard lock(mutex_);
  entry.error = error;
  log_[index] = entry;
  return error;
}

ErrorCode SimWeb::Respond(const SimWebCall& call, const Url& url, SimWebRequest& entry, HttpResponse& response,
                          const HttpBodySink& sink) {
  // The resource is copied under the lock, so its body stays usable after unlocking even if Serve
  // replaces it.
  SimWebResource resource;
  bool drop = false;
  bool known = false;
  {
    std::lock_guard lock(mutex_);
    // A required proxy is checked before the host. The wrong server or port (0 counting as 80)
    // cannot connect at all, while wrong proxy credentials get a 407 as a normal response.
    if (proxy_) {
      if (!text::EqualsNoCase(call.proxy.server, proxy_->server) ||
          (call.proxy.port ? call.proxy.port : 80) != (proxy_->port ? proxy_->port : 80))
        return kErrorInternetCannotConnect;
      if (!proxy_->user.empty() && (call.proxy.user != proxy_->user || call.proxy.password != proxy_->password)) {
        response.status = entry.status = 407;
        response.headers = StatusLine(407) + "Proxy-Authenticate: Basic realm=\"proxy\"\r\nContent-Length: 0\r\n";
        return kSuccess;
      }
    }
    // Key of the bare host with the same scheme and port and an empty path, so it ends in "/".
    const std::string hostKey = Url{url.scheme, {}, {}, url.host, "", url.port}.Key();
    const std::string hostPrefix = hostKey.substr(0, hostKey.size() - 1);  // without the "/" of the empty path
    auto found = resources_.find(url.Key());
    for (const auto& [key, r] : resources_)
      if (key.compare(0, hostPrefix.size() + 1, hostPrefix + "/") == 0) known = true;
    if (!known) return kErrorInternetNameNotResolved;
    if (found != resources_.end()) {
      resource = found->second;
      // A positive drops count runs down to zero, after which requests get the whole body. A
      // negative count is never decreased, so every request drops. The stored resource is
      // decremented, not the copy.
      if (resource.dropAfter && found->second.drops != 0) {
        drop = true;
        if (found->second.drops > 0) --found->second.drops;
      }
    } else {
      resource.status = 404;
      resource.body = "Not Found";
    }
  }

  // With a receive time-out, the hang advances the simulated clock by that time and fails; without
  // one, the thread blocks until terminated.
  if (resource.hangs) {
    if (call.receiveTimeoutMs) {
      clock_.Advance(call.receiveTimeoutMs);
      return kErrorInternetTimeout;
    }
    HangUntilTerminated();
  }

  uint32_t status = resource.status;
  std::string_view body = resource.body;
  std::string extra;
  // Checked against the credentials in entry, from the URL or else from the call. A mismatch
  // answers 401 whatever the resource's status, and no range is applied.
  if (!resource.user.empty() && (entry.user != resource.user || entry.password != resource.password)) {
    status = 401;
    body = "Unauthorized";
    extra = "WWW-Authenticate: Basic realm=\"setup\"\r\n";
  } else if (status < 400 && call.rangeStart && resource.ranges) {
    if (call.rangeStart >= resource.body.size()) {
      status = 416;
      extra = "Content-Range: bytes */" + std::to_string(resource.body.size()) + "\r\n";
      body = {};
    } else {
      status = 206;
      extra = "Content-Range: bytes " + std::to_string(call.rangeStart) + "-" +
              std::to_string(resource.body.size() - 1) + "/" + std::to_string(resource.body.size()) + "\r\n";
      body = body.substr(call.rangeStart);
    }
  }
  response.status = entry.status = status;
  response.headers = StatusLine(status) + "Content-Type: application/octet-stream\r\n";
  if (resource.ranges) response.headers += "Accept-Ranges: bytes\r\n";
  // The length is that of the body actually sent: the range part for 206 and 0 for 416.
  if (resource.announceLength) response.headers += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  response.headers += extra;
  // HEAD gets the same headers as GET, length included, but no body.
  if (call.method == "HEAD") return kSuccess;

  // With dropAfter 10 on a 100-byte body, the client gets 10 bytes and then a connection reset.
  const uint64_t limit = drop ? std::min<uint64_t>(*resource.dropAfter, body.size()) : body.size();
  for (uint64_t sent = 0; sent < limit;) {
    StopIfTerminated();
    // Blocks are at most kBlockSize: 10000 bytes go as 4096, 4096 and 1808.
    size_t n = size_t(std::min<uint64_t>(kBlockSize, limit - sent));
    // Counted before the sink runs, so a block the sink refuses is still in bytes.
    entry.bytes += n;
    if (!sink(body.substr(size_t(sent), n))) return kErrorInternetCancelled;
    sent += n;
  }
  return limit < body.size() ? kErrorInternetConnectionReset : kSuccess;
}

}  // namespace qv::platform::sim
