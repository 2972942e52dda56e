// The web media download on the simulated machine: the block's context, the mirrors, the
// two transfer paths with resume, the receive time-out, credentials in a URL, and the
// retry questions as a user (or a silent setup) answers them.
#include "media/web_download.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "media/grab_media.h"
#include "media/media_commands.h"
#include "media/media_state.h"
#include "media/retry_questions.h"
#include "media/web_transfer.h"
#include "script/variable_commands.h"
#include "support/command_fixture.h"

namespace qv::media {
namespace {

using platform::kSuccess;
using platform::sim::SimWebRequest;
using platform::sim::UiAnswer;
using platform::sim::UiKind;
using platform::sim::UiRecord;

constexpr const char* kArchive = "C:\\Cache\\BLOCK1.7zip";
constexpr const char* kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kFailed = "Unable to download installation data from the web";

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char('A' + (i * 7 + i / 26) % 26);
  return s;
}

class WebDownloadTest : public ::testing::Test {
 protected:
  WebDownloadTest() {
    RegisterMediaCommands(f.table);
    script::RegisterVariableCommands(f.table);
    f.store.SetVariable("DATADIR", "C:\\Cache\\", "test");
    // Watchdogs and the question's timer run on a clock that moves only when waited on.
    m().SimSys().SimTime().Freeze(1);
  }

  platform::sim::SimPlatform& m() { return f.Machine(); }
  DownloadSettings& settings() { return MediaStateOf(f.run).download; }

  void Block(const std::string& urls) { f.Run("Web Media Block", {"BLOCK1", urls, ""}); }
  std::string Download() { return DownloadWebMedia(f.engine, f.run, "BLOCK1\\"); }
  void UseHttpClient() { m().SimUrlDownloads().SetAvailable(false); }

  std::string Archive() {
    std::string bytes;
    EXPECT_EQ(m().Files().ReadWholeFile(kArchive, bytes), kSuccess);
    return bytes;
  }
  std::vector<SimWebRequest> Gets(const std::string& client) {
    std::vector<SimWebRequest> gets;
    for (const auto& r : m().Web().Requests())
      if (r.method == "GET" && r.client == client) gets.push_back(r);
    return gets;
  }
  std::vector<UiRecord> Questions() {
    std::vector<UiRecord> shown;
    for (const auto& r : m().SimUi().Log())
      if (r.kind == UiKind::Question) shown.push_back(r);
    return shown;
  }
  void AnswerQuestion(int code, int choice = -1, std::vector<std::string> fields = {}) {
    UiAnswer a;
    a.kind = UiKind::Question;
    a.code = code;
    a.choice = choice;
    a.fields = std::move(fields);
    m().SimUi().Answer(std::move(a));
  }

  testing::CommandFixture f;
};

TEST_F(WebDownloadTest, TheBlockNamesItsMirrorsArchiveAndPasswordAndFetchesNothing) {
  f.store.SetVariable("HOST", "media.example.com", "test");
  Block("http://$HOST$/a.7zip$NEWLINE$  http://mirror.example.com/a.7zip  $NEWLINE$$NEWLINE$");
  const WebMediaContext& web = MediaStateOf(f.run).web;
  EXPECT_EQ(web.blockName, "BLOCK1");
  EXPECT_EQ(web.urls, (std::vector<std::string>{"http://media.example.com/a.7zip", "http://mirror.example.com/a.7zip"}));
  EXPECT_EQ(web.archivePath, kArchive);
  EXPECT_EQ(web.password, f.script.GetWebMediaPassword("BLOCK1"));
  EXPECT_TRUE(m().Web().Requests().empty());
  EXPECT_FALSE(m().Files().FileExists(kArchive));
}

TEST_F(WebDownloadTest, AFailingMirrorIsFollowedByTheNextWithoutAQuestion) {
  const std::string body = Bytes(10000);
  for (bool service : {true, false}) {
    SCOPED_TRACE(service ? "URL download service" : "HTTP client");
    m().Web().Serve("http://mirror.example.com/block1.7zip", {.body = body});
    m().Web().Serve("http://media.example.com/other.7zip", {.body = "x"});
    m().SimUrlDownloads().SetAvailable(service);
    settings().urlServiceUsable = true;
    m().Web().ClearRequests();
    Block("http://media.example.com/block1.7zip\r\nhttp://mirror.example.com/block1.7zip");
    EXPECT_EQ(Download(), "");
    EXPECT_TRUE(Archive() == body) << Archive().size();
    EXPECT_TRUE(Questions().empty());
    auto requests = m().Web().Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().url, "http://media.example.com/block1.7zip");
    EXPECT_EQ(requests.front().status, 404u);
    EXPECT_EQ(Gets(service ? "urlmon" : "http").back().url, "http://mirror.example.com/block1.7zip");
    EXPECT_EQ(settings().urlServiceUsable, service);
  }
}

TEST_F(WebDownloadTest, TheHttpClientResumesTwoKilobytesBeforeTheEndOfWhatItHas) {
  const std::string body = Bytes(20000);
  // The broken transfer's last bytes are not to be trusted.
  const std::string partial = body.substr(0, 7952) + std::string(2048, 'X');
  struct Case {
    const char* name;
    bool resume;
    bool ranges;
    std::string local;
    std::optional<uint64_t> range;
  } cases[] = {
      {"resumed", true, true, partial, 7952},
      {"resumed from a server without ranges", true, false, partial, 7952},
      {"not resumed", false, true, partial, std::nullopt},
      {"resumed with too little to keep", true, true, body.substr(0, 2048), std::nullopt},
      {"resumed with nothing yet", true, true, "", std::nullopt},
  };
  UseHttpClient();
  Block("http://media.example.com/block1.7zip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m().Web().Serve("http://media.example.com/block1.7zip", {.body = body, .ranges = c.ranges});
    m().Web().ClearRequests();
    m().Files().RemoveFile(kArchive);
    if (!c.local.empty()) {
      m().Files().CreateFolderTree("C:\\Cache");
      ASSERT_EQ(m().Files().WriteWholeFile(kArchive, c.local), kSuccess);
    }
    settings().resume = c.resume;
    EXPECT_EQ(Download(), "");
    EXPECT_TRUE(Archive() == body) << Archive().size();
    auto requests = m().Web().Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].rangeStart, c.range);
  }
}

TEST_F(WebDownloadTest, ProgressTellsTheBytesInTheArchiveAndThePercentage) {
  UseHttpClient();
  m().Web().Serve("http://media.example.com/block1.7zip", {.body = Bytes(10000)});
  Block("http://media.example.com/block1.7zip");
  ASSERT_EQ(Download(), "");
  EXPECT_EQ(f.store.Get("KORV_thProgressText"),
            "Downloading Web Media: BLOCK1\r10,000 bytes received, 100% complete");
  EXPECT_EQ(f.store.Get("KORV_thProgress"), "100");
  EXPECT_EQ(GroupedDigits(0), "0");
  EXPECT_EQ(GroupedDigits(999), "999");
  EXPECT_EQ(GroupedDigits(1234567), "1,234,567");
}

TEST_F(WebDownloadTest, TheReceiveTimeoutFollowsKorvTimeoutAndTheUsersSettingComesBack) {
  struct Case {
    const char* korvTimeout;  // nullptr: never set
    std::optional<uint32_t> user;
    uint32_t seen;  // the time-out the download ran with
  } cases[] = {
      {nullptr, std::nullopt, 10000}, {"abc", 30000, 10000}, {"45", std::nullopt, 45000},
      {"0", 30000, 30000},            {"0", std::nullopt, 0},
  };
  m().Web().Serve("http://media.example.com/block1.7zip", {.body = "archive"});
  Block("http://media.example.com/block1.7zip");
  auto& reg = m().Reg();
  using platform::RegRoot;
  using platform::RegView;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.korvTimeout ? c.korvTimeout : "unset");
    f.run.timeoutSeconds = 10;
    if (c.korvTimeout) f.Run("Set Variable", {"KORV_TIMEOUT", c.korvTimeout});
    reg.CreateKey(RegRoot::CurrentUser, kInternetSettings, RegView::Default);
    reg.DeleteValue(RegRoot::CurrentUser, kInternetSettings, "ReceiveTimeout", RegView::Default);
    if (c.user)
      reg.WriteValue(RegRoot::CurrentUser, kInternetSettings, "ReceiveTimeout", platform::RegValue::Dword(*c.user),
                     RegView::Default);
    ASSERT_EQ(Download(), "");
    EXPECT_EQ(Gets("urlmon").back().receiveTimeoutMs, c.seen);
    platform::RegValue after;
    const bool present = reg.ReadValue(RegRoot::CurrentUser, kInternetSettings, "ReceiveTimeout", after,
                                       RegView::Default) == kSuccess;
    EXPECT_EQ(present, c.user.has_value());
    if (c.user && present) {
      EXPECT_EQ(after.AsDword(), *c.user);
    }
  }
}

TEST_F(WebDownloadTest, CredentialsInTheUrlGoToTheInternetLayerForThatDownloadOnly) {
  const std::string url = "http://media.example.com/block1.7zip";
  m().Web().Serve(url, {.body = "archive", .user = "alice", .password = "p:w"});
  // A request that still carried them in its URL would fail here.
  m().Faults().Add(platform::sim::FaultRule::On(platform::sim::FaultOp::Download, "*alice*",
                                                platform::kErrorAccessDenied));
  Block("http://alice:p:w@media.example.com/block1.7zip");
  ASSERT_EQ(Download(), "");
  EXPECT_EQ(Archive(), "archive");
  EXPECT_EQ(Gets("urlmon").back().user, "alice");
  EXPECT_EQ(Gets("urlmon").back().password, "p:w");
  // Cleared afterwards: the server refuses the next request without them.
  std::string cachePath;
  EXPECT_NE(m().UrlDownloads().DownloadToCache(url, cachePath, [](const auto&) { return true; }),
            platform::com_result::kOk);
}

TEST_F(WebDownloadTest, CredentialsAreTakenOnlyFromBeforeTheHost) {
  struct Case {
    const char* url;
    const char* plain;
    const char* user;
    const char* password;
  } cases[] = {
      {"http://bob:secret@host/a.7zip", "http://host/a.7zip", "bob", "secret"},
      {"HTTPS://bob:p@ss@host:8443/a.7zip", "HTTPS://host:8443/a.7zip", "bob", "p@ss"},
      {"http://host/a@b:c.7zip", "http://host/a@b:c.7zip", "", ""},
      {"http://bob@host/a.7zip", "http://bob@host/a.7zip", "", ""},
      {"ftp://bob:secret@host/a.7zip", "ftp://bob:secret@host/a.7zip", "", ""},
      {"http://bob:secret@host", "http://host", "bob", "secret"},
  };
  for (const auto& c : cases) {
    std::string user, password;
    EXPECT_EQ(WithoutCredentials(c.url, user, password), c.plain) << c.url;
    EXPECT_EQ(user, c.user) << c.url;
    EXPECT_EQ(password, c.password) << c.url;
  }
}

TEST_F(WebDownloadTest, ASilentSetupAsksNothingAndFails) {
  f.SetCommandLine("/s");
  Block("http://media.example.com/missing.7zip\r\nhttp://nowhere.example.com/block1.7zip");
  m().Web().Serve("http://media.example.com/other.7zip", {.body = "x"});
  for (bool service : {true, false}) {
    SCOPED_TRACE(service ? "URL download service" : "HTTP client");
    m().SimUrlDownloads().SetAvailable(service);
    settings().urlServiceUsable = true;
    EXPECT_EQ(Download(), kFailed);
    EXPECT_TRUE(Questions().empty());
  }
}

TEST_F(WebDownloadTest, TheResumeQuestionAfterTheServiceFailedDecidesTheNextRound) {
  struct Case {
    const char* name;
    int code;
    int choice;
    const char* result;
    bool resume;
  } cases[] = {
      {"resume", platform::mb::kIdOk, kChoiceResume, "", true},
      {"a new copy", platform::mb::kIdOk, kChoiceNewCopy, "", false},
      {"nobody there: the timer resumes", 0, -1, "", true},
      {"cancel", platform::mb::kIdCancel, -1, kFailed, false},
  };
  Block("http://media.example.com/block1.7zip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m().SimUi().ClearLog();
    settings().resume = false;
    // The first transfer breaks off.
    m().Web().Serve("http://media.example.com/block1.7zip", {.body = Bytes(9000), .dropAfter = 5000});
    AnswerQuestion(c.code, c.choice);
    EXPECT_EQ(Download(), c.result);
    auto shown = Questions();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Retry Download?");
    EXPECT_EQ(shown[0].text,
              "Downloading of installation data from the web has failed. Please make sure you are connected to the "
              "Internet.");
    EXPECT_EQ(settings().resume, c.resume);
    if (!*c.result) {
      EXPECT_TRUE(Archive() == Bytes(9000)) << Archive().size();
    }
  }
}

TEST_F(WebDownloadTest, TheProxyQuestionsValuesServeTheRetryAndLaterDownloads) {
  UseHttpClient();
  const std::string body = Bytes(12000);
  m().Web().Serve("http://media.example.com/block1.7zip", {.body = body});
  m().Web().RequireProxy({"proxy.corp", 8080, "bob", "pw"});
  Block("http://media.example.com/block1.7zip");
  // The first try goes direct and cannot connect; then a wrong port; then the right one.
  AnswerQuestion(platform::mb::kIdYes, -1, {"proxy.corp", "8081", "bob", "pw"});
  AnswerQuestion(platform::mb::kIdYes, -1, {"proxy.corp", "8080"});
  ASSERT_EQ(Download(), "");
  EXPECT_TRUE(Archive() == body) << Archive().size();
  auto shown = Questions();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Downloading of installation data from the web has failed. Would you like to try again?");
  EXPECT_EQ(shown[0].value, "choice=0|proxy.corp|8081|bob|pw");
  // The second form showed what the user entered the first time: the user and password
  // the answer left alone are still there.
  EXPECT_EQ(shown[1].value, "choice=0|proxy.corp|8080|bob|pw");
  EXPECT_EQ(settings().proxy.server, "proxy.corp");
  EXPECT_EQ(settings().proxy.port, 8080);
  EXPECT_EQ(settings().proxy.user, "bob");

  // A later block goes through the proxy without asking.
  m().Web().ClearRequests();
  m().SimUi().ClearLog();
  ASSERT_EQ(Download(), "");
  EXPECT_TRUE(Questions().empty());
  EXPECT_EQ(Gets("http").back().proxy, "proxy.corp:8080");
  EXPECT_EQ(Gets("http").back().proxyUser, "bob");
}

TEST_F(WebDownloadTest, NoOnTheProxyQuestionFailsAndKeepsThePartialArchive) {
  UseHttpClient();
  // The HEAD reaches the resource as well: the GET after it breaks off.
  m().Web().Serve("http://media.example.com/block1.7zip", {.body = Bytes(12000), .dropAfter = 5000, .drops = 2});
  Block("http://media.example.com/block1.7zip");
  AnswerQuestion(platform::mb::kIdNo);
  EXPECT_EQ(Download(), kFailed);
  EXPECT_TRUE(Archive() == Bytes(12000).substr(0, 5000)) << Archive().size();
}

TEST_F(WebDownloadTest, TryingAgainOverTheHttpClientResumesTheCutTransfer) {
  UseHttpClient();
  const std::string body = Bytes(12000);
  m().Web().Serve("http://media.example.com/block1.7zip", {.body = body, .dropAfter = 5000, .drops = 2});
  Block("http://media.example.com/block1.7zip");
  AnswerQuestion(platform::mb::kIdYes);
  ASSERT_EQ(Download(), "");
  EXPECT_TRUE(Archive() == body) << Archive().size();
  auto gets = Gets("http");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[1].rangeStart, std::optional<uint64_t>(5000 - 2048));
}

TEST_F(WebDownloadTest, AFailedRequestLeavesThePartialArchiveAsItWas) {
  UseHttpClient();
  const std::string partial = Bytes(5000);
  m().Files().CreateFolderTree("C:\\Cache");
  ASSERT_EQ(m().Files().WriteWholeFile(kArchive, partial), kSuccess);
  // HEAD is answered, the GET breaks down before any answer.
  m().Web().Serve("http://media.example.com/block1.7zip", {.body = Bytes(12000)});
  m().Faults().Add(platform::sim::FaultRule::On(platform::sim::FaultOp::Download, "*block1*",
                                                platform::kErrorInternetConnectionReset)
                       .Skip(1));
  f.SetCommandLine("/s");
  settings().resume = true;
  Block("http://media.example.com/block1.7zip");
  EXPECT_EQ(Download(), kFailed);
  EXPECT_TRUE(Archive() == partial) << Archive().size();
}

TEST_F(WebDownloadTest, ACancelEndsTheDownloadWithoutAQuestion) {
  Block("http://media.example.com/block1.7zip\r\nhttp://mirror.example.com/block1.7zip");
  m().Web().Serve("http://media.example.com/other.7zip", {.body = "x"});
  f.store.SetVariable("KORV_IsCancelled", "TRUE", "test");
  EXPECT_EQ(Download(), kFailed);
  EXPECT_TRUE(Questions().empty());
}

// The worker's progress callback answers "cancel" once the worker is asked to stop.
class StoppingContext final : public script::WorkerContext {
 public:
  explicit StoppingContext(int reportsBeforeStop) : left_(reportsBeforeStop) {}
  bool StopRequested() const override { return left_ <= 0; }
  void Report(std::string_view, int64_t, int64_t, int64_t) override { --left_; }
  void OnMainThread(const std::function<void()>& call) override { call(); }

 private:
  int left_;
};

TEST_F(WebDownloadTest, AStopRequestCancelsTheTransferThroughItsProgress) {
  const std::string body = Bytes(64 * 1024);
  m().Web().Serve("http://media.example.com/block1.7zip", {.body = body});
  m().Web().Serve("http://mirror.example.com/block1.7zip", {.body = body});
  for (bool service : {true, false}) {
    SCOPED_TRACE(service ? "URL download service" : "HTTP client");
    m().SimUrlDownloads().SetAvailable(service);
    m().Web().ClearRequests();
    GrabMedia::Inputs inputs;
    inputs.urls = {"http://media.example.com/block1.7zip", "http://mirror.example.com/block1.7zip"};
    inputs.request.localFile = kArchive;
    GrabMedia worker(m(), f.messages, inputs);
    StoppingContext context(8);
    worker.Execute(context);
    EXPECT_FALSE(worker.Succeeded());
    auto gets = Gets(service ? "urlmon" : "http");
    ASSERT_EQ(gets.size(), 1u) << "the mirror is not tried after a cancel";
    EXPECT_LT(gets[0].bytes, body.size());
  }
}

}  // namespace
}  // namespace qv::media
