#pragma once
// Web downloads on the real system. The URL download service is urlmon's
// URLDownloadToCacheFileA, bound at run time. The HTTP client is WinINet: it is there on
// every Windows the engine supports (WinHTTP is missing from 9x and early 2000), takes a
// proxy with its own user name and password per session, and answers header requests
// and byte ranges.
#include "platform/network.h"

namespace qv::platform::win32 {

class Win32UrlDownloadService final : public UrlDownloadService {
 public:
  bool Available() override;
  // Initialises COM for the calling thread and turns critical-error dialogs off for
  // the call.
  ComResult DownloadToCache(const std::string& url, std::string& cachePath,
                            const UrlProgressCallback& progress) override;
  void SetServerCredentials(const std::string& user, const std::string& password) override;
};

class Win32HttpClient final : public HttpClient {
 public:
  ErrorCode Head(const HttpRequest& request, HttpResponse& response) override;
  ErrorCode Get(const HttpRequest& request, HttpResponse& response, const HttpBodySink& sink) override;
};

}  // namespace qv::platform::win32
