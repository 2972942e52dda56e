#pragma once
// Downloads from the web: the system's URL download service, which keeps the file in the
// internet cache and follows the user's internet settings, and an HTTP client with a
// proxy of its own, header requests and byte ranges.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace qv::platform {

// Results of the URL download service are COM results (HRESULT).
using ComResult = uint32_t;
namespace com_result {
inline constexpr ComResult kOk = 0;
inline constexpr ComResult kAbort = 0x80004004;        // E_ABORT: the progress callback cancelled
inline constexpr ComResult kFail = 0x80004005;
inline constexpr ComResult kOutOfMemory = 0x8007000E;
inline constexpr ComResult kResourceNotFound = 0x800C0005;  // INET_E_RESOURCE_NOT_FOUND: no such host
inline constexpr ComResult kDownloadFailure = 0x800C0008;   // INET_E_DOWNLOAD_FAILURE
inline constexpr ComResult kConnectionTimeout = 0x800C000B; // INET_E_CONNECTION_TIMEOUT
// A system error number as a COM result (HRESULT_FROM_WIN32).
constexpr ComResult FromError(ErrorCode e) { return e == 0 ? kOk : (0x80070000u | (e & 0xFFFFu)); }
}  // namespace com_result

// The status numbers (BINDSTATUS) the URL download service reports.
namespace bind_status {
inline constexpr uint32_t kFindingResource = 1;
inline constexpr uint32_t kConnecting = 2;
inline constexpr uint32_t kBeginDownloadData = 4;
inline constexpr uint32_t kDownloadingData = 5;
inline constexpr uint32_t kEndDownloadData = 6;
inline constexpr uint32_t kSendingRequest = 11;
inline constexpr uint32_t kMimeTypeAvailable = 13;
inline constexpr uint32_t kCacheFileNameAvailable = 14;
}  // namespace bind_status

// One report of the URL download service.
struct UrlProgress {
  uint32_t status = 0;  // bind_status
  uint64_t received = 0;
  uint64_t total = 0;   // 0 when the size is not known
  std::string text{};     // the service's extra text (the cache file's path for kCacheFileNameAvailable)
};
// Answers false to cancel the download.
using UrlProgressCallback = std::function<bool(const UrlProgress&)>;

class UrlDownloadService {
 public:
  virtual ~UrlDownloadService() = default;
  // The system has the service (urlmon's URLDownloadToFileA and URLDownloadToCacheFileA).
  virtual bool Available() = 0;
  // URLDownloadToCacheFileA: downloads `url` into the internet cache and names the cache
  // copy in `cachePath`. The receive time-out is the user's "ReceiveTimeout" setting.
  virtual ComResult DownloadToCache(const std::string& url, std::string& cachePath,
                                    const UrlProgressCallback& progress) = 0;
  // The user name and password the internet layer gives a server that asks for them
  // (the options of InternetSetOption); empty texts clear them.
  virtual void SetServerCredentials(const std::string& user, const std::string& password) = 0;
};

// Errors of the HTTP client are system error numbers, among them the internet layer's.
inline constexpr ErrorCode kErrorInternetTimeout = 12002;
inline constexpr ErrorCode kErrorInternetNameNotResolved = 12007;
inline constexpr ErrorCode kErrorInternetCancelled = 12017;
inline constexpr ErrorCode kErrorInternetConnectionAborted = 12030;
inline constexpr ErrorCode kErrorInternetConnectionReset = 12031;
inline constexpr ErrorCode kErrorInternetCannotConnect = 12029;

struct HttpProxy {
  std::string server{};  // empty: no proxy (a direct connection)
  uint16_t port = 0;   // 0: the default port 80
  std::string user{};
  std::string password{};
};

struct HttpRequest {
  // An http:// or https:// URL; a user name and password in it ("user:pass@host") go
  // to the server as its credentials, never in the request line.
  std::string url{};
  HttpProxy proxy{};
  // A body from this byte on ("Range: bytes=N-"); 0 asks for the whole body.
  uint64_t rangeStart = 0;
};

struct HttpResponse {
  uint32_t status = 0;
  // The response headers as the server sent them, one "Name: value" line each, CR LF
  // separated, the status line first.
  std::string headers{};
};

// Called with each block of the body as it arrives; answers false to cancel.
using HttpBodySink = std::function<bool(std::string_view block)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A HEAD request. A status of 400 and above is a response like any other.
  virtual ErrorCode Head(const HttpRequest& request, HttpResponse& response) = 0;
  // A GET request whose body goes to `sink` block by block. kErrorInternetCancelled when
  // the sink cancelled; kErrorInternetConnectionReset when the connection ended before
  // the length the server announced.
  virtual ErrorCode Get(const HttpRequest& request, HttpResponse& response, const HttpBodySink& sink) = 0;
};

// The value of the header `name` (without regard to letter case) in a header text, or
// nothing.
std::optional<std::string> HeaderValue(std::string_view headers, std::string_view name);

}  // namespace qv::platform
