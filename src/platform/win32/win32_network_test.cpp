/*
 * Tests the real HTTP client and URL download service against TestWebServer, a local server that
 * serves fixed bodies, can drop connections, demand credentials or act as a proxy, and records
 * each request it sees. The fixture builds the platform and the server; Get passes a request and
 * an optional cancelAfter to the shared http_testing helper. The tests cover header requests, byte
 * ranges, statuses, broken transfers, cancels, credentials in the URL and at a proxy, and a cache
 * download that succeeds, is cancelled by its callback or is refused on a server's error.
 */
#include "platform/win32/win32_network.h"

#include "platform/win32/win32_test_web_server.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/text.h"
#include "platform/http_test_support.h"
#include "platform/win32/win32_platform.h"

namespace qv::platform::win32 {
namespace {

using http_testing::Bytes;

class Win32NetworkTest : public ::testing::Test {
 protected:
  using Got = http_testing::Got;
  Got Get(HttpRequest request, size_t cancelAfter = SIZE_MAX) {
    return http_testing::Get(platform_.Http(), request, cancelAfter);
  }

  Win32Platform platform_;
  // Declared after platform_, so the server is destroyed first at the end of each test.
  TestWebServer server_;
};

TEST_F(Win32NetworkTest, TheHttpClientAsksForTheSizeAndResumesWithAByteRange) {
  const std::string archive = Bytes(10000);
  server_.Serve("/media/block1.7zip", {.body = archive});
  HttpResponse head;
  // The HEAD request reports the full size, 10000, without a body.
  ASSERT_EQ(platform_.Http().Head({.url = server_.Url("/media/block1.7zip")}, head), kSuccess);
  EXPECT_EQ(head.status, 200u);
  EXPECT_EQ(HeaderValue(head.headers, "content-length"), "10000");

  // Resuming at 7952 asks for the last 2048 of the 10000 bytes; the server answers 206 with just
  // those.
  Got tail = Get({.url = server_.Url("/media/block1.7zip"), .rangeStart = 7952});
  EXPECT_EQ(tail.error, kSuccess);
  EXPECT_EQ(tail.status, 206u);
  EXPECT_EQ(tail.body, archive.substr(7952));

  auto seen = server_.Requests();
  // Exactly two requests: neither call retried or sent anything more.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "HEAD");
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].target, "/media/block1.7zip");
  EXPECT_EQ(seen[1].range, "bytes=7952-");
}

TEST_F(Win32NetworkTest, TheHttpClientReportsStatusesBrokenTransfersAndCancels) {
  server_.Serve("/big.bin", {.body = Bytes(200000)});
  server_.Serve("/drops.bin", {.body = Bytes(200000), .dropAfter = 1000});
  server_.Serve("/secret.bin", {.body = "x", .credentials = "alice:pw"});

  Got missing = Get({.url = server_.Url("/missing.bin")});
  // A 404 is a response, not a transport error: the error is kSuccess and the status carries the
  // failure.
  EXPECT_EQ(missing.error, kSuccess);
  EXPECT_EQ(missing.status, 404u);

  // The server hangs up after 1000 of the 200000 bytes it announced.
  Got broken = Get({.url = server_.Url("/drops.bin")});
  EXPECT_NE(broken.error, kSuccess);
  // Fewer than the announced 200000 bytes arrived before the failure was reported.
  EXPECT_LT(broken.body.size(), 200000u);

  Got cancelled = Get({.url = server_.Url("/big.bin")}, 1);
  // A cancel from the sink yields kErrorInternetCancelled, not a network error.
  EXPECT_EQ(cancelled.error, kErrorInternetCancelled);

  // Without credentials the protected path answers 401.
  EXPECT_EQ(Get({.url = server_.Url("/secret.bin")}).status, 401u);
  const std::string withCredentials = "http://alice:pw@127.0.0.1:" + std::to_string(server_.Port()) + "/secret.bin";
  Got allowed = Get({.url = withCredentials});
  EXPECT_EQ(allowed.status, 200u);
  EXPECT_EQ(allowed.body, "x");
  auto seen = server_.Requests();
  // The credentials taken from the URL must never appear in any request target the server saw.
  EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](const auto& r) { return r.target.find("alice") != std::string::npos; }));
}

// The server plays the proxy: a request for a host that only the proxy knows reaches it
// with the absolute URL, and with the proxy's credentials once it asks for them.
TEST_F(Win32NetworkTest, TheHttpClientGoesThroughTheProxyWithItsCredentials) {
  server_.Serve("/media/a.bin", {.body = "through the proxy"});
  server_.RequireProxyCredentials("bob:pw");
  // The proxy is the test server itself, on its own port.
  HttpProxy proxy{"127.0.0.1", server_.Port(), "bob", "pw"};
  // A .invalid host cannot be resolved, so a 200 shows the request went through the proxy.
  Got got = Get({.url = "http://media.quorvane.invalid/media/a.bin", .proxy = proxy});
  EXPECT_EQ(got.error, kSuccess);
  EXPECT_EQ(got.status, 200u);
  EXPECT_EQ(got.body, "through the proxy");
  auto seen = server_.Requests();
  ASSERT_FALSE(seen.empty());
  // Wine's client names the default port too.
  EXPECT_TRUE(text::StartsWithNoCase(seen.back().target, "http://media.quorvane.invalid") &&
              text::EndsWithNoCase(seen.back().target, "/media/a.bin"))
      << seen.back().target;
  // Basic proxy authorization carries the Base64 of user and password joined by a colon.
  EXPECT_EQ(seen.back().proxyAuthorization, "Basic " + TestWebServer::Base64("bob:pw"));

  proxy.password = "wrong";
  // A wrong proxy password ends with 407 from the proxy.
  EXPECT_EQ(Get({.url = "http://media.quorvane.invalid/media/a.bin", .proxy = proxy}).status, 407u);
}

TEST_F(Win32NetworkTest, TheUrlDownloadServiceKeepsTheFileInTheCache) {
  UrlDownloadService& service = platform_.UrlDownloads();
  ASSERT_TRUE(service.Available());
  const std::string archive = Bytes(30000);
  server_.Serve("/media/block2.7zip", {.body = archive});
  std::vector<UrlProgress> reports;
  std::string cachePath;
  ComResult result = service.DownloadToCache(server_.Url("/media/block2.7zip"), cachePath, [&](const UrlProgress& p) {
    reports.push_back(p);
    return true;
  });
  // std::hex prints a failing HRESULT in its usual hexadecimal form.
  ASSERT_EQ(result, com_result::kOk) << std::hex << result;
  std::string copy;
  ASSERT_EQ(platform_.Files().ReadWholeFile(cachePath, copy), kSuccess) << cachePath;
  EXPECT_EQ(copy, archive);
  auto has = [&](uint32_t status) {
    return std::any_of(reports.begin(), reports.end(), [&](const UrlProgress& p) { return p.status == status; });
  };
  // The callback must have heard both the end of the data and the cache file's name.
  EXPECT_TRUE(has(bind_status::kEndDownloadData));
  EXPECT_TRUE(has(bind_status::kCacheFileNameAvailable));

  // A cancel from the callback stops the download.
  result = service.DownloadToCache(server_.Url("/media/block2.7zip"), cachePath,
                                   [](const UrlProgress& p) { return p.status != bind_status::kBeginDownloadData; });
  EXPECT_NE(result, com_result::kOk);
  // The first download's path was cleared, and a cancelled call sets no new one.
  EXPECT_TRUE(cachePath.empty());

  // A missing file is no download.
  result = service.DownloadToCache(server_.Url("/media/missing.7zip"), cachePath, [](const UrlProgress&) { return true; });
  // The server's 404 makes the call fail even if the service stored its error page.
  EXPECT_NE(result, com_result::kOk) << cachePath;
}

}  // namespace
}  // namespace qv::platform::win32
