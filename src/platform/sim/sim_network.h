#pragma once
// The two download clients of a simulated machine, both talking to its SimWeb.
//
// The URL download service keeps each download in the user's internet cache folder
// (Content.IE5 under the cache shell folder) on the simulated file system, reports the
// status numbers of the real service, reads the user's "ReceiveTimeout" setting from the
// simulated registry as its receive time-out, and passes the credentials set for the
// internet layer to a server that asks. It can be made unavailable, as on a system whose
// urlmon lacks the calls.
#include <mutex>
#include <string>

#include "platform/network.h"
#include "platform/sim/sim_web.h"

namespace qv::platform::sim {

class SimFileSystem;
class SimRegistry;
class SimSystem;

class SimUrlDownloadService : public UrlDownloadService {
 public:
  SimUrlDownloadService(SimWeb& web, SimFileSystem& files, SimRegistry& registry, SimSystem& system);

  bool Available() override;
  ComResult DownloadToCache(const std::string& url, std::string& cachePath,
                            const UrlProgressCallback& progress) override;
  void SetServerCredentials(const std::string& user, const std::string& password) override;

  void SetAvailable(bool available);

 private:
  SimWeb& web_;
  SimFileSystem& files_;
  SimRegistry& registry_;
  SimSystem& system_;
  std::mutex mutex_;
  bool available_ = true;
  std::string user_;
  std::string password_;
};

class SimHttpClient : public HttpClient {
 public:
  explicit SimHttpClient(SimWeb& web) : web_(web) {}
  ErrorCode Head(const HttpRequest& request, HttpResponse& response) override;
  ErrorCode Get(const HttpRequest& request, HttpResponse& response, const HttpBodySink& sink) override;

 private:
  SimWeb& web_;
};

}  // namespace qv::platform::sim
