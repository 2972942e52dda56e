/*
 * Serves HTTP on a loopback port for tests of downloads, with faults planted per path. A single
 * acceptor thread gives each connection its own thread. Each connection parses request heads,
 * drops any body and answers from in-memory bytes or mapped host folders. Every answer passes
 * through the shared `State` under one mutex, which also holds the request log that tests read.
 * Planted failures, cuts, stalls and credential checks are consulted in a fixed order before
 * content is looked up. `Stop` must run before `State` goes away, and the destructor ensures it
 * does.
 */
#include "support/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

namespace qv::test {
namespace {

// A connection whose head grows past this many bytes without a blank line is closed unanswered.
constexpr size_t kMaxHeaderBytes = 64 * 1024;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A string of only spaces and tabs gives an empty string rather than a substring from npos.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  size_t b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "%2F" becomes "/", while a malformed escape such as "%G1" or a trailing "%4" is copied
// unchanged.
std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Loops because send may take only part of the buffer; MSG_NOSIGNAL keeps a peer that closed early
// from raising SIGPIPE, and any error or zero-byte send gives false.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Any status without a case here still gets a reason phrase, the word "Status".
const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// When a header name repeats, the later value overwrites the earlier one in `headers`.
struct Request {
  std::string method, target, version;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// The request line splits at its first and last spaces, so "GET /a b HTTP/1.1" keeps "/a b" as the
// target; a line with one space fails, and header lines without a colon are skipped.
std::optional<Request> ParseHead(const std::string& head) {
  Request r;
  size_t end = head.find("\r\n");
  std::string line = head.substr(0, end);
  size_t a = line.find(' '), b = line.rfind(' ');
  if (a == std::string::npos || b == a) return std::nullopt;
  r.method = line.substr(0, a);
  r.target = line.substr(a + 1, b - a - 1);
  r.version = line.substr(b + 1);
  while (end != std::string::npos && end + 2 < head.size()) {
    size_t next = head.find("\r\n", end + 2);
    std::string field = head.substr(end + 2, next == std::string::npos ? std::string::npos : next - end - 2);
    size_t colon = field.find(':');
    if (colon != std::string::npos) r.headers[Lower(Trim(field.substr(0, colon)))] = Trim(field.substr(colon + 1));
    end = next;
  }
  return r;
}

// "bytes=N-" or "bytes=N-M"; none for anything else (the whole file is sent then).
struct Range {
  uint64_t first = 0, last = 0;
};
// Suffix ranges ("bytes=-500") and multiple ranges give none, and the caller then sends the whole
// file with 200.
std::optional<Range> ParseRange(const std::string& value, uint64_t size, bool& unsatisfiable) {
  unsatisfiable = false;
  if (value.rfind("bytes=", 0) != 0 || value.find(',') != std::string::npos) return std::nullopt;
  std::string spec = value.substr(6);
  size_t dash = spec.find('-');
  if (dash == std::string::npos || dash == 0) return std::nullopt;
  auto number = [](const std::string& s, uint64_t& out) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    out = std::stoull(s);
    return true;
  };
  Range r;
  if (!number(spec.substr(0, dash), r.first)) return std::nullopt;
  std::string rest = spec.substr(dash + 1);
  // An open end reaches the last byte: for "bytes=10-" on 100 bytes, first is 10 and last is 99.
  if (rest.empty())
    r.last = size == 0 ? 0 : size - 1;
  else if (!number(rest, r.last) || r.last < r.first)
    return std::nullopt;
  // A start at or past the end is the one case reported as unsatisfiable, so "bytes=100-" on 100
  // bytes leads to a 416.
  if (r.first >= size) {
    unsatisfiable = true;
    return std::nullopt;
  }
  // An end past the file is clamped: "bytes=10-500" on 100 bytes serves 10-99.
  r.last = std::min(r.last, size - 1);
  return r;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three input bytes per step and pads with '='; "ab" packs into 0x616200 and gives "YWI=".
std::string Base64(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) n |= static_cast<unsigned char>(in[i + 2]);
    out.push_back(kBase64[(n >> 18) & 63]);
    out.push_back(kBase64[(n >> 12) & 63]);
    out.push_back(i + 1 < in.size() ? kBase64[(n >> 6) & 63] : '=');
    out.push_back(i + 2 < in.size() ? kBase64[n & 63] : '=');
  }
  return out;
}

}  // namespace

// For user "u" and password "p" this gives "Basic dTpw", the exact string compared against the
// request's header.
std::string BasicCredentials(const std::string& user, const std::string& password) {
  return "Basic " + Base64(user + ":" + password);
}

struct TestHttpServer::State {
  // Planted behaviour for one decoded path; the setters create an entry through `faults[path]`
  // even when none existed.
  struct Faults {
    uint64_t cutAfter = 0;
    int cutRequests = 0;
    int failRequests = 0;
    int failStatus = 503;
    bool stall = false;
    std::string credentials;  // "Basic ..." when required
  };

  // Guards every field below, and the request log is among them; `changed` wakes stalled answers
  // on stop and wakes `WaitForRequests` whenever the log grows or a status is set.
  mutable std::mutex lock;
  mutable std::condition_variable changed;
  bool stopping = false;
  int listener = -1;
  std::thread acceptor;
  std::vector<std::thread> connections;
  // Sockets of live connections, so that `Stop` can shut them down and `Close` closes each one
  // once.
  std::set<int> openSockets;

  // Exact paths served from memory; these are looked up before any folder mapping.
  std::map<std::string, std::string> memory;
  std::vector<std::pair<std::string, std::string>> folders;  // prefix, host folder
  std::map<std::string, Faults> faults;
  std::optional<std::string> proxyCredentials;
  std::vector<HttpRequestRecord> log;

  // Runs until `stopping`; a failed accept while running is retried, and a socket accepted after
  // stop began is closed at once.
  void Accept() {
    for (;;) {
      int fd = ::accept(listener, nullptr, nullptr);
      std::lock_guard<std::mutex> guard(lock);
      if (stopping) {
        if (fd >= 0) ::close(fd);
        return;
      }
      if (fd < 0) continue;
      openSockets.insert(fd);
      connections.emplace_back([this, fd] { Connection(fd); });
    }
  }

  // Serves requests one after another on a kept-alive connection; bytes already read past one head
  // stay in `buffer` for the next request.
  void Connection(int fd) {
    std::string buffer;
    for (;;) {
      size_t end;
      while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > kMaxHeaderBytes) return Close(fd);
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return Close(fd);
        buffer.append(chunk, static_cast<size_t>(n));
      }
      std::string head = buffer.substr(0, end);
      buffer.erase(0, end + 4);
      auto request = ParseHead(head);
      if (!request) {
        Send(fd, 400, {}, "bad request\n", false);
        return Close(fd);
      }
      // A request body is read and dropped.
      uint64_t bodyLength = 0;
      // A Content-Length that is not a number closes the connection without an answer.
      try {
        bodyLength = request->Header("content-length").empty() ? 0 : std::stoull(request->Header("content-length"));
      } catch (...) {
        return Close(fd);
      }
      while (buffer.size() < bodyLength) {
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return Close(fd);
        buffer.append(chunk, static_cast<size_t>(n));
      }
      buffer.erase(0, bodyLength);
      // The connection stays open only if the answer went out whole, the client did not ask to
      // close it, and the request was HTTP/1.1.
      bool keepOpen = Answer(fd, *request) && Lower(request->Header("connection")) != "close" &&
                      request->version == "HTTP/1.1";
      if (!keepOpen) return Close(fd);
    }
  }

  void Close(int fd) {
    std::lock_guard<std::mutex> guard(lock);
    if (openSockets.erase(fd)) ::close(fd);
  }

  // False when the connection must close (a cut transfer, a stall that ended).
  bool Answer(int fd, const Request& r) {
    HttpRequestRecord record;
    record.method = r.method;
    record.target = r.target;
    record.range = r.Header("range");
    record.authorization = r.Header("authorization");
    record.proxyAuthorization = r.Header("proxy-authorization");
    bool absolute = r.target.rfind("http://", 0) == 0;
    std::string path = r.target;
    if (absolute) {
      size_t slash = path.find('/', 7);
      path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    // The query is cut before decoding, so an encoded "%3F" in the path becomes part of the name
    // and does not start a query.
    path = PercentDecoded(path.substr(0, path.find('?')));
    record.path = path;

    // The request is logged before any decision, so a test waiting on the count sees stalled and
    // rejected requests as well.
    std::unique_lock<std::mutex> guard(lock);
    size_t index = log.size();
    log.push_back(record);
    changed.notify_all();
    // Sets the status of this request's log entry by its index, because the log may grow while the
    // lock is released.
    auto finish = [&](int status) {
      log[index].status = status;
      changed.notify_all();
    };

    // In proxy mode every request is checked first, even when its path has planted faults.
    if (proxyCredentials) {
      if (!absolute) {
        finish(400);
        guard.unlock();
        return Send(fd, 400, {}, "a proxy takes absolute URLs\n", false);
      }
      if (r.Header("proxy-authorization") != *proxyCredentials) {
        finish(407);
        guard.unlock();
        return Send(fd, 407, {{"Proxy-Authenticate", "Basic realm=\"test proxy\""}}, "proxy credentials required\n",
                    false);
      }
    }
    Faults* f = faults.count(path) ? &faults[path] : nullptr;
    // Holds the connection without logging a status until `Stop`; the wait releases the lock, so
    // other connections keep working.
    if (f && f->stall) {
      changed.wait(guard, [&] { return stopping; });
      return false;
    }
    // Each planned failure uses up one count, whatever the method.
    if (f && f->failRequests > 0) {
      --f->failRequests;
      int status = f->failStatus;
      finish(status);
      guard.unlock();
      return Send(fd, status, {}, "planned failure\n", r.method == "HEAD");
    }
    // A path that requires credentials is matched against the exact "Basic ..." string, so any
    // other encoding of the same user counts as wrong.
    if (f && !f->credentials.empty() && r.Header("authorization") != f->credentials) {
      finish(401);
      guard.unlock();
      return Send(fd, 401, {{"WWW-Authenticate", "Basic realm=\"test server\""}}, "credentials required\n",
                  r.method == "HEAD");
    }
    if (r.method != "GET" && r.method != "HEAD") {
      finish(400);
      guard.unlock();
      return Send(fd, 400, {}, "only GET and HEAD\n", false);
    }
    std::optional<std::string> content = Content(path);
    if (!content) {
      finish(404);
      guard.unlock();
      return Send(fd, 404, {}, "not found\n", r.method == "HEAD");
    }
    // Only GET requests use up a planned cut; a HEAD is answered in full.
    std::optional<uint64_t> cut;
    if (f && r.method == "GET" && f->cutRequests > 0) {
      --f->cutRequests;
      cut = f->cutAfter;
    }

    const uint64_t size = content->size();
    bool unsatisfiable = false;
    std::optional<Range> range;
    if (!record.range.empty()) range = ParseRange(record.range, size, unsatisfiable);
    if (unsatisfiable) {
      finish(416);
      guard.unlock();
      return Send(fd, 416, {{"Content-Range", "bytes */" + std::to_string(size)}}, "", r.method == "HEAD");
    }
    // A range that parses gives 206, while no range or a range that is not parsed gives the whole
    // file with 200.
    int status = range ? 206 : 200;
    finish(status);
    guard.unlock();

    std::vector<std::pair<std::string, std::string>> headers{{"Accept-Ranges", "bytes"}};
    std::string body = *content;
    if (range) {
      headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                std::to_string(range->last) + "/" + std::to_string(size));
      // "bytes=10-19" sends body[10..19], ten bytes, with "Content-Range: bytes 10-19/size".
      body = body.substr(range->first, range->last - range->first + 1);
    }
    if (!cut) return Send(fd, status, headers, body, r.method == "HEAD");
    // The full length is announced and fewer bytes arrive before the connection closes.
    std::string response = Head(status, headers, body.size()) + body.substr(0, std::min<uint64_t>(*cut, body.size()));
    // With a cut of 1000 on a 4096-byte body, Content-Length says 4096, 1000 bytes are sent, and
    // the connection then closes whatever send returned.
    SendAll(fd, response.data(), response.size());
    return false;
  }

  // Folder mappings are tried in the order they were added, and the first one holding a regular
  // file wins. A rest that is empty or has a ".." part skips that mapping.
  std::optional<std::string> Content(const std::string& path) const {
    auto it = memory.find(path);
    if (it != memory.end()) return it->second;
    for (const auto& [prefix, folder] : folders) {
      if (path.rfind(prefix, 0) != 0) continue;
      std::string rest = path.substr(prefix.size());
      std::filesystem::path relative(rest);
      bool safe = !rest.empty();
      for (const auto& part : relative) safe = safe && part != "..";
      if (!safe) continue;
      std::filesystem::path file = std::filesystem::path(folder) / relative.relative_path();
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      std::ifstream in(file, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return std::nullopt;
  }

  // Content-Length is always written; for HEAD it gives the length of the body that is left out.
  static std::string Head(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                          uint64_t length) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    return head;
  }

  static bool Send(int fd, int status, const std::vector<std::pair<std::string, std::string>>& headers,
                   const std::string& body, bool headOnly) {
    std::string response = Head(status, headers, body.size()) + (headOnly ? std::string() : body);
    return SendAll(fd, response.data(), response.size());
  }
};

// Binding port 0 lets the system choose a free loopback port, and getsockname then reads it back
// into `port_`.
TestHttpServer::TestHttpServer() : state_(std::make_shared<State>()) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("the test server cannot make a socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("the test server cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  state_->listener = fd;
  // The thread holds a raw `State` pointer; this is sound only because `Stop` joins it before
  // `state_` can be released.
  state_->acceptor = std::thread([s = state_.get()] { s->Accept(); });
}

TestHttpServer::~TestHttpServer() { Stop(); }

void TestHttpServer::Stop() {
  State& s = *state_;
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // A second call, from the destructor after an explicit `Stop`, returns here.
    if (s.stopping) return;
    s.stopping = true;
    // Shutting the sockets down wakes the threads blocked in accept and recv.
    ::shutdown(s.listener, SHUT_RDWR);
    for (int fd : s.openSockets) ::shutdown(fd, SHUT_RDWR);
    s.changed.notify_all();
  }
  // The acceptor is joined first so that no new connection thread is added while the list is
  // taken.
  s.acceptor.join();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    threads.swap(s.connections);
  }
  // Joined outside the lock, because connection threads take it in `Answer` and `Close` and would
  // never finish otherwise.
  for (auto& t : threads) t.join();
  std::lock_guard<std::mutex> guard(s.lock);
  // Sockets whose threads returned without calling `Close`, such as stalled ones, are closed here.
  for (int fd : s.openSockets) ::close(fd);
  s.openSockets.clear();
  ::close(s.listener);
}

// The path is appended unchanged, so it should start with "/" and be percent-encoded where needed.
std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Replaces any earlier bytes at this path, and takes precedence over folder mappings.
void TestHttpServer::Serve(const std::string& path, std::string bytes) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->memory[path] = std::move(bytes);
}

void TestHttpServer::ServeFolder(const std::string& prefix, const std::string& hostFolder) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->folders.emplace_back(prefix, hostFolder);
}

// The first `requests` GETs of the path are cut after `bytes` bytes; later ones are served in
// full.
void TestHttpServer::CutAfter(const std::string& path, uint64_t bytes, int requests) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->faults[path].cutAfter = bytes;
  state_->faults[path].cutRequests = requests;
}

void TestHttpServer::FailFirst(const std::string& path, int requests, int status) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->faults[path].failRequests = requests;
  state_->faults[path].failStatus = status;
}

void TestHttpServer::Stall(const std::string& path) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->faults[path].stall = true;
}

void TestHttpServer::RequireCredentials(const std::string& path, const std::string& user,
                                        const std::string& password) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->faults[path].credentials = BasicCredentials(user, password);
}

void TestHttpServer::ProxyMode(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->proxyCredentials = BasicCredentials(user, password);
}

// Returns a copy, so a test can read it while connections keep adding entries.
std::vector<HttpRequestRecord> TestHttpServer::Requests() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->log;
}

// Counts logged requests, including ones not yet answered, and gives false if the timeout passes
// first.
bool TestHttpServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> guard(state_->lock);
  return state_->changed.wait_for(guard, timeout, [&] { return state_->log.size() >= count; });
}

}  // namespace qv::test
