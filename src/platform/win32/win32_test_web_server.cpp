/*
 * Runs a one-thread HTTP server on the loopback address. The constructor binds a port the system
 * picks and starts Run, which accepts one connection at a time and hands it to Answer, until the
 * destructor closes the listening socket. Answer reads only the request head and records it in
 * seen_. It looks up the resource under mutex_, the same lock that Serve, RequireProxyCredentials
 * and Requests take from the test's thread. It then writes one response, and Run closes the
 * connection.
 */
#include "platform/win32/win32_test_web_server.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>

#include "common/text.h"

namespace qv::platform::win32 {
namespace {

void SendAll(SOCKET s, const std::string& bytes) {
  // Loops because send may take only part of the buffer; a failed or zero send gives up silently
  // and leaves the rest unsent.
  for (size_t sent = 0; sent < bytes.size();) {
    int n = send(s, bytes.data() + sent, int(bytes.size() - sent), 0);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

}  // namespace

TestWebServer::TestWebServer() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed port asks the system for a free one, which getsockname reads back into port_ before
  // the thread starts.
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 8);
  int size = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

TestWebServer::~TestWebServer() {
  // Closing the listener makes the pending accept fail, so Run returns and the join does not wait
  // forever.
  closesocket(listener_);
  thread_.join();
  WSACleanup();
}

std::string TestWebServer::Base64(const std::string& in) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each 3 bytes become 4 digits, with '=' for missing bytes: "ab" packs to 0x616200, giving
  // digits 24, 22 and 8 plus one pad, "YWI=".
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t n = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) n |= uint32_t(uint8_t(in[i + 1])) << 8;
    if (i + 2 < in.size()) n |= uint8_t(in[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < in.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

void TestWebServer::Run() {
  for (;;) {
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    Answer(client);
    shutdown(client, SD_SEND);
    closesocket(client);
  }
}

void TestWebServer::Answer(uintptr_t client) {
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the head; any body the request carries is left unread.
  while (request.find("\r\n\r\n") == std::string::npos) {
    int n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, size_t(n));
  }
  std::vector<std::string> lines = text::SplitLines(request.substr(0, request.find("\r\n\r\n")));
  Seen seen;
  size_t blank = lines[0].find(' ');
  seen.method = lines[0].substr(0, blank);
  // The target lies between the first and last spaces of the request line, so "GET /a HTTP/1.1"
  // gives "/a".
  seen.target = lines[0].substr(blank + 1, lines[0].rfind(' ') - blank - 1);
  for (const auto& line : lines) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon), value(text::Trim(std::string_view(line).substr(colon + 1)));
    if (text::EqualsNoCase(name, "Range")) seen.range = value;
    if (text::EqualsNoCase(name, "Authorization")) seen.authorization = value;
    if (text::EqualsNoCase(name, "Proxy-Authorization")) seen.proxyAuthorization = value;
  }
  Resource resource;
  bool found;
  std::string proxyCredentials;
  {
    std::lock_guard lock(mutex_);
    seen_.push_back(seen);
    std::string path = seen.target;
    const bool viaProxy = text::StartsWithNoCase(path, "http://");
    if (viaProxy) path = path.substr(path.find('/', 7) == std::string::npos ? path.size() : path.find('/', 7));
    // Proxy credentials are demanded only of requests for an absolute URL.
    if (viaProxy) proxyCredentials = proxyCredentials_;
    auto r = resources_.find(path);
    found = r != resources_.end();
    if (found) resource = r->second;
  }
  auto respond = [&](const std::string& status, const std::string& headers, const std::string& body, bool head) {
    SendAll(client, "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n" + headers + "\r\n");
    if (!head) SendAll(client, body);
  };
  const bool head = seen.method == "HEAD";
  // Checks run proxy first, then existence, then the resource's own credentials, so a request
  // without the proxy header gets 407 even for an unknown path.
  if (!proxyCredentials.empty() && seen.proxyAuthorization != "Basic " + Base64(proxyCredentials))
    return respond("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"proxy\"\r\n", "", head);
  if (!found) return respond("404 Not Found", "", "Not Found", head);
  if (!resource.credentials.empty() && seen.authorization != "Basic " + Base64(resource.credentials))
    return respond("401 Unauthorized", "WWW-Authenticate: Basic realm=\"setup\"\r\n", "Unauthorized", head);

  std::string status = "200 OK", extra = resource.ranges ? "Accept-Ranges: bytes\r\n" : "";
  std::string body = resource.body;
  if (resource.ranges && text::StartsWithNoCase(seen.range, "bytes=")) {
    // Only the start of the range is read. With a 10-byte body, "bytes=4-" gives 206,
    // "Content-Range: bytes 4-9/10" and 6 bytes, while a start of 10 or more keeps the full 200
    // response.
    size_t from = std::strtoul(seen.range.c_str() + 6, nullptr, 10);
    if (from < body.size()) {
      status = "206 Partial Content";
      extra += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
               std::to_string(body.size()) + "\r\n";
      body = body.substr(from);
    }
  }
  // A HEAD response never breaks off, since it sends no body anyway.
  if (!resource.dropAfter || head) return respond(status, extra, body, head);
  // Announce the whole body, send part of it and hang up.
  SendAll(client, "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\n" + extra + "\r\n");
  // Content-Length still names the whole body, so the client sees a short read when the connection
  // closes.
  SendAll(client, body.substr(0, *resource.dropAfter));
}

}  // namespace qv::platform::win32
