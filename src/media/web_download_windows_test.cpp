// The web media download through the system's real download clients against a small
// local server: a resumed download and a cut transfer over the HTTP client, a download
// through the URL download service; and the two retry questions held on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "media/media_commands.h"
#include "media/media_state.h"
#include "media/retry_questions.h"
#include "media/web_download.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_scratch_folder.h"
#include "platform/win32/win32_test_web_server.h"
#include "script/command_context.h"
#include "script/run_state.h"
#include "services/engine_messages.h"
#include "services/startup_values.h"
#include "services/trace_log.h"
#include "support/run_wiring.h"

namespace qv::media {
namespace {

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char('A' + (i * 7 + i / 26) % 26);
  return s;
}

class WebDownloadWindowsTest : public ::testing::Test {
 protected:
  WebDownloadWindowsTest() : trace(machine), engine{machine, store, script, trace, messages, values} {
    // The archive's folder is not there until a test makes it.
    folder = scratch / "download\\";
    archive = folder + "BLOCK1.7zip";
    // No "Retry Download?" on screen in a test: a failure fails.
    run.silent = true;
    store.Set("KORV_IsCancelled", "FALSE");
  }

  void Block(const std::string& url) {
    WebMediaContext& web = MediaStateOf(run).web;
    web.blockName = "BLOCK1";
    web.urls = {url};
    web.archivePath = archive;
  }
  std::string Download() { return DownloadWebMedia(engine, run, "BLOCK1\\"); }
  std::string Archive() {
    std::string bytes;
    machine.Files().ReadWholeFile(archive, bytes);
    return bytes;
  }

  platform::win32::Win32Platform machine;
  platform::win32::ScratchFolder scratch{machine};
  platform::win32::TestWebServer server;
  script::VariableStore store;
  script::Script script;
  services::TraceLog trace;
  services::EngineMessages messages;
  services::StartupValues values;
  script::EngineContext engine;
  testing::RunWiring subsystems{engine};
  script::RunState run;
  std::string folder, archive;
};

TEST_F(WebDownloadWindowsTest, TheHttpClientResumesAPartialArchiveAndCompletesACutOne) {
  MediaStateOf(run).download.urlServiceUsable = false;
  const std::string body = Bytes(30000);
  server.Serve("/media/block1.7zip", {.body = body});
  Block(server.Url("/media/block1.7zip"));

  // 10,000 bytes of which the last two kilobytes are not sound.
  machine.Files().CreateFolder(folder);
  ASSERT_EQ(machine.Files().WriteWholeFile(archive, body.substr(0, 7952) + std::string(2048, 'X')), platform::kSuccess);
  MediaStateOf(run).download.resume = true;
  ASSERT_EQ(Download(), "");
  EXPECT_TRUE(Archive() == body) << Archive().size();
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "HEAD");
  EXPECT_EQ(seen[1].range, "bytes=7952-");

  // A transfer the server cuts fails and keeps what came; the next round resumes it.
  machine.Files().RemoveFile(archive);
  MediaStateOf(run).download.resume = false;
  server.Serve("/media/block1.7zip", {.body = body, .dropAfter = 12000});
  EXPECT_EQ(Download(), "Unable to download installation data from the web");
  EXPECT_EQ(Archive(), body.substr(0, 12000));
  server.Serve("/media/block1.7zip", {.body = body});
  MediaStateOf(run).download.resume = true;
  ASSERT_EQ(Download(), "");
  EXPECT_TRUE(Archive() == body) << Archive().size();
  EXPECT_EQ(server.Requests().back().range, "bytes=9952-");
}

TEST_F(WebDownloadWindowsTest, TheUrlDownloadServiceFillsTheArchiveFromItsCacheCopy) {
  if (!machine.UrlDownloads().Available()) GTEST_SKIP() << "no URL download service";
  const std::string body = Bytes(20000);
  server.Serve("/media/service.7zip", {.body = body});
  Block(server.Url("/media/service.7zip"));
  ASSERT_EQ(Download(), "");
  EXPECT_TRUE(Archive() == body) << Archive().size();
  const std::string copy = MediaStateOf(run).download.serviceCacheCopy;
  EXPECT_FALSE(copy.empty());
  EXPECT_NE(copy, archive);
}

// Holds one of the retry questions on screen for a screenshot: QV_SCREENSHOT_SECONDS=n,
// QV_SCREENSHOT_FORM=proxy for the proxy question (else the resume question).
TEST_F(WebDownloadWindowsTest, HoldsARetryQuestionForAScreenshot) {
  const char* seconds = std::getenv("QV_SCREENSHOT_SECONDS");
  if (!seconds) GTEST_SKIP() << "set QV_SCREENSHOT_SECONDS to hold a question on screen";
  const char* which = std::getenv("QV_SCREENSHOT_FORM");
  platform::QuestionForm form = which && std::string(which) == "proxy"
                                    ? ProxyQuestion(messages, {"proxy.example.com", 8080, "jsmith", "secret"})
                                    : ResumeQuestion(messages);
  form.timeoutMs = uint32_t(std::atoi(seconds)) * 1000;
  machine.Ui().ShowQuestionForm(0, form);
}

}  // namespace
}  // namespace qv::media
