/*
 * Tests the simulated HTTP client and URL download service against a SimWeb serving canned
 * responses. Each test builds a fresh SimPlatform on a temporary root and registers URLs with
 * Serve. It then checks the results and the request log SimWeb keeps. HTTP tests cover byte
 * ranges, error statuses, dropped connections, credentials, proxies, injected faults and hanging
 * servers. Download tests cover the cache copy's name and progress order, failures that must leave
 * no copy, the registry time-out and the credential setting.
 */
#include "platform/sim/sim_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/text.h"
#include "platform/http_test_support.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

namespace qv::platform::sim {
namespace {

using http_testing::Bytes;

// root_ is declared before sim_, so the temporary folder exists when the platform is built on it.
class SimNetworkTest : public ::testing::Test {
 protected:
  SimNetworkTest() : sim_(root_.Path()) {}

  using Got = http_testing::Got;
  // The default SIZE_MAX never cancels; a smaller value stops the body after that many bytes, as
  // the 4096-byte case below shows.
  Got Get(HttpRequest request, size_t cancelAfter = SIZE_MAX) {
    return http_testing::Get(sim_.Http(), request, cancelAfter);
  }

  testing::TempRoot root_;
  SimPlatform sim_;
};

TEST_F(SimNetworkTest, TheHttpClientAsksForTheSizeAndResumesWithAByteRange) {
  const std::string archive = Bytes(10000);
  sim_.Web().Serve("http://media.example.com/setup/block1.7zip", {.body = archive});

  HttpResponse head;
  // Upper-case host letters and an explicit port 80 still match the served URL.
  ASSERT_EQ(sim_.Http().Head({.url = "http://MEDIA.example.com:80/setup/block1.7zip"}, head), kSuccess);
  EXPECT_EQ(head.status, 200u);
  EXPECT_EQ(HeaderValue(head.headers, "content-length"), "10000");

  // Resuming at byte 7952 of 10000 gives 206, the last 2048 bytes, and a Content-Range ending at
  // 9999.
  Got tail = Get({.url = "http://media.example.com/setup/block1.7zip", .rangeStart = 7952});
  EXPECT_EQ(tail.error, kSuccess);
  EXPECT_EQ(tail.status, 206u);
  EXPECT_EQ(tail.body, archive.substr(7952));
  EXPECT_EQ(HeaderValue(tail.headers, "Content-Range"), "bytes 7952-9999/10000");

  // A server without ranges sends the whole body again.
  sim_.Web().Serve("http://media.example.com/plain.bin", {.body = archive, .ranges = false});
  Got whole = Get({.url = "http://media.example.com/plain.bin", .rangeStart = 7952});
  EXPECT_EQ(whole.status, 200u);
  EXPECT_EQ(whole.body, archive);

  // The log holds the HEAD, the ranged GET and the full GET. The ranged one sent 10000 - 7952 =
  // 2048 bytes.
  auto log = sim_.Web().Requests();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].method, "HEAD");
  EXPECT_EQ(log[1].rangeStart, 7952u);
  EXPECT_EQ(log[1].bytes, 2048u);
  EXPECT_EQ(log[2].client, "http");
}

TEST_F(SimNetworkTest, TheHttpClientReportsWhatWentWrong) {
  sim_.Web().Serve("http://media.example.com/ok.bin", {.body = Bytes(20000)});
  sim_.Web().Serve("http://media.example.com/broken.bin", {.body = Bytes(20000), .status = 503});
  sim_.Web().Serve("http://media.example.com/drops.bin", {.body = Bytes(20000), .dropAfter = 5000});
  sim_.Web().Serve("http://media.example.com/secret.bin", {.body = "x", .user = "alice", .password = "pw"});
  // Each case gives the URL, the expected transport error, the HTTP status and the body size
  // received.
  struct Case {
    const char* url;
    ErrorCode error;
    uint32_t status;
    size_t bytes;
  } cases[] = {
      {"http://nowhere.example.com/a.bin", kErrorInternetNameNotResolved, 0, 0},
      {"http://media.example.com/missing.bin", kSuccess, 404, 9},
      {"http://media.example.com/broken.bin", kSuccess, 503, 20000},
      // The first request breaks off; the next gets everything.
      {"http://media.example.com/drops.bin", kErrorInternetConnectionReset, 200, 5000},
      {"http://media.example.com/drops.bin", kSuccess, 200, 20000},
      {"http://media.example.com/secret.bin", kSuccess, 401, 12},
      {"http://alice:pw@media.example.com/secret.bin", kSuccess, 200, 1},
      {"ftp://media.example.com/ok.bin", 12005, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Got got = Get({.url = c.url});
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body.size(), c.bytes);
  }
  // Credentials never appear in the logged URL.
  EXPECT_EQ(sim_.Web().Requests()[6].url, "http://media.example.com/secret.bin");
  EXPECT_EQ(sim_.Web().Requests()[6].user, "alice");

  // Cancelling after 4096 bytes keeps exactly those bytes and reports kErrorInternetCancelled.
  Got cancelled = Get({.url = "http://media.example.com/ok.bin"}, 4096);
  EXPECT_EQ(cancelled.error, kErrorInternetCancelled);
  EXPECT_EQ(cancelled.body.size(), 4096u);

  // Times(1) makes the time-out fault fire once, so the identical next request succeeds.
  sim_.Faults().Add(FaultRule::On(FaultOp::Download, "*/ok.bin", kErrorInternetTimeout).Times(1));
  EXPECT_EQ(Get({.url = "http://media.example.com/ok.bin"}).error, kErrorInternetTimeout);
  EXPECT_EQ(Get({.url = "http://media.example.com/ok.bin"}).error, kSuccess);
}

TEST_F(SimNetworkTest, AMachineBehindAProxyReachesTheWebOnlyThroughIt) {
  sim_.Web().Serve("http://media.example.com/a.bin", {.body = "data"});
  sim_.Web().RequireProxy({"proxy.corp", 8080, "bob", "pw"});
  // Without a proxy the machine cannot connect. Wrong proxy credentials get 407, right ones get
  // through, and the log records the proxy and its user.
  EXPECT_EQ(Get({.url = "http://media.example.com/a.bin"}).error, kErrorInternetCannotConnect);
  Got denied = Get({.url = "http://media.example.com/a.bin", .proxy = {"proxy.corp", 8080, "bob", "nope"}});
  EXPECT_EQ(denied.status, 407u);
  Got through = Get({.url = "http://media.example.com/a.bin", .proxy = {"proxy.corp", 8080, "bob", "pw"}});
  EXPECT_EQ(through.status, 200u);
  EXPECT_EQ(through.body, "data");
  EXPECT_EQ(sim_.Web().Requests().back().proxy, "proxy.corp:8080");
  EXPECT_EQ(sim_.Web().Requests().back().proxyUser, "bob");
}

TEST_F(SimNetworkTest, ARequestToAServerThatStopsAnsweringHangsUntilItsThreadIsTerminated) {
  sim_.Web().Serve("http://media.example.com/a.bin", {.body = "data", .hangs = true});
  ErrorCode error = kSuccess;
  // The worker blocks in the hanging request; the loop waits until simulated threading counts a
  // hung thread before terminating it.
  auto worker = sim_.Threading().Start([&] { error = Get({.url = "http://media.example.com/a.bin"}).error; });
  while (sim_.SimThreading().Hung() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  worker->Terminate();
  worker->Join();
  EXPECT_EQ(sim_.Web().Requests().size(), 1u);
  // A request that never got an answer is logged with status 0.
  EXPECT_EQ(sim_.Web().Requests()[0].status, 0u);
}

class SimUrlDownloadTest : public SimNetworkTest {
 protected:
  struct Run {
    ComResult result;
    std::string cachePath;
    std::vector<UrlProgress> reports;
  };
  // Every progress report is kept. The callback refuses the report whose status equals cancelAt.
  Run Download(const std::string& url, uint32_t cancelAt = 0) {
    Run run{};
    run.result = sim_.UrlDownloads().DownloadToCache(url, run.cachePath, [&](const UrlProgress& p) {
      run.reports.push_back(p);
      return p.status != cancelAt;
    });
    return run;
  }
  // Creates the key first, then writes the DWORD the download service reads as its receive
  // time-out.
  void SetReceiveTimeout(uint32_t ms) {
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    sim_.Reg().CreateKey(RegRoot::CurrentUser, key, RegView::Default);
    sim_.Reg().WriteValue(RegRoot::CurrentUser, key, "ReceiveTimeout", RegValue::Dword(ms), RegView::Default);
  }
};

TEST_F(SimUrlDownloadTest, DownloadsIntoTheInternetCacheAndNamesTheCopyBeforeTheEnd) {
  const std::string archive = Bytes(10000);
  sim_.Web().Serve("http://media.example.com/setup/block1.7zip", {.body = archive});
  Run run = Download("http://media.example.com/setup/block1.7zip");
  ASSERT_EQ(run.result, com_result::kOk);
  const std::string cache = sim_.Os().ShellFolder(csidl::kInternetCache);
  EXPECT_TRUE(text::StartsWithNoCase(run.cachePath, cache + "\\")) << run.cachePath;
  EXPECT_TRUE(text::EndsWithNoCase(run.cachePath, "\\block1[1].7zip")) << run.cachePath;
  std::string copy;
  ASSERT_EQ(sim_.Files().ReadWholeFile(run.cachePath, copy), kSuccess);
  EXPECT_EQ(copy, archive);

  // The cache copy is named (14) before the end (6), when its bytes are all there.
  auto named = std::find_if(run.reports.begin(), run.reports.end(),
                            [](const auto& r) { return r.status == bind_status::kCacheFileNameAvailable; });
  ASSERT_NE(named, run.reports.end());
  EXPECT_EQ(named->text, run.cachePath);
  ASSERT_EQ(run.reports.back().status, bind_status::kEndDownloadData);
  EXPECT_EQ(run.reports.back().received, 10000u);
  EXPECT_EQ(run.reports.back().total, 10000u);
  // The name report must come strictly before the final end-of-download report.
  EXPECT_LT(named - run.reports.begin(), ptrdiff_t(run.reports.size() - 1));
  EXPECT_EQ(sim_.Web().Requests().back().client, "urlmon");
}

TEST_F(SimUrlDownloadTest, FailuresLeaveNoCacheCopy) {
  sim_.Web().Serve("http://media.example.com/a.bin", {.body = Bytes(10000)});
  sim_.Web().Serve("http://media.example.com/drops.bin", {.body = Bytes(10000), .dropAfter = 100});
  struct Case {
    const char* url;
    uint32_t cancelAt;
    ComResult result;
  } cases[] = {
      {"http://media.example.com/missing.bin", 0, com_result::kDownloadFailure},
      {"http://nowhere.example.com/a.bin", 0, com_result::kResourceNotFound},
      {"http://media.example.com/drops.bin", 0, com_result::kDownloadFailure},
      {"http://media.example.com/a.bin", bind_status::kDownloadingData, com_result::kAbort},
      {"http://media.example.com/a.bin", bind_status::kConnecting, com_result::kAbort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Run run = Download(c.url, c.cancelAt);
    EXPECT_EQ(run.result, c.result);
    EXPECT_TRUE(run.cachePath.empty());
    for (const auto& r : run.reports)
      if (r.status == bind_status::kCacheFileNameAvailable) {
        EXPECT_FALSE(sim_.Files().FileExists(r.text));
      }
  }
  // A disk that fills up.
  sim_.Faults().Add(FaultRule::DiskFull("*\\Content.IE5\\*", 5000));
  EXPECT_EQ(Download("http://media.example.com/a.bin").result, com_result::FromError(kErrorDiskFull));
  // A system whose urlmon lacks the calls.
  sim_.SimUrlDownloads().SetAvailable(false);
  EXPECT_FALSE(sim_.UrlDownloads().Available());
}

TEST_F(SimUrlDownloadTest, UsesTheUsersReceiveTimeoutAndTheInternetLayersCredentials) {
  sim_.Web().Serve("http://media.example.com/slow.bin", {.body = "x", .hangs = true});
  sim_.Web().Serve("http://media.example.com/secret.bin", {.body = "x", .user = "alice", .password = "pw"});
  SetReceiveTimeout(10000);
  // Freezing the clock lets the check below see exactly the 10000 ms the hanging request waited.
  sim_.SimSys().SimTime().Freeze();
  const uint64_t before = sim_.SimSys().SimTime().NowMs();
  EXPECT_EQ(Download("http://media.example.com/slow.bin").result, com_result::kConnectionTimeout);
  EXPECT_EQ(sim_.SimSys().SimTime().NowMs(), before + 10000);
  EXPECT_EQ(sim_.Web().Requests().back().receiveTimeoutMs, 10000u);

  // Without credentials the server's refusal counts as a failed download. Setting them succeeds,
  // and clearing them fails again.
  EXPECT_EQ(Download("http://media.example.com/secret.bin").result, com_result::kDownloadFailure);
  sim_.UrlDownloads().SetServerCredentials("alice", "pw");
  EXPECT_EQ(Download("http://media.example.com/secret.bin").result, com_result::kOk);
  sim_.UrlDownloads().SetServerCredentials("", "");
  EXPECT_EQ(Download("http://media.example.com/secret.bin").result, com_result::kDownloadFailure);
}

}  // namespace
}  // namespace qv::platform::sim
