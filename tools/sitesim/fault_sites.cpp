/*
 * Serves the /faulty/<mode> sites. One handler reads the mode from the path and gives every
 * request below it, under five methods, the same failure. The garbage mode's bytes come from
 * raw_fault_site_answer instead, for a responder outside HTTP. Streaming modes use content
 * providers that compute each byte from its absolute offset, and end the response when
 * sleep_unless_stopping returns false.
 */
#include "fault_sites.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "sim.h"

namespace sitesim {

namespace {

constexpr const char* kHtml = "text/html";
constexpr auto kStall = std::chrono::seconds(20);
constexpr std::size_t kBigPage = 10u * 1024 * 1024;
constexpr std::size_t kChunk = 64 * 1024;
// Twice the clients' minimum rate, the case that held a request for hours.
constexpr std::size_t kSteadyRate = 2000;
constexpr std::size_t kSteadyPage = 10000000;

// Each call writes at most 64 KiB. The newline test uses the absolute offset, so every line holds
// 99 'x's even across chunk boundaries.
void big_page(httplib::Response& res) {
  res.set_content_provider(kBigPage, kHtml,
                           [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             std::string chunk(std::min(length, kChunk), 'x');
                             for (std::size_t i = 0; i < chunk.size(); ++i)
                               if ((offset + i) % 100 == 99) chunk[i] = '\n';
                             return sink.write(chunk.data(), chunk.size());
                           });
}

// Promises 100 000 bytes but writes only the first 1000 (12 of tags, 988 'x's); the next call, at
// offset 1000, returns false.
void cut_page(httplib::Response& res) {
  res.set_content_provider(100000, kHtml,
                           [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                             if (offset > 0)
                               return false;  // drops the connection short of the length
                             const std::string part = "<html><body>" + std::string(988, 'x');
                             sink.write(part.data(), part.size());
                             return true;
                           });
}

}  // namespace

// piece is a tenth of the rate, at least one byte. Rate 2000 sends 200 bytes every 100 ms; rate 5
// gives 0, raised to 1, so 10 bytes a second. Only the first piece goes out without a sleep.
void steady_page(httplib::Response& res, std::size_t rate, std::size_t bytes) {
  const std::size_t piece = std::max<std::size_t>(rate / 10, 1);
  res.set_content_provider(
      bytes, kHtml, [piece](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (offset > 0 && !sleep_unless_stopping(std::chrono::milliseconds(100))) return false;
        static const std::string head = "<html><body>\n";
        std::string chunk(std::min(length, piece), 'x');
        for (std::size_t i = 0; i < chunk.size(); ++i) {
          const std::size_t at = offset + i;
          if (at < head.size())
            chunk[i] = head[at];
          else if (at % 100 == 99)
            chunk[i] = '\n';
        }
        return sink.write(chunk.data(), chunk.size());
      });
}

void register_fault_sites(httplib::Server& server, const std::string& own_base) {
  const auto handler = [own_base](const httplib::Request& req, httplib::Response& res) {
    const std::string mode = req.matches[1].str();
    if (mode == "stall") {
      sleep_unless_stopping(kStall);
      res.set_content("<html><body>late</body></html>", kHtml);
    } else if (mode == "reset") {
      cut_page(res);
    } else if (mode == "big") {
      big_page(res);
    } else if (mode == "badgbk") {
      // The literal is split before "abc" because a, b and c are hex digits and would otherwise
      // extend the \xFF escape.
      res.set_content(std::string("<html><head><meta charset=gbk></head><body>"
                                  "\x81\x20\xFF\xFF"
                                  "abc\xD6\x81"
                                  "</body></html>"),
                      kHtml);
    } else if (mode == "loop") {
      res.status = 302;
      // The whole target, query included, comes back as Location, so each follow lands on the same
      // URL and gets the same 302.
      res.set_header("Location", own_base + req.target);
      res.set_content("redirect body", "text/plain");
    } else if (mode == "404" || mode == "500") {
      res.status = mode == "404" ? 404 : 500;
      res.set_content("<h1>" + mode + "</h1>", kHtml);
    } else if (mode == "empty") {
      res.set_content("", kHtml);
    } else if (mode == "steady") {
      steady_page(res, kSteadyRate, kSteadyPage);
    } else {
      res.status = 400;
      res.set_content("unknown fault mode " + mode, "text/plain");
    }
  };
  const std::string pattern = R"(/faulty/([a-z0-9]+)(/.*)?)";
  server.Get(pattern, handler);
  server.Post(pattern, handler);
  server.Put(pattern, handler);
  server.Delete(pattern, handler);
  server.Options(pattern, handler);
}

std::string raw_fault_site_answer(std::string_view path) {
  // Matches /faulty/garbage itself and any path below it; every other path gets the empty string.
  if (!path.starts_with("/faulty/garbage/") && path != "/faulty/garbage") return {};
  return std::string("HTTP/1.1 200 OK\r\n\x01\x02garbage: \xff\r\nbroken\r\n\r\nbody");
}

}  // namespace sitesim
