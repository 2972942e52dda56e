#pragma once
// A small HTTP server on 127.0.0.1 for the Windows tests of the download clients: it
// serves bodies with HEAD and byte ranges, drops connections after so many bytes, asks
// for basic credentials, and acts as a proxy (a request for an absolute URL) that may ask
// for its own. One connection at a time, closed after each response.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv::platform::win32 {

class TestWebServer {
 public:
  struct Resource {
    std::string body{};
    bool ranges = true;
    std::optional<size_t> dropAfter{};  // every response breaks off after this many bytes
    std::string credentials{};          // "user:password" the server asks for
  };
  struct Seen {
    std::string method, target, range, authorization, proxyAuthorization;
  };

  TestWebServer();
  ~TestWebServer();

  uint16_t Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void Serve(const std::string& path, Resource resource) {
    std::lock_guard lock(mutex_);
    resources_[path] = std::move(resource);
  }
  void RequireProxyCredentials(const std::string& credentials) {
    std::lock_guard lock(mutex_);
    proxyCredentials_ = credentials;
  }
  std::vector<Seen> Requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  static std::string Base64(const std::string& in);

 private:
  void Run();
  void Answer(uintptr_t client);

  uintptr_t listener_;  // the listening socket
  uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Resource> resources_;
  std::string proxyCredentials_;
  std::vector<Seen> seen_;
};

}  // namespace qv::platform::win32
