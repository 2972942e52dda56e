#pragma once
// A small HTTP server on 127.0.0.1 for the Windows tests of the download clients: it
// serves bodies with HEAD and byte ranges, drops connections after so many bytes, asks
// for basic credentials, and acts as a proxy (a request for an absolute URL) that may ask
// for its own. One connection at a time, closed after each response.
#include <winsock2.h>
#include <windows.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"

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

  TestWebServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 8);
    int size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TestWebServer() {
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }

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

  static std::string Base64(const std::string& in) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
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

 private:
  static void SendAll(SOCKET s, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      int n = send(s, bytes.data() + sent, int(bytes.size() - sent), 0);
      if (n <= 0) return;
      sent += size_t(n);
    }
  }

  void Run() {
    for (;;) {
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      Answer(client);
      shutdown(client, SD_SEND);
      closesocket(client);
    }
  }

  void Answer(SOCKET client) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, size_t(n));
    }
    std::vector<std::string> lines = text::SplitLines(request.substr(0, request.find("\r\n\r\n")));
    Seen seen;
    size_t blank = lines[0].find(' ');
    seen.method = lines[0].substr(0, blank);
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
    if (!proxyCredentials.empty() && seen.proxyAuthorization != "Basic " + Base64(proxyCredentials))
      return respond("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"proxy\"\r\n", "", head);
    if (!found) return respond("404 Not Found", "", "Not Found", head);
    if (!resource.credentials.empty() && seen.authorization != "Basic " + Base64(resource.credentials))
      return respond("401 Unauthorized", "WWW-Authenticate: Basic realm=\"setup\"\r\n", "Unauthorized", head);

    std::string status = "200 OK", extra = resource.ranges ? "Accept-Ranges: bytes\r\n" : "";
    std::string body = resource.body;
    if (resource.ranges && text::StartsWithNoCase(seen.range, "bytes=")) {
      size_t from = std::strtoul(seen.range.c_str() + 6, nullptr, 10);
      if (from < body.size()) {
        status = "206 Partial Content";
        extra += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                 std::to_string(body.size()) + "\r\n";
        body = body.substr(from);
      }
    }
    if (!resource.dropAfter || head) return respond(status, extra, body, head);
    // Announce the whole body, send part of it and hang up.
    SendAll(client, "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n" + extra + "\r\n");
    SendAll(client, body.substr(0, *resource.dropAfter));
  }

  SOCKET listener_;
  uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Resource> resources_;
  std::string proxyCredentials_;
  std::vector<Seen> seen_;
};

}  // namespace qv::platform::win32
