/*
 * Two ways of downloading over the web sit here. DownloadToCache hands a URL to urlmon's cache
 * download, found by name in urlmon.dll on first use; a StatusCallback on its stack relays
 * progress, lets the caller cancel and notes the HTTP status, so that a cancel or an error page is
 * reported as a failure. Head and Get share Exchange, which splits the URL, opens a WinINet
 * session, connection and request in that order, sets proxy credentials and a byte range, collects
 * the status and raw headers, and for Get streams the body to a sink in 64 KiB pieces, checked
 * against Content-Length.
 */
#include "platform/win32/win32_network.h"

#include <windows.h>
#include <urlmon.h>
#include <wininet.h>

#include <cstdlib>
#include <string>

#include "platform/win32/win32_arguments.h"
#include "platform/win32/win32_proc_address.h"
#include "platform/win32/win32_system_library.h"

namespace qv::platform::win32 {
namespace {

using URLDownloadToFileAFn = HRESULT(WINAPI*)(LPUNKNOWN, LPCSTR, LPCSTR, DWORD, LPBINDSTATUSCALLBACK);
using URLDownloadToCacheFileAFn = HRESULT(WINAPI*)(LPUNKNOWN, LPCSTR, LPSTR, DWORD, DWORD, LPBINDSTATUSCALLBACK);

// A null member means urlmon.dll lacks that function; Available requires both.
struct UrlMon {
  URLDownloadToFileAFn toFile = nullptr;
  URLDownloadToCacheFileAFn toCacheFile = nullptr;
};

const UrlMon& Bound() {
  // Bound once by a function-local static, which is initialised once even when several threads
  // call first.
  static const UrlMon urlmon = [] {
    UrlMon u;
    HMODULE library = LoadSystemLibrary("urlmon.dll");
    u.toFile = ProcAddress<URLDownloadToFileAFn>(library, "URLDownloadToFileA");
    u.toCacheFile = ProcAddress<URLDownloadToCacheFileAFn>(library, "URLDownloadToCacheFileA");
    return u;
  }();
  return urlmon;
}

// Converts progress text from UTF-16 to the ANSI code page; null or empty text gives an empty
// string.
std::string Ansi(LPCWSTR text) {
  if (!text || !*text) return {};
  // With length -1 the measure counts the terminating zero, which the cut below removes.
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // If measuring fails n is 0, the string holds one zero and the cut leaves it empty.
  std::string out(size_t(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
  return out;
}

// Lives on the caller's stack for the one download it serves. It also hears the HTTP
// status (IHttpNegotiate), since the service itself may store a server's error page as
// if it were the file.
class StatusCallback final : public IBindStatusCallback, public IHttpNegotiate {
 public:
  // progress_ is a reference, so the callback passed in must outlive this object; DownloadToCache
  // keeps both on its stack for the blocking download call.
  explicit StatusCallback(const UrlProgressCallback& progress) : progress_(progress) {}

  bool Cancelled() const { return cancelled_; }
  DWORD HttpStatus() const { return httpStatus_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // IUnknown is answered with the IBindStatusCallback base, so both requests for it give the
    // same pointer.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindStatusCallback)) {
      *object = static_cast<IBindStatusCallback*>(this);
    } else if (IsEqualIID(riid, IID_IHttpNegotiate)) {
      *object = static_cast<IHttpNegotiate*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // No headers are added to the request.
  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR, LPCWSTR, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    httpStatus_ = status;
    // An error status aborts the binding; DownloadToCache checks httpStatus_ again afterwards,
    // since the service may still report success.
    return status >= 400 ? E_ABORT : S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  // Release only decrements: the object lives on the caller's stack, so the count never frees it,
  // and refs_ starts at 1 for that owner.
  ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&refs_); }
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG progressMax, ULONG status, LPCWSTR text) override {
    // Once cancelled, later reports abort at once without asking the caller again.
    if (cancelled_) return E_ABORT;
    // With no callback every report continues; a callback returning false marks the download
    // cancelled.
    if (!progress_ || progress_({status, progress, progressMax, Ansi(text)})) return S_OK;
    cancelled_ = true;
    return E_ABORT;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

 private:
  const UrlProgressCallback& progress_;
  LONG refs_ = 1;
  bool cancelled_ = false;
  DWORD httpStatus_ = 0;
};

// An internet handle closed when it goes.
class InetHandle {
 public:
  explicit InetHandle(HINTERNET h = nullptr) : h_(h) {}
  InetHandle(const InetHandle&) = delete;
  InetHandle& operator=(const InetHandle&) = delete;
  ~InetHandle() {
    // A failed WinINet open returns null, so only an opened handle is closed.
    if (h_) InternetCloseHandle(h_);
  }
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// GetLastError can be zero after a failing call; the fallback keeps such a failure from reading as
// success.
ErrorCode LastError() {
  ErrorCode e = GetLastError();
  return e ? e : kErrorInvalidFunction;
}

bool SetTextOption(HINTERNET handle, DWORD option, const std::string& value) {
  // The length excludes the terminating zero; with a null handle WinINet sets the option for the
  // whole process rather than one request.
  return InternetSetOptionA(handle, option, const_cast<char*>(value.c_str()), DWORD(value.size()));
}

ErrorCode Exchange(const char* verb, const HttpRequest& request, HttpResponse& response, const HttpBodySink* sink) {
  // Reset first, so any early return leaves no stale status or headers.
  response = {};
  if (HasEmbeddedZero(request.url) || HasEmbeddedZero(request.proxy.server) || HasEmbeddedZero(request.proxy.user) ||
      HasEmbeddedZero(request.proxy.password))
    return kErrorInvalidParameter;
  char scheme[32] = {}, host[INTERNET_MAX_HOST_NAME_LENGTH] = {}, user[256] = {}, password[256] = {};
  // No part of a URL is longer than the URL, so its length plus one for the zero fits the path or
  // the extra part.
  std::string path(request.url.size() + 1, '\0'), extra(request.url.size() + 1, '\0');
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = sizeof scheme;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUserName = user;
  parts.dwUserNameLength = sizeof user;
  parts.lpszPassword = password;
  parts.dwPasswordLength = sizeof password;
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = DWORD(path.size());
  parts.lpszExtraInfo = extra.data();
  parts.dwExtraInfoLength = DWORD(extra.size());
  // InternetCrackUrlA copies each part into the buffers above and sets each length to the part's
  // length.
  if (!InternetCrackUrlA(request.url.c_str(), 0, 0, &parts)) return LastError();
  // Only http and https are sent; an ftp URL, for example, is refused here.
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  std::string target = std::string(path.c_str()) + extra.c_str();
  if (target.empty()) target = "/";

  std::string proxy;
  // Port 0 means 80, so a proxy named 'p' with no port becomes 'p:80'.
  if (!request.proxy.server.empty())
    proxy = request.proxy.server + ":" + std::to_string(request.proxy.port ? request.proxy.port : 80);
  // An empty bypass list: even local addresses go through the proxy the user named.
  InetHandle session(InternetOpenA("Quorvane", proxy.empty() ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PROXY,
                                   proxy.empty() ? nullptr : proxy.c_str(), proxy.empty() ? nullptr : "", 0));
  if (!session) return LastError();
  // A user name from the URL goes to the connection, not into the request target; with none, user
  // and password are both null.
  InetHandle connection(InternetConnectA(session.get(), host, parts.nPort, *user ? user : nullptr,
                                         *user ? password : nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return LastError();
  // Each request goes to the server, writes nothing to WinINet's cache, shows no dialog and sends
  // no cookies.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_KEEP_CONNECTION;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  InetHandle http(HttpOpenRequestA(connection.get(), verb, target.c_str(), nullptr, nullptr, nullptr, flags, 0));
  if (!http) return LastError();
  if (!request.proxy.user.empty()) {
    SetTextOption(http.get(), INTERNET_OPTION_PROXY_USERNAME, request.proxy.user);
    SetTextOption(http.get(), INTERNET_OPTION_PROXY_PASSWORD, request.proxy.password);
  }
  // Zero asks for the whole resource; 7952 sends 'Range: bytes=7952-', everything from that byte
  // to the end.
  if (request.rangeStart) {
    std::string range = "Range: bytes=" + std::to_string(request.rangeStart) + "-\r\n";
    // DWORD(-1) lets WinINet find the header's length at its zero; ADD with REPLACE replaces an
    // existing Range header or adds one.
    if (!HttpAddRequestHeadersA(http.get(), range.c_str(), DWORD(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
      return LastError();
  }
  if (!HttpSendRequestA(http.get(), nullptr, 0, nullptr, 0)) return LastError();

  DWORD status = 0, size = sizeof status;
  // Asked for as a number, so status 206 arrives as the integer 206.
  if (!HttpQueryInfoA(http.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    return LastError();
  response.status = status;
  size = 0;
  // Without a buffer the call only reports the headers' size; a zero size skips them.
  HttpQueryInfoA(http.get(), HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr);
  if (size) {
    std::string headers(size, '\0');
    // If this second call fails the headers stay empty, but the status is still returned.
    if (HttpQueryInfoA(http.get(), HTTP_QUERY_RAW_HEADERS_CRLF, headers.data(), &size, nullptr)) {
      headers.resize(size);
      response.headers = headers;
    }
  }
  // Without a sink, as for HEAD, no body is read.
  if (!sink) return kSuccess;

  // A body shorter than its announced length is a broken transfer, never a download.
  std::optional<std::string> length = HeaderValue(response.headers, "Content-Length");
  // Only a non-empty, all-digit Content-Length counts; a missing or malformed one leaves the
  // length unchecked.
  const bool announced = length && !length->empty() && length->find_first_not_of("0123456789") == std::string::npos;
  const uint64_t expected = announced ? std::strtoull(length->c_str(), nullptr, 10) : 0;
  uint64_t received = 0;
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the body.
    if (!InternetReadFile(http.get(), buffer.data(), DWORD(buffer.size()), &got)) return LastError();
    if (got == 0) break;
    received += got;
    // A sink returning false stops the transfer; the bytes it already took stay with the caller.
    if (!(*sink)(std::string_view(buffer.data(), got))) return kErrorInternetCancelled;
  }
  // A server announcing 200000 bytes and closing after 1000 gives received 1000, below 200000, so
  // the call fails; a body longer than announced is not refused.
  if (announced && received < expected) return kErrorInternetConnectionReset;
  return kSuccess;
}

}  // namespace

bool Win32UrlDownloadService::Available() {
  const UrlMon& u = Bound();
  return u.toFile && u.toCacheFile;
}

ComResult Win32UrlDownloadService::DownloadToCache(const std::string& url, std::string& cachePath,
                                                   const UrlProgressCallback& progress) {
  cachePath.clear();
  if (!Available()) return com_result::kFail;
  if (HasEmbeddedZero(url)) return com_result::FromError(kErrorInvalidParameter);
  // CoInitialize answers S_FALSE when COM is already initialised on this thread; both successes
  // are balanced by CoUninitialize, while a failure, such as another threading mode, is left
  // alone.
  HRESULT com = CoInitialize(nullptr);
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  StatusCallback callback(progress);
  char file[MAX_PATH] = {};
  // file receives the cached copy's path, at most MAX_PATH characters with the zero.
  HRESULT result = Bound().toCacheFile(nullptr, url.c_str(), file, MAX_PATH, 0, &callback);
  SetErrorMode(oldMode);
  if (SUCCEEDED(com)) CoUninitialize();
  // A cancel or a server's error is never a download, whatever the service made of it.
  if (callback.Cancelled()) result = E_ABORT;
  else if (callback.HttpStatus() >= 400) result = HRESULT(com_result::kDownloadFailure);
  // cachePath was cleared at the start and is set only on success, so a failure leaves it empty.
  if (SUCCEEDED(result)) cachePath = file;
  return ComResult(result);
}

void Win32UrlDownloadService::SetServerCredentials(const std::string& user, const std::string& password) {
  SetTextOption(nullptr, INTERNET_OPTION_USERNAME, user);
  SetTextOption(nullptr, INTERNET_OPTION_PASSWORD, password);
}

ErrorCode Win32HttpClient::Head(const HttpRequest& request, HttpResponse& response) {
  return Exchange("HEAD", request, response, nullptr);
}

ErrorCode Win32HttpClient::Get(const HttpRequest& request, HttpResponse& response, const HttpBodySink& sink) {
  return Exchange("GET", request, response, &sink);
}

}  // namespace qv::platform::win32
