#pragma once
// An HTTP/1.1 server on 127.0.0.1 for the end-to-end tests of web media: a test starts
// it, serves files from memory or a host folder, plans faults per path, and reads back
// the requests it got. It answers GET and HEAD with Content-Length and byte ranges
// ("Range: bytes=N-" or "bytes=N-M" gives 206), keeps connections open between
// requests, and stops (unblocking whatever it is stalling) when it is destroyed.
//
// Faults, per path: the body cut after N bytes (the connection closed) for the next K
// GET requests; the first K requests answered with a status such as 503; no answer at
// all until the server stops; basic credentials required (401). A proxy mode takes
// absolute request URLs ("GET http://host/path HTTP/1.1") and requires
// Proxy-Authorization (407), as a proxy in front of the web would.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

struct HttpRequestRecord {
  std::string method;
  std::string target;  // as in the request line: a path, or an absolute URL through a proxy
  std::string path;    // the path of the target, percent-decoded, without the query
  std::string range;   // the Range header's value; empty when none
  std::string authorization;
  std::string proxyAuthorization;
  int status = 0;  // the answer's status (0: none, the request was stalled)
};

class TestHttpServer {
 public:
  // Listens on 127.0.0.1 at a free port; throws std::runtime_error when it cannot.
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  uint16_t Port() const { return port_; }
  // "http://127.0.0.1:PORT" + path (which starts with "/").
  std::string Url(const std::string& path) const;

  // Content: a path served from memory, or every file below a host folder under a path
  // prefix ("/" serves the folder at the root). Memory entries win over folders.
  void Serve(const std::string& path, std::string bytes);
  void ServeFolder(const std::string& prefix, const std::string& hostFolder);

  // Faults of one path.
  void CutAfter(const std::string& path, uint64_t bytes, int requests = 1);
  void FailFirst(const std::string& path, int requests, int status = 503);
  void Stall(const std::string& path);
  void RequireCredentials(const std::string& path, const std::string& user, const std::string& password);
  // Every request must come as to a proxy, with these credentials.
  void ProxyMode(const std::string& user, const std::string& password);

  std::vector<HttpRequestRecord> Requests() const;
  // Waits until at least `count` requests were read (answered or not); false on time-out.
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

  // Stops listening, closes every connection and joins the threads; the destructor calls it.
  void Stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
  uint16_t port_ = 0;
};

// "Basic " followed by the Base64 of "user:password", as a client sends it.
std::string BasicCredentials(const std::string& user, const std::string& password);

}  // namespace qv::test
