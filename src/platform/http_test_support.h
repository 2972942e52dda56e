#pragma once
// What the network tests of both machines share: bodies that show a misplaced block, and
// a GET read whole through an HTTP client.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/network.h"

namespace qv::platform::http_testing {

// `n` bytes of the alphabet over and over.
inline std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 26);
  return s;
}

// A GET through the client: the error, the status, the headers and the body received,
// the sink cancelling once `cancelAfter` bytes have come.
struct Got {
  ErrorCode error;
  uint32_t status;
  std::string body;
  std::string headers;
};

inline Got Get(HttpClient& http, const HttpRequest& request, size_t cancelAfter = SIZE_MAX) {
  Got got{};
  HttpResponse response;
  got.error = http.Get(request, response, [&](std::string_view block) {
    got.body += block;
    return got.body.size() < cancelAfter;
  });
  got.status = response.status;
  got.headers = response.headers;
  return got;
}

}  // namespace qv::platform::http_testing
