// One blocking HTTP or HTTPS exchange. fetch() answers with a Response value:
// the status, the headers, the body and, when the exchange went wrong, a typed
// failure. web_request() is the same exchange for callers that want the body
// alone (GBK text, empty on failure) and the rest through out arguments;
// WebRequest is the described positional form over it. Every call follows the
// calling thread's request scope (web/request_scope.h): its cancel token,
// time-out and observer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web/request_scope.h"

namespace trovix {

enum class Method { get, post, head, put };

struct RequestOptions {
  Method method = Method::get;
  std::string_view body{};  // sent whatever the method
  // In: the cookies sent ("name=value; …"); web_request writes back
  // Response::cookies, the same merged with those the answer sets.
  std::string* cookies = nullptr;
  // In: cookies collected so far; web_request writes back
  // Response::returned_cookies, the answer's appended.
  std::string* returned_cookies = nullptr;
  std::string_view extra_headers{};         // "Name: value" lines
  std::string* returned_headers = nullptr;  // out: Response::headers
  bool follow_redirects = true;
  std::string_view user_name{};
  std::string_view password{};
  std::string_view proxy{};  // "host:port" or an address; empty: no proxy
  std::string_view proxy_user_name{};
  std::string_view proxy_password{};
  // Each phase; below 1: the thread's request scope, then the process's. The
  // whole exchange ends after kDeadlineTimeouts of them (web/transfer_watch.h).
  int timeout_seconds = 0;
  std::string* location = nullptr;        // out: Response::location, when it has one
  std::string* status_text = nullptr;     // out: Response::status_text
  std::string* response_bytes = nullptr;  // out: Response::bytes
  // The out arguments are web_request's: it writes them once an answer was
  // read (status_text always). fetch() reads `cookies` and `returned_cookies`
  // and writes through no pointer.
};

// Why an exchange brought no answer, or no whole one. The first group is
// refused before anything is sent; the second ends without an answer; the
// third can happen before the answer (no answer then) or while its body comes
// (the answer then stands, with the bytes that arrived).
enum class RequestFailure {
  none,
  no_client,            // libcurl cannot start, or an https address and libcurl has no TLS
  bad_url,              // not an http or https address with a host
  session_refused,      // libcurl refused the handle, the proxy or the CA file
  address_refused,      // libcurl refused the parsed address
  method_refused,       // libcurl refused the method, the body or the readers of the answer
  timeouts_refused,     // libcurl refused a time-out
  credentials_refused,  // libcurl refused the server's or the proxy's credentials
  redirects_refused,    // libcurl refused the redirect settings
  bad_header,           // an extra header line is not "name: value"

  could_not_connect,   // resolving, connecting, TLS, the proxy or sending failed
  no_answer,           // an empty reply, one that is not HTTP, or one cut before its headers ended
  too_many_redirects,  // a redirect chain longer than the cap

  // A whole time-out without a byte (connecting counts as one phase), or the
  // exchange still not done kDeadlineTimeouts time-outs after it began
  // (web/transfer_watch.h), however steadily its bytes came.
  timed_out,
  too_slow,   // below the minimum rate for a whole time-out once the answer began
  too_large,  // the header block or the body over its cap
  cut_off,    // the connection broke while the body came
  cancelled,  // the thread's request scope was stopped
};

struct Response {
  RequestFailure failure = RequestFailure::none;
  // The answer's status code once its headers were read, even when its body
  // then failed; 0: no answer was read (then every field below but
  // status_text is empty).
  int status = 0;
  // What the callers and the observer show: the answer's status line from its
  // tenth byte on ("200 OK"), or, when no answer was read, the failure's
  // numbered text (700 to 713).
  std::string status_text;
  std::string headers;  // the answer's header block, every Set-Cookie spelled "Set-Cookie"
  std::string body;     // the body as text: up to its first zero byte, GBK by its charset
  std::string bytes;    // the body's bytes as received
  std::optional<std::string> location;  // the answer's Location, when it has one
  std::string cookies;                  // the cookies sent, merged with those the answer set
  // RequestOptions::returned_cookies' text with the answer's Set-Cookie items
  // appended ("name=value; …"); without RequestOptions::cookies their spaces
  // are kept, as they were sent.
  std::string returned_cookies;

  // The site answered: an answer was read and its status is neither 5xx nor
  // 7xx (a 7xx reads like the numbered failures in every log and status bar).
  bool answered() const { return status != 0 && status / 100 != 5 && status / 100 != 7; }
  // A 2xx answer (its body may still have failed: see `failure`).
  bool ok() const { return status >= 200 && status <= 299; }
};

Response fetch(std::string_view url, const RequestOptions& options = {});

// Body bytes as Response::body reads them: up to the first zero byte,
// converted to GBK when the first 1024 bytes declare another charset in a
// meta tag (a saved page reads the same as a fetched one).
std::string body_text(std::string_view body);

// fetch() for callers that want the body: the text, empty when no answer was
// read; the rest through the options' out arguments.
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
// The program sets it once with apply_network_settings (web/network_settings.h).
void set_web_ca_file(std::string path);
// The CA bundle set above (empty: the system's only), for other transfers of the program.
std::string web_ca_file();

}  // namespace trovix
