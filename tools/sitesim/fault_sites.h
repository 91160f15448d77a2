// Whole sites that fail in one way: every request under /faulty/<mode>/ gets
// that fault, whatever path an engine appends, so a services file can point
// any engine at a broken site. "garbage" lives on the raw responder (see
// raw_responder.cpp), the other modes on the HTTP server.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace sitesim {

// stall (answers after 20 s, or at shutdown), reset (cut mid-body), big
// (10 MiB page), badgbk (invalid GBK bytes), loop (redirects to itself), 404,
// 500, empty (200 without a body), steady (a 10 MB page at 2 000 bytes a
// second: never silent, never below the minimum rate, done after 83 minutes).
void register_fault_sites(httplib::Server& server, const std::string& own_base);

// A page of `bytes` bytes (Content-Length) sent at `rate` bytes a second, a
// tenth of a second's worth at a time, so that no window of a tenth of a
// second or more falls below the rate.
void steady_page(httplib::Response& res, std::size_t rate, std::size_t bytes);

// The raw responder's answer to a /faulty/garbage/ request; empty for any
// other path.
std::string raw_fault_site_answer(std::string_view path);

}  // namespace sitesim
