// One blocking HTTP or HTTPS exchange. Returns the body as GBK text, empty on
// failure. The program calls web_request() with named options; WebRequest is the
// described positional form over it. Out arguments are pointers: nullptr means
// the caller does not want them. Every call follows the calling thread's
// request scope (web/request_scope.h): its cancel token, time-out and observer.
#pragma once

#include <string>
#include <string_view>

#include "web/request_scope.h"

namespace trovix {

enum class Method { get, post, head, put };

struct RequestOptions {
  Method method = Method::get;
  std::string_view body{};  // sent whatever the method
  // In: the cookies sent ("name=value; …"); out: merged with those the answer sets.
  std::string* cookies = nullptr;
  std::string* returned_cookies = nullptr;  // in and out: the answer's cookies merged in
  std::string_view extra_headers{};         // "Name: value" lines
  std::string* returned_headers = nullptr;  // the raw header block of the last response
  bool follow_redirects = true;
  std::string_view user_name{};
  std::string_view password{};
  std::string_view proxy{};  // "host:port" or an address; empty: no proxy
  std::string_view proxy_user_name{};
  std::string_view proxy_password{};
  int timeout_seconds = 0;                // each phase; below 1: the thread's request scope (30 s)
  std::string* location = nullptr;        // the answer's Location, when it has one
  std::string* status_text = nullptr;     // "200 OK", or a numbered failure text (700 to 713)
  std::string* response_bytes = nullptr;  // the body's bytes as received, before any decoding
};

std::string web_request(std::string_view url, const RequestOptions& options = {});

// The described positional form: method 0 GET, 1 POST, 2 HEAD, 3 PUT.
std::string WebRequest(std::string_view url, int method = 0, std::string_view post_data = {},
                       std::string* cookies = nullptr, std::string* returned_cookies = nullptr,
                       std::string_view extra_headers = {}, std::string* returned_headers = nullptr,
                       bool no_redirect = false, std::string_view user_name = {},
                       std::string_view password = {}, std::string_view proxy = {},
                       std::string_view proxy_user_name = {}, std::string_view proxy_password = {},
                       int timeout_seconds = 0, std::string* location = nullptr,
                       std::string* status_text = nullptr, std::string* response_bytes = nullptr);

// Process-wide TLS setting: an extra CA bundle trusted besides the system's
// (the site simulator's own certificate). Verification is never switched off.
void set_web_ca_file(std::string path);
// The CA bundle set above (empty: the system's only), for other transfers of the program.
std::string web_ca_file();

}  // namespace trovix
