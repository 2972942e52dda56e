/*
 * Implements the simulated URL download service and plain HTTP client on top of SimWeb.
 * DownloadToCache takes availability and credentials under its mutex and reads the receive
 * time-out from the simulated registry. It reports the opening progress steps, then lets SimWeb
 * stream the body into a sink that opens the cache file on the first block. Afterwards it settles
 * one result, deletes the cache copy on any failure, and only then gives the path to the caller.
 * The HTTP client just turns each request into a SimWebCall for SimWeb.
 */
#include "platform/sim/sim_network.h"

#include <cstdlib>
#include <memory>

#include "common/win_path.h"
#include "platform/os_info.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_system.h"

namespace qv::platform::sim {
namespace {

constexpr const char* kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Transport errors with a closer download status get it. The three connection failures all become
// kDownloadFailure; any other error goes through FromError.
ComResult ResultOf(ErrorCode error) {
  switch (error) {
    case kSuccess: return com_result::kOk;
    case kErrorInternetNameNotResolved: return com_result::kResourceNotFound;
    case kErrorInternetTimeout: return com_result::kConnectionTimeout;
    case kErrorInternetCancelled: return com_result::kAbort;
    case kErrorInternetCannotConnect:
    case kErrorInternetConnectionReset:
    case kErrorInternetConnectionAborted: return com_result::kDownloadFailure;
    default: return com_result::FromError(error);
  }
}

// The cache copy's name: the URL's last name with "[1]" before its extension.
std::string CacheName(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  if (name.empty()) name = "index.htm";
  std::string ext = winpath::ExtractFileExt(name);
  return name.substr(0, name.size() - ext.size()) + "[1]" + ext;
}

}  // namespace

SimUrlDownloadService::SimUrlDownloadService(SimWeb& web, SimFileSystem& files, SimRegistry& registry,
                                             SimSystem& system)
    : web_(web), files_(files), registry_(registry), system_(system) {}

bool SimUrlDownloadService::Available() {
  std::lock_guard lock(mutex_);
  return available_;
}

void SimUrlDownloadService::SetAvailable(bool available) {
  std::lock_guard lock(mutex_);
  available_ = available;
}

void SimUrlDownloadService::SetServerCredentials(const std::string& user, const std::string& password) {
  std::lock_guard lock(mutex_);
  user_ = user;
  password_ = password;
}

ComResult SimUrlDownloadService::DownloadToCache(const std::string& url, std::string& cachePath,
                                                 const UrlProgressCallback& progress) {
  cachePath.clear();
  SimWebCall call;
  call.client = "urlmon";
  call.url = url;
  {
    std::lock_guard lock(mutex_);
    // Checked before any progress report, so an unavailable service reports nothing.
    if (!available_) return com_result::kFail;
    call.user = user_;
    call.password = password_;
  }
  RegValue timeout;
  // Only a DWORD value is used; a missing value or one of another type leaves the call's default.
  if (registry_.ReadValue(RegRoot::CurrentUser, kInternetSettings, "ReceiveTimeout", timeout, RegView::Default) ==
          kSuccess &&
      timeout.type == regtype::kDword)
    call.receiveTimeoutMs = timeout.AsDword();

  // A false return from any of these reports aborts before the request is made.
  if (!progress({bind_status::kFindingResource, 0, 0, url})) return com_result::kAbort;
  if (!progress({bind_status::kConnecting, 0, 0, "127.0.0.1"})) return com_result::kAbort;
  if (!progress({bind_status::kSendingRequest, 0, 0, {}})) return com_result::kAbort;

  const std::string folder = system_.ShellFolder(csidl::kInternetCache) + "\\Content.IE5\\QVSIMWEB";
  const std::string path = folder + "\\" + CacheName(url);
  std::unique_ptr<FileWriter> file;
  ErrorCode writeError = kSuccess;
  bool cancelled = false;
  uint64_t received = 0, total = 0;
  HttpResponse response;
  // Opens the cache file once, on the first body block or after an empty body. Later calls return
  // true, or false if opening failed. A refusal by the progress callback sets cancelled.
  auto begin = [&]() -> bool {
    if (file || writeError) return !writeError;
    // Without a Content-Length header, total stays 0 in every report.
    if (auto length = HeaderValue(response.headers, "Content-Length")) total = std::strtoull(length->c_str(), nullptr, 10);
    if (!progress({bind_status::kMimeTypeAvailable, 0, total, "application/octet-stream"}) ||
        !progress({bind_status::kBeginDownloadData, 0, total, url})) {
      cancelled = true;
      return false;
    }
    files_.CreateFolderTree(folder);
    file = files_.OpenWrite(path, writeError);
    if (!file) return false;
    if (!progress({bind_status::kCacheFileNameAvailable, 0, total, path})) {
      cancelled = true;
      return false;
    }
    return true;
  };
  ErrorCode error = web_.Exchange(call, response, [&](std::string_view block) {
    // Refusing a block stops the exchange. An error status refuses the first block, so an error
    // page is never written.
    if (response.status >= 400 || !begin()) return false;
    if ((writeError = file->Write(block.data(), block.size())) != kSuccess) return false;
    received += block.size();
    if (!progress({bind_status::kDownloadingData, received, total, url})) {
      cancelled = true;
      return false;
    }
    return true;
  });

  // A cancellation or write failure explains why the sink stopped, so both are checked before the
  // exchange's own error, which would only say the sink gave up.
  ComResult result = com_result::kOk;
  if (cancelled) {
    result = com_result::kAbort;
  } else if (writeError) {
    result = com_result::FromError(writeError);
  } else if (error == kErrorInternetCancelled || response.status >= 400) {
    // The server's error page is not a download.
    result = com_result::kDownloadFailure;
  } else if (error) {
    result = ResultOf(error);
  } else if (!begin()) {
    result = cancelled ? com_result::kAbort : com_result::FromError(writeError);
  }
  if (file) {
    ErrorCode closed = file->Close();
    file.reset();
    // A close failure only counts when nothing failed earlier.
    if (result == com_result::kOk && closed) result = com_result::FromError(closed);
  }
  if (result != com_result::kOk) {
    // Any failure removes the partial copy, so a path announced through kCacheFileNameAvailable no
    // longer exists.
    files_.RemoveFile(path);
    return result;
  }
  cachePath = path;
  // If this last report refuses, the complete copy and cachePath stay, but kAbort is returned.
  if (!progress({bind_status::kEndDownloadData, received, total, url})) return com_result::kAbort;
  return com_result::kOk;
}

ErrorCode SimHttpClient::Head(const HttpRequest& request, HttpResponse& response) {
  SimWebCall call;
  call.client = "http";
  call.method = "HEAD";
  call.url = request.url;
  call.proxy = request.proxy;
  call.rangeStart = request.rangeStart;
  // HEAD accepts and discards any body blocks.
  return web_.Exchange(call, response, [](std::string_view) { return true; });
}

ErrorCode SimHttpClient::Get(const HttpRequest& request, HttpResponse& response, const HttpBodySink& sink) {
  SimWebCall call;
  call.client = "http";
  call.url = request.url;
  call.proxy = request.proxy;
  call.rangeStart = request.rangeStart;
  return web_.Exchange(call, response, sink);
}

}  // namespace qv::platform::sim
