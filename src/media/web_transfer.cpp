#include "media/web_transfer.h"

#include <algorithm>
#include <memory>

#include "common/text.h"
#include "common/win_path.h"

namespace qv::media {
namespace {

constexpr const char* kInternetSettings = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kReceiveTimeout = "ReceiveTimeout";
// A resumed download starts again this far before the end of what it has: the last
// bytes of a broken transfer may not be sound.
constexpr uint64_t kResumeOverlap = 2048;
// Engine messages: the text of status code 0 comes first, then one per code.
constexpr int kStatusTexts = 54;
constexpr uint32_t kLastStatus = 33;
constexpr int kPercentComplete = 21;
constexpr int kBytesReceived = 22;

// The user's "ReceiveTimeout" set to the run's time-out while the service downloads, and
// put back as it was (deleted when there was none) afterwards.
class ReceiveTimeoutScope {
 public:
  ReceiveTimeoutScope(platform::Registry& registry, int seconds) : registry_(registry) {
    if (seconds <= 0) return;
    using namespace platform;
    had_ = registry_.ReadValue(RegRoot::CurrentUser, kInternetSettings, kReceiveTimeout, old_, RegView::Default) ==
           kSuccess;
    const uint64_t ms = std::min<uint64_t>(uint64_t(seconds) * 1000, 0x7FFFFFFF);
    if (registry_.CreateKey(RegRoot::CurrentUser, kInternetSettings, RegView::Default) != kSuccess) return;
    set_ = registry_.WriteValue(RegRoot::CurrentUser, kInternetSettings, kReceiveTimeout,
                                RegValue::Dword(uint32_t(ms)), RegView::Default) == kSuccess;
  }
  ~ReceiveTimeoutScope() {
    if (!set_) return;
    using namespace platform;
    if (had_)
      registry_.WriteValue(RegRoot::CurrentUser, kInternetSettings, kReceiveTimeout, old_, RegView::Default);
    else
      registry_.DeleteValue(RegRoot::CurrentUser, kInternetSettings, kReceiveTimeout, RegView::Default);
  }
  ReceiveTimeoutScope(const ReceiveTimeoutScope&) = delete;
  ReceiveTimeoutScope& operator=(const ReceiveTimeoutScope&) = delete;

 private:
  platform::Registry& registry_;
  platform::RegValue old_{};
  bool had_ = false;
  bool set_ = false;
};

// Credentials taken out of the URL go to the internet layer for the one download.
class ServerCredentialsScope {
 public:
  ServerCredentialsScope(platform::UrlDownloadService& service, const std::string& user, const std::string& password)
      : service_(service), set_(!user.empty() || !password.empty()) {
    if (set_) service_.SetServerCredentials(user, password);
  }
  ~ServerCredentialsScope() {
    if (set_) service_.SetServerCredentials({}, {});
  }
  ServerCredentialsScope(const ServerCredentialsScope&) = delete;
  ServerCredentialsScope& operator=(const ServerCredentialsScope&) = delete;

 private:
  platform::UrlDownloadService& service_;
  bool set_;
};

bool ParseSize(const std::string& text, uint64_t& value) {
  int64_t n = 0;
  if (!text::ParseInt64(text, n) || n < 0) return false;
  value = uint64_t(n);
  return true;
}

}  // namespace

std::string WithoutCredentials(const std::string& url, std::string& user, std::string& password) {
  user.clear();
  password.clear();
  const size_t sep = url.find("://");
  if (sep == std::string::npos) return url;
  const std::string_view scheme(url.data(), sep);
  if (!text::EqualsNoCase(scheme, "http") && !text::EqualsNoCase(scheme, "https")) return url;
  const size_t hostStart = sep + 3;
  const size_t slash = url.find('/', hostStart);
  const size_t authorityEnd = slash == std::string::npos ? url.size() : slash;
  const size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
  if (at == std::string::npos || at < hostStart) return url;
  const size_t colon = url.find(':', hostStart);
  if (colon == std::string::npos || colon > at) return url;
  user = url.substr(hostStart, colon - hostStart);
  password = url.substr(colon + 1, at - colon - 1);
  return url.substr(0, hostStart) + url.substr(at + 1);
}

std::string GroupedDigits(uint64_t value) {
  std::string digits = std::to_string(value);
  for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

std::string WebTransfer::ReceivedText(uint64_t received, uint64_t total) {
  std::string text = GroupedDigits(received) + " " + messages_.Text(kBytesReceived);
  if (total) {
    percent_ = int(std::min<uint64_t>(received * 100 / total + 1, 100));
    text += ", " + std::to_string(percent_) + messages_.Text(kPercentComplete);
  } else {
    // A size nobody announced: the bar keeps moving round.
    percent_ = percent_ >= 100 ? 0 : percent_ + 1;
  }
  return text;
}

bool WebTransfer::Download(const std::string& url, const TransferRequest& request, const TransferProgress& progress) {
  if (state_.urlServiceUsable) {
    if (machine_.UrlDownloads().Available()) return ThroughService(url, request, progress);
    // The system lacks the service: the HTTP client serves this run from now on.
    state_.urlServiceUsable = false;
  }
  return ThroughHttpClient(url, request, progress);
}

bool WebTransfer::ThroughService(const std::string& url, const TransferRequest& request,
                                 const TransferProgress& progress) {
  platform::FileSystem& files = machine_.Files();
  platform::UrlDownloadService& service = machine_.UrlDownloads();
  if (!request.resume && !state_.serviceCacheCopy.empty()) {
    files.RemoveFile(state_.serviceCacheCopy);
    state_.serviceCacheCopy.clear();
  }
  ReceiveTimeoutScope timeout(machine_.Reg(), request.receiveTimeoutSeconds);
  std::string user, password;
  const std::string plainUrl = WithoutCredentials(url, user, password);
  ServerCredentialsScope credentials(service, user, password);

  std::string cachePath;
  uint64_t announced = 0;  // the size the server announced, when it did
  const platform::ComResult result = service.DownloadToCache(plainUrl, cachePath, [&](const platform::UrlProgress& p) {
    if (p.status == platform::bind_status::kCacheFileNameAvailable) state_.serviceCacheCopy = p.text;
    announced = std::max(announced, p.total);
    std::string text;
    if (p.status == platform::bind_status::kDownloadingData) {
      text = ReceivedText(p.received, p.total);
    } else {
      text = messages_.Text(kStatusTexts + int(p.status > kLastStatus ? 0 : p.status));
      if (!p.text.empty()) text += " " + p.text;
    }
    return progress(percent_, text);
  });
  if (result != platform::com_result::kOk) return false;
  if (!cachePath.empty()) state_.serviceCacheCopy = cachePath;
  if (state_.serviceCacheCopy.empty()) return false;
  // A connection that broke off can still be reported as a success (Wine's service does
  // so): a copy shorter than the size the server announced is a failed download, and the
  // broken copy must not serve the next attempt.
  uint64_t size = 0;
  if (announced != 0 && (files.FileSize(state_.serviceCacheCopy, size) != platform::kSuccess || size < announced)) {
    files.RemoveFile(state_.serviceCacheCopy);
    state_.serviceCacheCopy.clear();
    return false;
  }

  // The archive is the service's copy, taken once the service has finished with it.
  const std::string& local = request.localFile;
  files.CreateFolderTree(winpath::ExtractFilePath(local));
  if (text::EqualsNoCase(state_.serviceCacheCopy, local)) return true;
  files.RemoveFile(local);
  return files.CopyFileTo(state_.serviceCacheCopy, local, true) == platform::kSuccess;
}

bool WebTransfer::ThroughHttpClient(const std::string& url, const TransferRequest& request,
                                    const TransferProgress& progress) {
  platform::FileSystem& files = machine_.Files();
  platform::HttpClient& http = machine_.Http();
  const std::string& local = request.localFile;
  platform::HttpRequest call{url, request.proxy, 0};

  uint64_t localSize = 0;
  if (files.FileSize(local, localSize) != platform::kSuccess) localSize = 0;
  platform::HttpResponse head;
  if (http.Head(call, head) != platform::kSuccess || head.status >= 400) return false;
  // The whole archive's size (0: not known); the progress counts the bytes in the file.
  uint64_t total = 0;
  if (auto length = platform::HeaderValue(head.headers, "content-length"); !length || !ParseSize(*length, total))
    total = 0;
  const uint64_t start = request.resume && localSize > kResumeOverlap ? localSize - kResumeOverlap : 0;
  call.rangeStart = start;

  std::unique_ptr<platform::FileWriter> file;
  platform::ErrorCode fileError = platform::kSuccess;
  uint64_t inFile = start;
  bool cancelled = false;
  platform::HttpResponse response;
  // The file is cut only once an answer worth keeping arrives, so a server's error page
  // never lands in the archive.
  auto open = [&]() -> bool {
    if (file) return true;
    uint64_t from = start;
    // A server that ignores the range sends the whole archive: it replaces the file.
    if (start && response.status != 206) from = 0;
    inFile = from;
    file = files.OpenWriteAt(local, from, fileError);
    return file != nullptr;
  };
  const platform::ErrorCode error = http.Get(call, response, [&](std::string_view block) {
    if (response.status >= 400 || !open()) return false;
    if ((fileError = file->Write(block.data(), block.size())) != platform::kSuccess) return false;
    inFile += block.size();
    if (!progress(percent_, ReceivedText(inFile, total))) {
      cancelled = true;
      return false;
    }
    return true;
  });
  bool complete = error == platform::kSuccess && !cancelled && response.status < 400 && open();
  if (file) {
    platform::ErrorCode closed = file->Close();
    complete = complete && closed == platform::kSuccess && fileError == platform::kSuccess;
  }
  return complete;
}

}  // namespace qv::media
