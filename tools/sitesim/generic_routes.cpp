/*
 * Registers the simulator's site-independent routes: a plain-text dump of the catalogue, a request
 * echo, charset and size pages, redirects, cookies, basic authentication, error statuses, and slow
 * or broken answers. Almost all go through on_every_method, so any of six methods reaches them.
 * Query numbers pass through param_number, which maps missing or malformed values to a default and
 * caps large ones. Big bodies come from content providers rather than whole strings.
 */
#include <httplib.h>
#include <iconv.h>

#include <algorithm>
#include <cstdlib>

#include "catalogue.h"
#include "fault_sites.h"
#include "routes.h"

namespace sitesim {

namespace {

constexpr const char* kHtml = "text/html";
constexpr std::size_t kChunk = 64 * 1024;

const std::string& chinese_text() {
  static const std::string text = "中文页面";  // UTF-8 source
  return text;
}

// A missing value, trailing text or a negative number gives fallback. Anything above limit,
// including an overflow that strtoll saturates, gives limit. An empty value reads as 0 because end
// then points at the terminating NUL: "?bytes=" gives 0, while "?bytes=5k" gives the fallback.
long long param_number(const httplib::Request& req, const char* name, long long fallback,
                       long long limit) {
  if (!req.has_param(name)) return fallback;
  const std::string text = req.get_param_value(name);
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || value < 0) return fallback;
  return std::min(value, limit);
}

// The filler of a page of exactly `total` bytes: an HTML frame around 'x's, or
// only 'x's when the frame would not fit.
std::string filler_page(std::size_t total) {
  static const std::string head = "<html><head><title>sized</title></head><body>";
  static const std::string tail = "</body></html>";
  // The head is 45 bytes and the tail 14, so pages under 59 bytes are all 'x's. A total of 100
  // gives the head, 41 'x's and the tail.
  if (total < head.size() + tail.size()) return std::string(total, 'x');
  return head + std::string(total - head.size() - tail.size(), 'x') + tail;
}

// Streams a page of `total` bytes: an HTML head, then lines of filler, then the
// tail; never holds more than one chunk in memory.
void stream_page(httplib::Response& res, std::size_t total) {
  // Each byte depends only on its absolute offset, so chunks of any size join into one page. The
  // 44-byte head takes the first offsets and the 16-byte tail the last ones (offset total-16 maps
  // to tail[0]). Between them, letters cycle a to z, with a newline wherever the offset is 79 mod
  // 80.
  res.set_content_provider(
      total, kHtml, [total](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        static const std::string head = "<html><head><title>big</title></head><body>\n";
        static const std::string tail = "\n</body></html>\n";
        std::string chunk;
        std::size_t end = offset + std::min(length, kChunk);
        chunk.reserve(end - offset);
        for (std::size_t at = offset; at < end; ++at) {
          char c;
          if (at < head.size())
            c = head[at];
          else if (total - at <= tail.size())
            c = tail[tail.size() - (total - at)];
          else
            c = (at % 80 == 79) ? '\n' : static_cast<char>('a' + at % 26);
          chunk.push_back(c);
        }
        return sink.write(chunk.data(), chunk.size());
      });
}

std::string request_base(const httplib::Request& req, const std::string& own_base) {
  std::string host = req.get_header_value("Host");
  if (host.empty()) return own_base;
  return own_base.substr(0, own_base.find("://") + 3) + host;
}

// The scheme is matched without regard to case, and spaces before the token are skipped. The token
// is decoded by hand: each character adds six bits, and a byte is emitted once eight are held. '='
// stops decoding; any other character outside the alphabet, a trailing space included, rejects the
// header. Only the accumulator's low bits are read, so its unsigned wrap-around does no harm.
bool basic_auth_ok(const httplib::Request& req) {
  std::string value = req.get_header_value("Authorization");
  if (value.size() < 6) return false;
  std::string scheme = value.substr(0, 6);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
  if (scheme != "basic ") return false;
  std::string encoded = value.substr(6);
  encoded.erase(0, encoded.find_first_not_of(' '));
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string decoded;
  unsigned bits = 0;
  int count = 0;
  for (char c : encoded) {
    if (c == '=') break;
    std::size_t v = kAlphabet.find(c);
    if (v == std::string_view::npos) return false;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      decoded.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return decoded == "trovix:secret";
}

// The simulator's text in a named charset, or empty when iconv cannot write it.
std::string chinese_in(const std::string& charset) {
  // An unknown charset fails at iconv_open. Text the charset cannot hold, or output larger than
  // the 64-byte buffer, fails the conversion. Both give an empty string, so the page then carries
  // only its ASCII text.
  iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in = chinese_text();
  char* src = in.data();
  std::size_t src_left = in.size();
  char out[64];
  char* dst = out;
  std::size_t dst_left = sizeof out;
  std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return {};
  return std::string(out, sizeof out - dst_left);
}

// The body's length comes before the body so that a reader can tell where a body containing
// newlines ends. The target is the raw one, query included.
void echo(const httplib::Request& req, httplib::Response& res) {
  std::string text = "METHOD " + req.method + "\n" + "TARGET " + req.target + "\n";
  for (const auto& [name, value] : req.headers) {
    // cpp-httplib adds these itself; they were not sent by the client.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT")
      continue;
    text += "HEADER " + name + ": " + value + "\n";
  }
  text += "BODY " + std::to_string(req.body.size()) + "\n" + req.body;
  res.set_content(text, "text/plain");
}

// Covers GET, POST, PUT, PATCH, DELETE and OPTIONS; each registration copies the handler.
template <typename Handler>
void on_every_method(httplib::Server& server, const std::string& pattern, Handler handler) {
  server.Get(pattern, handler);
  server.Post(pattern, handler);
  server.Put(pattern, handler);
  server.Patch(pattern, handler);
  server.Delete(pattern, handler);
  server.Options(pattern, handler);
}

}  // namespace

void register_generic_routes(httplib::Server& server, const std::string& own_base) {
  // The catalogue as plain text, so tests can say what a site must have shown:
  // "count N" then one tab-separated line per hit (index, title, time, size,
  // files, speed, popularity, info hash, magnet) for at most `limit` hits.
  server.Get("/catalogue", [](const httplib::Request& req, httplib::Response& res) {
    std::string keyword = req.get_param_value("keyword");
    int count = hit_count(keyword);
    // from is capped at count, so a start past the end yields only the count line. limit defaults
    // to 1000 hits and is capped at 100 000.
    auto first = static_cast<int>(param_number(req, "from", 0, count));
    auto limit = static_cast<int>(param_number(req, "limit", 1000, 100000));
    std::string text = "count " + std::to_string(count) + "\n";
    for (int i = first; i < count && i < first + limit; ++i) {
      Hit hit = catalogue_hit(keyword, i);
      text += std::to_string(i) + "\t" + hit.title + "\t" + hit.time + "\t" + hit.size + "\t" +
              std::to_string(hit.files) + "\t" + hit.speed + "\t" + std::to_string(hit.popularity) +
              "\t" + hit.info_hash + "\t" + hit.magnet + "\n";
    }
    res.set_content(text, "text/plain; charset=utf-8");
  });

  on_every_method(server, R"(/echo(/.*)?)", echo);

  on_every_method(server, "/page/gbk", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><meta charset=gbk><title>gbk</title></head><body><p>" +
                        to_gbk(chinese_text()) + "</p></body></html>",
                    kHtml);
  });
  on_every_method(server, "/page/utf8", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<title>utf8</title></head><body><p>" +
            chinese_text() + "</p></body></html>",
        kHtml);
  });
  on_every_method(server, "/page/late-meta", [](const httplib::Request&, httplib::Response& res) {
    std::string page = "<html><head><title>late</title>\n<!-- ";
    // 1100 dashes inside a comment push the meta charset more than a kilobyte into the page.
    page += std::string(1100, '-') + " -->\n";
    page += "<meta charset=utf-8></head><body><p>" + chinese_text() + "</p></body></html>";
    res.set_content(page, kHtml);
  });
  on_every_method(server, "/page/zero", [](const httplib::Request&, httplib::Response& res) {
    // The length is given because the literal holds a NUL, where the C-string constructor would
    // stop. 6 bytes, the NUL and 5 bytes make 12.
    res.set_content(std::string("before\0after", 12), kHtml);
  });
  on_every_method(server, "/page/sized", [](const httplib::Request& req, httplib::Response& res) {
    // Capped at 64 MiB; unlike stream_page, this page is built whole in memory.
    auto bytes = static_cast<std::size_t>(param_number(req, "bytes", 0, 64LL * 1024 * 1024));
    res.set_content(filler_page(bytes), kHtml);
  });
  on_every_method(server, "/page/charset", [](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.get_param_value("name");
    // The name goes into the meta as given, so a name iconv rejects yields a page that declares
    // that charset but holds no Chinese text.
    res.set_content("<html><head><meta charset=" + name +
                        "><title>charset</title></head><body><p>charset test " + chinese_in(name) +
                        "</p></body></html>",
                    kHtml);
  });

  on_every_method(server, "/redirect",
                  [own_base](const httplib::Request& req, httplib::Response& res) {
                    std::string to = req.get_param_value("to");
                    // to.front() is read only after an empty value has become "/". A value without
                    // "://" is taken as a path on this server, so "to=a/b" becomes the request
                    // base plus "/a/b". Absolute URLs pass unchanged.
                    if (to.empty()) to = "/";
                    if (to.find("://") == std::string::npos) {
                      if (to.front() != '/') to.insert(0, "/");
                      to = request_base(req, own_base) + to;
                    }
                    res.status = 302;
                    res.set_header("Location", to);
                    res.set_header("Server", "sitesim");
                    res.set_content("redirect body", "text/plain");
                  });
  on_every_method(server, "/redirect/loop",
                  [own_base](const httplib::Request& req, httplib::Response& res) {
                    res.status = 302;
                    res.set_header("Location", request_base(req, own_base) + "/redirect/loop");
                    res.set_header("Server", "sitesim");
                    res.set_content("redirect body", "text/plain");
                  });

  on_every_method(server, "/cookies/set", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "sid=abc; path=/");
    res.set_header("set-cookie", "A=1");
    res.set_content("cookies set", "text/plain");
  });
  on_every_method(server, "/cookies/delete", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "a=deleted; path=/");
    res.set_content("cookie deleted", "text/plain");
  });

  on_every_method(server, "/auth/basic", [](const httplib::Request& req, httplib::Response& res) {
    if (basic_auth_ok(req)) {
      res.set_content("auth ok", "text/plain");
      return;
    }
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"sim\"");
    res.set_content("<h1>401</h1>", kHtml);
  });

  for (int status : {404, 500}) {
    on_every_method(server, "/status/" + std::to_string(status),
                    [status](const httplib::Request&, httplib::Response& res) {
                      res.status = status;
                      res.set_content("<h1>" + std::to_string(status) + "</h1>", kHtml);
                    });
  }

  on_every_method(server, "/fault/stall", [](const httplib::Request& req, httplib::Response& res) {
    // Defaults to 10 s, at most an hour. The page names the seconds asked for even when shutdown
    // ends the sleep early.
    long long seconds = param_number(req, "seconds", 10, 3600);
    sleep_unless_stopping(std::chrono::seconds(seconds));
    res.set_content("<html><body>stalled " + std::to_string(seconds) + "</body></html>", kHtml);
  });
  // One byte at a time: a server that is never silent for long and never done.
  on_every_method(server, "/fault/drip", [](const httplib::Request& req, httplib::Response& res) {
    // Defaults are a byte every 1000 ms, 100 000 bytes and no wait. The provider ignores the
    // length it is offered and writes one byte per call. The first byte goes out at once, and a
    // false from the sleep ends the response.
    const auto every = std::chrono::milliseconds(param_number(req, "ms", 1000, 60000));
    const auto bytes = static_cast<std::size_t>(param_number(req, "bytes", 100000, 1 << 30));
    // ?wait=N: silent for N ms before the answer begins.
    sleep_unless_stopping(std::chrono::milliseconds(param_number(req, "wait", 0, 60000)));
    res.set_content_provider(bytes, kHtml,
                             [every](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset > 0 && !sleep_unless_stopping(every)) return false;
                               return sink.write("x", 1);
                             });
  });
  // A steady stream above the clients' minimum rate: never silent, never slow,
  // done only after a long while (10 MB at 2 000 bytes a second: 83 minutes).
  on_every_method(server, "/fault/steady", [](const httplib::Request& req, httplib::Response& res) {
    const auto rate = static_cast<std::size_t>(param_number(req, "rate", 2000, 1 << 30));
    const auto bytes = static_cast<std::size_t>(param_number(req, "bytes", 10000000, 1 << 30));
    // A rate of 0 from the query becomes 1, which steady_page still sends as one byte every 100
    // ms.
    steady_page(res, std::max<std::size_t>(rate, 1), bytes);
  });
  on_every_method(server, "/fault/cut", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100000, kHtml,
                             [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               // Declares 100 000 bytes, sends 1000 'x's on the first call and
                               // fails the next, so the body stops short of its Content-Length.
                               if (offset == 0) {
                                 std::string part(1000, 'x');
                                 sink.write(part.data(), part.size());
                                 return true;
                               }
                               return false;  // drops the connection mid-body
                             });
  });
  on_every_method(server, "/fault/big", [](const httplib::Request&, httplib::Response& res) {
    stream_page(res, 10u * 1024 * 1024);
  });
  on_every_method(server, "/fault/huge", [](const httplib::Request& req, httplib::Response& res) {
    // Defaults to 100 MiB, at most 64 × 1024 MiB, which is 64 GiB.
    auto mb = static_cast<std::size_t>(param_number(req, "mb", 100, 64 * 1024));
    stream_page(res, mb * 1024 * 1024);
  });
  on_every_method(server, "/fault/invalid-gbk",
                  [](const httplib::Request&, httplib::Response& res) {
                    // The explicit 8 covers the two literals' four bytes each. They are split
                    // before "abc" so those hex digits do not extend the \xFF escape, and the page
                    // ends without closing tags.
                    res.set_content(std::string("<html><head><meta charset=gbk></head><body>") +
                                        std::string("\x81\x20\xFF\xFF"
                                                    "abc\xD6",
                                                    8),
                                    kHtml);
                  });
}

}  // namespace sitesim
