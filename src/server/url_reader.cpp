/*
 * Fetches an address with no-cache headers and a time-out chosen by bounded; read_url follows
 * redirects and gives the body only for an ok answer at least as long as its Content-Length, while
 * connectivity_check follows none and accepts statuses 200 to 399.
 */
#include "server/url_reader.h"

#include <charconv>
#include <optional>

#include "server/info_page.h"
#include "web/request_scope.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

namespace {

constexpr std::string_view kNoCache = "Cache-Control: no-cache\r\nPragma: no-cache";

// The Content-Length of a header block, when it announces one.
std::optional<unsigned long long> announced_length(std::string_view headers) {
  for (const std::string& line : split_text(headers, "\r\n")) {
    constexpr std::string_view name = "content-length:";
    // Header names ignore case, so the line's start is compared in lower case; a line no longer
    // than the name has no value.
    if (line.size() <= name.size() || to_lower(line.substr(0, name.size())) != name) continue;
    const std::string value = trim_text(std::string_view(line).substr(name.size()));
    unsigned long long length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // The whole trimmed value must parse, so "12abc", a sign or nothing goes on to the next line.
    if (error == std::errc() && end == value.data() + value.size()) return length;
  }
  return std::nullopt;
}

// The call's time-out, else the services file's, else the reader's own.
int bounded(int call_seconds, int own_default) {
  // A call with 0 and a configured 7 uses 7; with neither, read_url uses 10.
  if (call_seconds >= 1) return call_seconds;
  const int configured = configured_process_timeout_seconds();
  return configured >= 1 ? configured : own_default;
}

Response exchange(std::string_view address, int timeout_seconds, bool no_redirect) {
  return fetch(address, {.extra_headers = kNoCache,
                         .follow_redirects = !no_redirect,
                         .timeout_seconds = timeout_seconds});
}

}  // namespace

std::string read_url(std::string_view address, int timeout_seconds) {
  Response response = exchange(address, bounded(timeout_seconds, kUrlReadTimeoutSeconds), false);
  if (!response.ok()) return {};
  // A body cut short is a failed read, not a shorter page.
  const std::optional<unsigned long long> length = announced_length(response.headers);
  if (length && response.bytes.size() < *length) return {};
  return page_text(response.bytes);
}

bool connectivity_check(std::string_view address, int timeout_seconds) {
  const Response response =
      exchange(address, bounded(timeout_seconds, kConnectivityTimeoutSeconds), true);
  // Without redirect following, a 3xx answer counts as reached.
  return response.status >= 200 && response.status <= 399;
}

}  // namespace trovix
