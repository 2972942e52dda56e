// The test server as a download client sees it, through a plain socket.
#include "support/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace qv::test {
namespace {

using ::testing::ElementsAre;

// One parsed answer; a header that did not arrive reads as an empty string through operator[],
// which the tests compare against.
struct Response {
  int status = 0;
  std::map<std::string, std::string> headers;
  std::string body;  // what arrived after the head, up to the connection's end
};

// Sends the raw request text and reads until the server closes the connection (or the
// time-out passes); the requests should end with "Connection: close".
std::string Exchange(uint16_t port, const std::string& request, int timeoutMs = 5000) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // SO_RCVTIMEO bounds each recv: 300 ms gives {0, 300000} microseconds. When it passes, recv
  // fails and the loop ends with whatever arrived, which is how a stalled path yields "".
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string raw;
  // A failed connect or a short send leaves the result empty; the socket is closed either way.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char chunk[4096];
    ssize_t n;
    while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) raw.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return raw;
}

// The responses in the raw text, each with the body its Content-Length gives (the last
// one takes what is left, so a cut body shows).
std::vector<Response> Parse(std::string raw) {
  std::vector<Response> out;
  while (!raw.empty()) {
    size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) break;
    Response r;
    std::string head = raw.substr(0, end);
    // The status is read at a fixed offset: in "HTTP/1.1 206 Partial Content", characters 9 to 11
    // are "206".
    r.status = std::stoi(head.substr(9, 3));
    // The status line is skipped. Each later CRLF-separated field is split at its first colon, and
    // the value starts two characters on, past ": ".
    size_t at = head.find("\r\n");
    while (at != std::string::npos) {
      size_t next = head.find("\r\n", at + 2);
      std::string field = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      size_t colon = field.find(':');
      r.headers[field.substr(0, colon)] = field.substr(colon + 2);
      at = next;
    }
    raw.erase(0, end + 4);
    // Every answer, HEAD and errors included, must carry Content-Length, or stoul throws on the
    // empty value.
    size_t length = std::stoul(r.headers["Content-Length"]);
    // A short body takes only what is left. With Content-Length 10 and "0123" left, the body is
    // "0123". After a HEAD the server closes with nothing left, so the body is empty.
    r.body = raw.substr(0, std::min(length, raw.size()));
    raw.erase(0, r.body.size());
    out.push_back(r);
  }
  return out;
}

// Each extra header must end with CRLF. "Connection: close" makes the server end the connection,
// which is what ends Exchange's read loop.
std::string Get(const std::string& target, const std::string& extra = "", const std::string& method = "GET") {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Connection: close\r\n\r\n";
}

// On no answer this returns a default Response with status 0, so the caller's expectations fail
// instead of indexing an empty vector.
Response One(const TestHttpServer& server, const std::string& request) {
  auto responses = Parse(Exchange(server.Port(), request));
  EXPECT_EQ(responses.size(), 1u) << request;
  return responses.empty() ? Response{} : responses[0];
}

TEST(TestHttpServer, ServesFilesWithHeadAndByteRanges) {
  // The folder name includes the process id, so test processes running at once use separate
  // folders.
  auto root = std::filesystem::temp_directory_path() / ("qvhttp-" + std::to_string(::getpid()));
  auto folder = root / "served";
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "sub" / "disk.bin", std::ios::binary) << "from disk";
  // This file sits one level above the served folder; the ".." cases below must not reach it.
  std::ofstream(root / "outside.txt", std::ios::binary) << "secret";

  TestHttpServer server;
  // A name with a space is requested as "%20" and logged decoded.
  server.Serve("/media/Web Pack.7zip", "0123456789");
  server.ServeFolder("/files/", folder.string());
  struct Case {
    std::string request;
    int status;
    std::string body, contentLength, contentRange;
  } cases[] = {
      {Get("/media/Web%20Pack.7zip"), 200, "0123456789", "10", ""},
      {Get("/media/Web%20Pack.7zip", "", "HEAD"), 200, "", "10", ""},
      {Get("/media/Web%20Pack.7zip", "Range: bytes=3-\r\n"), 206, "3456789", "7", "bytes 3-9/10"},
      {Get("/media/Web%20Pack.7zip", "Range: bytes=2-4\r\n"), 206, "234", "3", "bytes 2-4/10"},
      {Get("/media/Web%20Pack.7zip", "Range: bytes=10-\r\n"), 416, "", "0", "bytes */10"},
      {Get("/media/Web%20Pack.7zip", "Range: lines=1-\r\n"), 200, "0123456789", "10", ""},
      {Get("/files/sub/disk.bin?x=1"), 200, "from disk", "9", ""},
      {Get("/files/../outside.txt"), 404, "not found\n", "10", ""},
      {Get("/files/%2E%2E/outside.txt"), 404, "not found\n", "10", ""},
      {Get("/nothing"), 404, "not found\n", "10", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    Response r = One(server, c.request);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.headers["Content-Length"], c.contentLength);
    EXPECT_EQ(r.headers["Content-Range"], c.contentRange);
  }
  auto log = server.Requests();
  // One record per request, in order, so index 1 is the HEAD and index 2 the "bytes=3-" request.
  ASSERT_EQ(log.size(), std::size(cases));
  EXPECT_EQ(log[1].method, "HEAD");
  EXPECT_EQ(log[2].path, "/media/Web Pack.7zip");
  EXPECT_EQ(log[2].range, "bytes=3-");
  EXPECT_EQ(log[2].status, 206);
  std::filesystem::remove_all(root);
}

TEST(TestHttpServer, KeepsAConnectionOpenBetweenRequests) {
  TestHttpServer server;
  server.Serve("/a", "first");
  server.Serve("/b", "second");
  auto responses =
      Parse(Exchange(server.Port(), "GET /a HTTP/1.1\r\nHost: x\r\n\r\n" + Get("/b")));
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[0].body, "first");
  EXPECT_EQ(responses[1].body, "second");
}

TEST(TestHttpServer, PlannedFaultsHitTheirPathForTheirNumberOfRequests) {
  TestHttpServer server;
  server.Serve("/cut", "0123456789");
  server.Serve("/busy", "ok");
  server.Serve("/locked", "inside");
  // The cut applies to one request, so the range request after it gets the remaining six bytes
  // uncut.
  server.CutAfter("/cut", 4, 1);
  server.FailFirst("/busy", 2);
  server.RequireCredentials("/locked", "ann", "pw");

  // A cut transfer announces the whole length and closes after the planned bytes.
  Response cut = One(server, Get("/cut"));
  EXPECT_EQ(cut.status, 200);
  EXPECT_EQ(cut.headers["Content-Length"], "10");
  EXPECT_EQ(cut.body, "0123");
  EXPECT_EQ(One(server, Get("/cut", "Range: bytes=4-\r\n")).body, "456789");

  std::vector<int> busy;
  // FailFirst(2) gives two 503 answers, then the third request is served normally.
  for (int i = 0; i < 3; ++i) busy.push_back(One(server, Get("/busy")).status);
  EXPECT_THAT(busy, ElementsAre(503, 503, 200));

  Response refused = One(server, Get("/locked"));
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.headers["WWW-Authenticate"], "Basic realm=\"test server\"");
  // A wrong password gets the same 401 as no credentials at all.
  EXPECT_EQ(One(server, Get("/locked", "Authorization: " + BasicCredentials("ann", "wrong") + "\r\n")).status, 401);
  // The header value is written out literally rather than built with BasicCredentials, and the log
  // must keep it unchanged.
  Response admitted = One(server, Get("/locked", "Authorization: Basic YW5uOnB3\r\n"));
  EXPECT_EQ(admitted.status, 200);
  EXPECT_EQ(admitted.body, "inside");
  EXPECT_EQ(server.Requests().back().authorization, "Basic YW5uOnB3");
}

TEST(TestHttpServer, AsAProxyItWantsAbsoluteUrlsAndProxyCredentials) {
  TestHttpServer server;
  server.Serve("/web.7zip", "archive");
  server.ProxyMode("proxy", "secret");
  const std::string url = "http://downloads.example/web.7zip";
  // In proxy mode a plain path in the request line is rejected with 400 before credentials are
  // checked.
  EXPECT_EQ(One(server, Get("/web.7zip")).status, 400);
  Response refused = One(server, Get(url));
  EXPECT_EQ(refused.status, 407);
  EXPECT_EQ(refused.headers["Proxy-Authenticate"], "Basic realm=\"test proxy\"");
  Response admitted =
      One(server, Get(url, "Proxy-Authorization: " + BasicCredentials("proxy", "secret") + "\r\n"));
  EXPECT_EQ(admitted.status, 200);
  EXPECT_EQ(admitted.body, "archive");
  auto log = server.Requests();
  // The 400 and 407 requests are logged too; the third record keeps the absolute URL as its
  // target, and its path is only the URL's path, without the host.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].target, url);
  EXPECT_EQ(log[2].path, "/web.7zip");
  EXPECT_EQ(log[2].proxyAuthorization, "Basic cHJveHk6c2VjcmV0");
}

TEST(TestHttpServer, AStalledRequestGetsNoAnswerUntilTheServerStops) {
  TestHttpServer server;
  server.Serve("/slow", "never");
  server.Stall("/slow");
  // The short time-out makes Exchange give up after 300 ms instead of waiting for an answer that
  // never comes.
  EXPECT_EQ(Exchange(server.Port(), Get("/slow"), 300), "");
  // The stalled request is still read and logged; status 0 marks that it got no answer.
  ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
  EXPECT_EQ(server.Requests()[0].status, 0);
  // Stopping releases the stalled connection and returns.
  server.Stop();
}

}  // namespace
}  // namespace qv::test
