// WebRequest against the site simulator (and a real forward proxy), plus the
// pure preparation of the request line and header lines.
#include "web/web_request.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/simulator_suite.h"
#include "web/codec.h"
#include "web/network_settings.h"
#include "web/request_scope.h"
#include "web/web_request_wire.h"

// Declared so that posix_spawn can hand the test process's current environment to the proxy child;
// variables changed with setenv by ScopedEnvironment are therefore seen by anything that child
// reads from its environment.
extern char** environ;

namespace trovix {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so changes to the wall clock cannot shift a measurement, and converts to
// fractional seconds so bounds such as 0.9 or 2.5 are compared without truncating to whole
// seconds.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---------------------------------------------------------------------------
// The request line and header lines, without a network.

TEST(RequestUrl, UnsafeBytesAreEscapedAndTheRestKept) {
  // Each case pairs the URL given to split_request_url with the URL expected on the wire; an empty
  // wire value means no target is produced.
  struct Case {
    std::string url;
    std::string wire;  // empty: cannot be split (701)
  };
  const std::vector<Case> cases = {
      {"http://h/a?b=1", "http://h/a?b=1"},
      {"https://h:8443/x/y.html", "https://h:8443/x/y.html"},
      // No path: "/" is requested and the query dropped.
      {"http://h?b=1", "http://h/"},
      {"http://h:81?b=1", "http://h:81/"},
      {"http://h", "http://h/"},
      // Keywords pasted into paths and queries.
      {"http://h/s/a b?q=a b", "http://h/s/a%20b?q=a%20b"},
      {"http://h/s?q=" + gbk("中文"), "http://h/s?q=%E4%B8%AD%E6%96%87"},
      {"http://h/s/" + gbk("中文") + "/1", "http://h/s/%E4%B8%AD%E6%96%87/1"},
      {"http://h/s?q=x\r\nInjected: 1", "http://h/s?q=x%0D%0AInjected:%201"},
      {"http://h/s?q=#&p=2", "http://h/s?q=%23&p=2"},
      {"http://h/s/C#/2", "http://h/s/C%23/2"},
      {"http://h/s?q=?&p=2", "http://h/s?q=?&p=2"},
      {"http://h/s?q=%&p=%4", "http://h/s?q=%25&p=%254"},
      {"http://h/s?q=%41%e4", "http://h/s?q=%41%e4"},
      {"http://h/s?q=\"<x>\"|{}^`\\", "http://h/s?q=%22%3Cx%3E%22%7C%7B%7D%5E%60%5C"},
      {std::string("http://h/s?q=a\0b\x7f\t", 18), "http://h/s?q=a%00b%7F%09"},
      // A GBK character whose trail byte is "\" (0x5C) stays one character.
      {"http://h/s?q=" + gbk("圽"), "http://h/s?q=%E5%9C%BD"},
      // Dot segments are sent as built, never resolved away.
      {"http://h/zh/../_1", "http://h/zh/../_1"},
      {"http://h/s/./a/..", "http://h/s/./a/.."},
      // A host name goes out in its punycode form; escapes in it are decoded
      // first, and one that is no valid international name cannot be sent.
      {"http://" + gbk("例子") + ".cn/s", "http://xn--fsqu00a.cn/s"},
      {"http://h%41st/", "http://hAst/"},
      {"http://I\xAF\xAF/h/", ""},
      {"http://a%FF/", ""},
      // Cannot be split.
      {"", ""},
      {"not a url", ""},
      {"ftp://h/file", ""},
      {"http://", ""},
      {"http://h:99999/", ""},
      {"http://bad host/", ""},
  };
  // A missing target is compared as the empty string, so accepted and rejected URLs share one
  // check; the input URL is streamed into the message so a failing case names itself.
  for (const Case& c : cases) {
    const std::optional<RequestTarget> target = split_request_url(c.url);
    EXPECT_EQ(target ? target->url : "", c.wire) << c.url;
  }
  // Both URLs are accepted, so the optional is dereferenced directly; the first shows that the
  // scheme is matched without regard to letter case, since "HTTPS" still sets the https flag.
  EXPECT_TRUE(split_request_url("HTTPS://h/")->https);
  EXPECT_FALSE(split_request_url("http://h/")->https);
}

// When the block names neither Accept nor Expect, "Accept:" and "Expect:" are appended with
// nothing after the colon, the libcurl form that suppresses its own default header; when the block
// already names them, in any letter case, nothing is appended. A header whose value is empty or
// only blanks is written as "Name;", libcurl's form for sending that header with an empty value.
TEST(HeaderLines, BlockBecomesTheLinesSentAndNothingElse) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(header_lines("A: 1\r\nA: 2\r\n"), (Lines{"A: 1", "A: 2", "Accept:", "Expect:"}));
  EXPECT_EQ(header_lines("accept: x\r\nEXPECT: y\r\n"), (Lines{"accept: x", "EXPECT: y"}));
  // An empty value is kept as an empty header, not dropped.
  EXPECT_EQ(header_lines("X-Empty:\r\nX-Blank:  \r\nAccept: a\r\nExpect: e\r\n"),
            (Lines{"X-Empty;", "X-Blank;", "Accept: a", "Expect: e"}));
  // Empty lines would end the header block early: skipped.
  EXPECT_EQ(header_lines("\r\n\r\nA: 1\r\n\r\n"), (Lines{"A: 1", "Accept:", "Expect:"}));
  // A lone CR or LF cannot split a line.
  EXPECT_EQ(header_lines("A: 1\rB: 2\nC: 3\r\n"), (Lines{"A: 1B: 2C: 3", "Accept:", "Expect:"}));
  // A line with no colon, or with nothing before the colon, rejects the whole block (nullopt)
  // rather than being skipped on its own.
  EXPECT_EQ(header_lines("no colon here\r\n"), std::nullopt);
  EXPECT_EQ(header_lines(": value\r\n"), std::nullopt);
  // Lone CR and LF bytes are removed, so "1\r2" becomes "12" and "B: \n3" becomes "B: 3", while a
  // CRLF pair stays as the only line break; no CRLF is added after the last line.
  EXPECT_EQ(sanitise_extra_headers("A: 1\r2\r\nB: \n3"), "A: 12\r\nB: 3");
}

// Valid UTF-8 such as the two Chinese characters becomes GBK; text already in GBK, and the bytes
// 0xFF 0xE4, which do not form valid UTF-8, come back byte for byte, as does pure ASCII.
TEST(HeaderBlockToGbk, Utf8IsConvertedOtherBytesKept) {
  EXPECT_EQ(header_block_to_gbk("HTTP/1.1 200 OK\r\n\r\n"), "HTTP/1.1 200 OK\r\n\r\n");
  EXPECT_EQ(header_block_to_gbk("X: 中文\r\n"), "X: " + gbk("中文") + "\r\n");
  EXPECT_EQ(header_block_to_gbk("X: " + gbk("中文") + "\r\n"), "X: " + gbk("中文") + "\r\n");
  EXPECT_EQ(header_block_to_gbk("X: \xff\xe4\r\n"), "X: \xff\xe4\r\n");
}

// ---------------------------------------------------------------------------
// Against the simulator.

// The raw responder's /echo, read back: the request exactly as it arrived.
struct Echo {
  // parse_echo fills each field from the line that carries the matching prefix; a field whose line
  // never appears stays empty, so text that is not an echo gives an Echo with every field empty.
  std::string method;
  std::string target;
  std::vector<std::string> headers;  // "Name: value", in the order received
  std::string body;

  // rfind with position 0 tries a match only at the first byte, which turns it into a starts-with
  // test; the match is case sensitive, so "Via: " would not match "via: 1.1".
  bool has_header_starting(std::string_view prefix) const {
    for (const std::string& h : headers) {
      if (h.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

// Splits on '\n' alone, so a CR before it stays at the end of the value. METHOD, TARGET and HEADER
// lines are stored with their 7-byte prefix removed, for example "HEADER X-One: 1" becomes "X-One:
// 1". The first BODY line ends the parse, and every byte after that line becomes the body
// unchanged, newlines included. Without a BODY line the body stays empty.
Echo parse_echo(const std::string& text) {
  Echo echo;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // With no '\n' left, end is npos and substr takes the rest of the text; otherwise end - at is
    // the line length without its newline.
    const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
    // The next line starts one byte past the newline; at the last line, at jumps to the end so the
    // loop ends.
    at = end == std::string::npos ? text.size() : end + 1;
    if (line.rfind("METHOD ", 0) == 0) echo.method = line.substr(7);
    if (line.rfind("TARGET ", 0) == 0) echo.target = line.substr(7);
    if (line.rfind("HEADER ", 0) == 0) echo.headers.push_back(line.substr(7));
    if (line.rfind("BODY ", 0) == 0) {
      // at already points past the BODY line's newline, so the body starts with its first byte;
      // when BODY is the final line with no newline, at equals the text size and the body is
      // empty.
      echo.body = text.substr(at);
      break;
    }
  }
  return echo;
}

// Each test shares the simulator sim_ from SimulatorSuite. SetUp puts the simulator's CA file back
// before every test, because several tests below clear or replace it and HTTPS requests in later
// tests must still verify the simulator's certificate.
class WebRequestTest : public testing::SimulatorSuite<> {
 protected:
  void SetUp() override { set_web_ca_file(sim_->ca_file()); }

  static std::string raw(std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(sim_->raw_port()) + std::string(path);
  }
};
// Method numbers map 0 to GET, 1 to POST and 3 to PUT, while values with no verb of their own,
// such as 7 and -1, fall back to GET; the echoed body matches the given one even for GET, as the
// case (0, "hello") shows.
TEST_F(WebRequestTest, MethodChoosesTheVerbAndTheBodyIsAlwaysSent) {
  struct Case {
    int method;
    std::string body;
    std::string verb;
  };
  const std::vector<Case> cases = {
      {0, "", "GET"},  {1, "keyword=a", "POST"}, {3, "x=1", "PUT"}, {7, "", "GET"},
      {-1, "", "GET"}, {0, "hello", "GET"},      {1, "", "POST"},   {3, "", "PUT"},
  };
  for (const Case& c : cases) {
    std::string status;
    // Positional order here: URL, method, body, cookies, returned cookies, extra headers, header
    // block, the no-follow flag, user, password, proxy, proxy user, proxy password, time-out in
    // seconds, location, status, bytes.
    const Echo echo =
        parse_echo(WebRequest(raw("/echo"), c.method, c.body, nullptr, nullptr, {}, nullptr, false,
                              {}, {}, {}, {}, {}, 5, nullptr, &status));
    EXPECT_EQ(status, "200 OK");
    EXPECT_EQ(echo.method, c.verb) << c.method;
    EXPECT_EQ(echo.body, c.body) << c.method;
  }
  // HEAD reads no body.
  std::string status;
  std::string bytes;
  // Method 2 is HEAD: the text and the raw bytes both come back empty while the status still
  // reports 200 OK.
  EXPECT_EQ(WebRequest(raw("/echo"), 2, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {}, {},
                       {}, 5, nullptr, &status, &bytes),
            "");
  EXPECT_EQ(status, "200 OK");
  EXPECT_EQ(bytes, "");
}

// The program's named options reach the same exchange as the positional form
// with the same meaning: what the server saw and what came back.
TEST_F(WebRequestTest, NamedOptionsMakeTheSameExchangeAsThePositionalForm) {
  // Holds the four outputs of one call; cookies is also the in/out cookie text, so a case can seed
  // it before the call and read the merged value after.
  struct Result {
    std::string text{}, status{}, location{}, cookies{};
  };
  using Call = std::function<Result()>;
  struct Case {
    const char* name;
    Call named;
    Call positional;
  };
  // Both URLs are built once and captured by reference in every lambda, so the named and
  // positional forms reach exactly the same address.
  const std::string echo = raw("/echo");
  const std::string redirect = http("/redirect?to=/page/zero");
  const std::vector<Case> cases = {
      {"post with cookies and headers",
       [&] {
         // Both forms begin with "sid=1", so the Cookie header sent and the merged cookie text
         // afterwards can be compared between them.
         Result r{.cookies = "sid=1"};
         // Fields not named keep their defaults; the positional form mirrors those with {},
         // nullptr and a time-out of 0, and Method::post matches the positional method 1.
         r.text = web_request(echo, {.method = Method::post,
                                     .body = "k=v",
                                     .cookies = &r.cookies,
                                     .extra_headers = "X-One: 1",
                                     .status_text = &r.status});
         return r;
       },
       [&] {
         Result r{.cookies = "sid=1"};
         r.text = WebRequest(echo, 1, "k=v", &r.cookies, nullptr, "X-One: 1", nullptr, false, {},
                             {}, {}, {}, {}, 0, nullptr, &r.status);
         return r;
       }},
      {"put",
       [&] {
         Result r;
         r.text =
             web_request(echo, {.method = Method::put, .body = "x=1", .status_text = &r.status});
         return r;
       },
       [&] {
         Result r;
         r.text = WebRequest(echo, 3, "x=1", nullptr, nullptr, {}, nullptr, false, {}, {}, {}, {},
                             {}, 0, nullptr, &r.status);
         return r;
       }},
      {"head",
       [&] {
         Result r;
         r.text = web_request(echo, {.method = Method::head, .status_text = &r.status});
         return r;
       },
       [&] {
         Result r;
         r.text = WebRequest(echo, 2, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {}, {}, {},
                             0, nullptr, &r.status);
         return r;
       }},
      {"redirect not followed",
       [&] {
         Result r;
         r.text = web_request(
             redirect,
             {.follow_redirects = false, .location = &r.location, .status_text = &r.status});
         return r;
       },
       [&] {
         Result r;
         // The positional true means the redirect is returned, matching .follow_redirects = false;
         // only then is location written.
         r.text = WebRequest(redirect, 0, {}, nullptr, nullptr, {}, nullptr, true, {}, {}, {}, {},
                             {}, 0, &r.location, &r.status);
         return r;
       }},
      {"server credentials",
       [&] {
         Result r;
         r.text =
             web_request(http("/auth/basic"),
                         {.user_name = "trovix", .password = "secret", .status_text = &r.status});
         return r;
       },
       [&] {
         Result r;
         r.text = WebRequest(http("/auth/basic"), 0, {}, nullptr, nullptr, {}, nullptr, false,
                             "trovix", "secret", {}, {}, {}, 0, nullptr, &r.status);
         return r;
       }},
  };
  // The named call always runs first and the positional call second, each a separate exchange with
  // the server.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result named = c.named();
    const Result positional = c.positional();
    // The named status must be non-empty, so two failures that both leave it empty cannot pass as
    // agreement.
    EXPECT_FALSE(named.status.empty());
    EXPECT_EQ(named.status, positional.status);
    EXPECT_EQ(named.location, positional.location);
    EXPECT_EQ(named.cookies, positional.cookies);
    const Echo a = parse_echo(named.text);
    const Echo b = parse_echo(positional.text);
    EXPECT_EQ(a.method, b.method);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.headers, b.headers);
    EXPECT_EQ(a.body, b.body);
    // Only the echo answers parse into a method; the redirect and credential answers are compared
    // as whole text instead.
    if (a.method.empty()) {
      EXPECT_EQ(named.text, positional.text);
    }
  }
}

// The expected order is the caller's headers in the order given, then the fixed defaults, then
// Cookie. Host and Content-Length are filtered out because they vary with the port and the body
// size. The lone "\n" in "X-One: 1\nInjected: 1" is dropped, so both halves join into one header
// and no separate Injected header is made. Although the body is 3000 bytes, no Expect header
// reaches the server.
TEST_F(WebRequestTest, HeaderBlockIsWhatGoesOnTheWire) {
  // A body over 1 KiB would make libcurl add "Expect: 100-continue" by itself.
  const std::string body(3000, 'b');
  std::string cookies = "sid=1; a=2";
  const Echo echo =
      parse_echo(WebRequest(raw("/echo"), 1, body, &cookies, nullptr,
                            "X-One: 1\nInjected: 1\r\nX-Empty:\r\naccept-language: en"));
  const std::vector<std::string> expected = {
      "X-One: 1Injected: 1",
      "X-Empty: ",
      "accept-language: en",
      "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
      "Accept: text/html, application/xhtml+xml, */*",
      "Accept-Encoding: gbk, GB2312",
      "Content-Type: application/x-www-form-urlencoded",
      "Cache-Control: no-cache",
      "Cookie: sid=1; a=2",
  };
  // Host and Content-Length are matched by prefix and skipped; every other header the server saw
  // is kept in arrival order.
  std::vector<std::string> sent;
  for (const std::string& h : echo.headers) {
    if (h.rfind("Host: ", 0) != 0 && h.rfind("Content-Length: ", 0) != 0) sent.push_back(h);
  }
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(echo.body, body);

  // A line that is not "name: value" is refused before anything is sent.
  std::string status = "unchanged";
  // A block with no colon is refused as a whole, so WebRequest returns empty text and never
  // contacts the server.
  EXPECT_EQ(WebRequest(raw("/echo"), 0, {}, nullptr, nullptr, "not a header", nullptr, false, {},
                       {}, {}, {}, {}, 5, nullptr, &status),
            "");
  // The preset "unchanged" is overwritten with the 710 status even though nothing went out.
  EXPECT_EQ(status, gbk("710 设置协议头失败!"));
}

// The keyword is pasted raw into both path and query. Space, GBK bytes (sent as the UTF-8 percent
// escapes of the same characters), CR, LF, '#' and '%' are escaped, while '?' and dot segments
// stay as they are. The same keyword also rides in the cookie text, and a CRLF there must not
// create a header of its own: "x\r\nInjected: 1" must never produce a line starting "Injected".
TEST_F(WebRequestTest, KeywordBytesNeverReachTheWireRaw) {
  struct Case {
    std::string keyword;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {"a b", "a%20b"},
      {gbk("中文"), "%E4%B8%AD%E6%96%87"},
      {"x\r\nInjected: 1", "x%0D%0AInjected:%201"},
      {"#", "%23"},
      {"?", "?"},
      {"%", "%25"},
      {"..", ".."},
      {"../..", "../.."},
      {"./x/../y", "./x/../y"},
  };
  for (const Case& c : cases) {
    // The cookie text carries the raw keyword as well, so injection through the Cookie header is
    // checked in the same exchange.
    std::string cookies = "c=" + c.keyword;
    const Echo echo =
        parse_echo(WebRequest(raw("/echo/" + c.keyword + "?q=" + c.keyword), 0, {}, &cookies));
    EXPECT_EQ(echo.target, "/echo/" + c.sent + "?q=" + c.sent) << c.keyword;
    EXPECT_FALSE(echo.has_header_starting("Injected")) << c.keyword;
  }
}

// With the no-follow flag true, the 302 itself is the answer: its body is returned, the relative
// Location "/page/zero" is written as the absolute URL, and the header block starts with the 302
// status line.
TEST_F(WebRequestTest, RedirectIsFollowedOrReturned) {
  const std::string target = http("/page/zero");
  std::string headers;
  std::string location = "untouched";
  std::string status;
  std::string bytes;
  EXPECT_EQ(WebRequest(http("/redirect?to=/page/zero"), 0, {}, nullptr, nullptr, {}, &headers, true,
                       {}, {}, {}, {}, {}, 5, &location, &status, &bytes),
            "redirect body");
  // The server sent a relative target; the location written is the full address that http() builds
  // for it.
  EXPECT_EQ(location, target);
  EXPECT_EQ(status, "302 Found");
  EXPECT_EQ(headers.rfind("HTTP/1.1 302 Found\r\n", 0), 0u);

  // Followed: only the final response's block is kept.
  location = "untouched";
  // When the redirect is followed, the same headers string is overwritten with only the final 200
  // block, and the text is "before" because /page/zero's body has a zero byte after those six
  // bytes.
  EXPECT_EQ(WebRequest(http("/redirect?to=/page/zero"), 0, {}, nullptr, nullptr, {}, &headers,
                       false, {}, {}, {}, {}, {}, 5, &location, &status, &bytes),
            "before");
  EXPECT_EQ(status, "200 OK");
  EXPECT_EQ(location, "untouched");
  EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(headers.find("302"), std::string::npos);
  EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");

  // A loop ends at the hop cap.
  EXPECT_EQ(WebRequest(http("/redirect/loop"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {},
                       {}, {}, {}, 5, nullptr, &status),
            "");
  EXPECT_EQ(status, gbk("712 服务器未响应!"));
}

// Each path runs over both HTTP and HTTPS. A converted page must contain the GBK form of its
// Chinese marker text; an unconverted page must return text equal to its raw bytes. UTF-8 and
// gb18030 declarations are converted, while gbk, gb2312 and a charset name 200 bytes long are left
// as received.
TEST_F(WebRequestTest, DeclaredCharsetDecidesTheConversion) {
  struct Case {
    std::string path;
    bool converted;  // false: the text is the body bytes as received
  };
  const std::string long_name(200, 'q');
  const std::vector<Case> cases = {
      {"/page/utf8", true},
      {"/page/charset?name=gb18030", true},
      {"/page/charset?name=UTF-8", true},
      {"/page/gbk", false},
      {"/page/charset?name=gb2312", false},
      {"/page/late-meta", false},
      {"/page/charset?name=" + long_name, false},
      {"/fault/invalid-gbk", false},
  };
  for (const Case& c : cases) {
    for (const std::string& url : {http(c.path), https(c.path)}) {
      std::string bytes;
      const std::string text = WebRequest(url, 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {},
                                          {}, {}, {}, 5, nullptr, nullptr, &bytes);
      // Bytes must be non-empty, so a failed request, where text and bytes are both empty, cannot
      // pass the equality check below.
      ASSERT_FALSE(bytes.empty()) << url;
      if (c.converted) {
        EXPECT_NE(text.find(gbk("中文页面")), std::string::npos) << url;
      } else {
        EXPECT_EQ(text, bytes) << url;
      }
    }
  }
}

// The text stops at the first zero byte, while the bytes keep all 12 bytes; the explicit length is
// needed because a plain literal would also stop at that zero.
TEST_F(WebRequestTest, ZeroByteEndsTheTextNotTheBytes) {
  std::string bytes;
  EXPECT_EQ(WebRequest(http("/page/zero"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {},
                       {}, {}, 5, nullptr, nullptr, &bytes),
            "before");
  EXPECT_EQ(bytes, std::string("before\0after", 12));
}

// Each URL fails before a response is read: no scheme or an ftp scheme gives 701, and a closed
// port gives 711. Malformed raw answers give 712.
TEST_F(WebRequestTest, FailuresGiveEmptyTextAndTheirNumber) {
  struct Case {
    std::string url;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"", gbk("701 解析URL地址失败!")},
      {"http://", gbk("701 解析URL地址失败!")},
      {"127.0.0.1/page/gbk", gbk("701 解析URL地址失败!")},
      {"ftp://127.0.0.1/", gbk("701 解析URL地址失败!")},
      // Nothing listens on port 1.
      {"http://127.0.0.1:1/", gbk("711 发送请求失败!")},
      // The raw responder's malformed answers never make a response.
      {raw("/raw/no-headers"), gbk("712 服务器未响应!")},
      {raw("/raw/garbage"), gbk("712 服务器未响应!")},
  };
  for (const Case& c : cases) {
    std::string cookies = "kept=1";
    std::string returned = "r";
    std::string headers = "h";
    std::string location = "l";
    std::string status;
    std::string bytes = "b";
    // Every out argument is preset to a marker; after the call only status may differ, checked
    // below by joining the five others into "kept=1rhlb".
    EXPECT_EQ(WebRequest(c.url, 0, {}, &cookies, &returned, {}, &headers, false, {}, {}, {}, {}, {},
                         5, &location, &status, &bytes),
              "")
        << c.url;
    EXPECT_EQ(status, c.status) << c.url;
    // Nothing else is written when the response could not be read.
    EXPECT_EQ(cookies + returned + headers + location + bytes, "kept=1rhlb") << c.url;
  }
}

// Every way an exchange ends, as the response value tells it: the typed
// failure, the status and the text every log shows. Once the answer's headers
// are in, its own status stands, whatever became of the body.
TEST_F(WebRequestTest, ResponseNamesHowTheExchangeEnded) {
  using enum RequestFailure;
  // answered holds the expected r.answered(). The HTTPS 500 case expects false: a status text
  // starting with '5' counts as a failure even though the server did answer.
  struct Case {
    const char* name;
    std::string url;
    RequestFailure failure;
    int status;
    std::string status_text;
    bool answered;
    RequestOptions options{};
  };
  const std::string k701 = gbk("701 解析URL地址失败!");
  const std::string k710 = gbk("710 设置协议头失败!");
  const std::string k711 = gbk("711 发送请求失败!");
  const std::string k712 = gbk("712 服务器未响应!");
  // One second keeps the stall, drip and steady cases short; each ends by a different rule.
  const RequestOptions one_second{.timeout_seconds = 1};
  const std::vector<Case> cases = {
      {"whole page", http("/page/gbk"), none, 200, "200 OK", true},
      {"error status", http("/status/404"), none, 404, "404 Not Found", true},
      {"server error", https("/status/500"), none, 500, "500 Internal Server Error", false},
      // Its status text is cut from the tenth byte like any other.
      {"odd status line", raw("/raw/two-blanks"), none, 200, " 200 OK", true},
      {"not an address", "ftp://127.0.0.1/", bad_url, 0, k701, false},
      {"bad header line", raw("/echo"), bad_header, 0, k710, false, {.extra_headers = "no colon"}},
      {"nothing listens", "http://127.0.0.1:1/", could_not_connect, 0, k711, false},
      {"no HTTP answer", raw("/raw/no-headers"), no_answer, 0, k712, false},
      {"redirect loop", http("/redirect/loop"), too_many_redirects, 0, k712, false},
      {"silent server", http("/fault/stall?seconds=20"), timed_out, 0, k712, false, one_second},
      {"dripping body", http("/fault/drip?ms=400"), too_slow, 200, "200 OK", true, one_second},
      // Never silent for a time-out, never below the minimum rate: the
      // deadline ends it as a body that fell silent.
      {"steady body", http("/fault/steady?rate=8000"), timed_out, 200, "200 OK", true, one_second},
      {"cut body", http("/fault/cut"), cut_off, 200, "200 OK", true},
      {"body over the cap", http("/fault/huge?mb=33"), too_large, 200, "200 OK", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Response r = fetch(c.url, c.options);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.status_text, c.status_text);
    EXPECT_EQ(r.answered(), c.answered);
    // The verdict the status text alone has always given.
    const bool text_failed =
        r.status_text.size() < 3 || r.status_text[0] == '7' || r.status_text[0] == '5';
    EXPECT_EQ(r.answered(), !text_failed);
    // ok() follows the numeric status: only 2xx is ok, so 404, 500 and every failure with status 0
    // are not.
    EXPECT_EQ(r.ok(), c.status / 100 == 2);
    // A failed body keeps what arrived; without an answer nothing is kept.
    EXPECT_EQ(r.bytes.empty(), c.status == 0);
    EXPECT_EQ(r.headers.empty(), c.status == 0);
  }
}

// A stop abandons the exchange: before the answer's headers it was never
// answered (711), after them the answer is dropped half read (713).
TEST_F(WebRequestTest, CancelledResponseSaysHowFarItGot) {
  // The 600 ms wait lets each request reach its stage: the stalling server has not answered yet
  // (711), while the dripping one has already sent its headers (713).
  struct Case {
    const char* name;
    std::string url;
    std::string status_text;
  };
  const std::vector<Case> cases = {
      {"waiting for the answer", http("/fault/stall?seconds=20"), gbk("711 发送请求失败!")},
      {"reading the body", http("/fault/drip?ms=400"), gbk("713 读取数据失败!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::stop_source stop;
    Response r;
    // The cancel token reaches fetch only through the worker's scope; the main thread's
    // request_stop is the sole thing that ends the 30 s request early.
    std::thread worker([&] {
      ScopedRequestScope cancel({.cancel = stop.get_token()});
      r = fetch(c.url, {.timeout_seconds = 30});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    stop.request_stop();
    worker.join();
    // Even after headers arrived, a cancelled response reports status 0 and keeps no bytes, unlike
    // a time-out.
    EXPECT_EQ(r.failure, RequestFailure::cancelled);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.status_text, c.status_text);
    EXPECT_FALSE(r.answered());
    EXPECT_TRUE(r.bytes.empty());
  }
}

// The answer's parts as the value carries them; web_request writes the same
// through its out arguments.
TEST_F(WebRequestTest, ResponseCarriesLocationAndCookies) {
  // Without following, the 302's status, absolute location and body all come back in the value.
  const Response redirect = fetch(http("/redirect?to=/page/zero"), {.follow_redirects = false});
  EXPECT_EQ(redirect.status, 302);
  EXPECT_EQ(redirect.location, http("/page/zero"));
  EXPECT_EQ(redirect.body, "redirect body");
  // A response with no Location header leaves location empty rather than an empty string.
  EXPECT_EQ(fetch(http("/page/gbk")).location, std::nullopt);

  std::string held = "a=1; sid=old";
  const Response set = fetch(http("/cookies/set"), {.cookies = &held});
  // The server's cookies come first ("sid=abc; A=1"), then held items it did not replace ("a=1");
  // the held sid=old is dropped because the server set sid again.
  EXPECT_EQ(set.cookies, "sid=abc; A=1; a=1");
  EXPECT_EQ(set.returned_cookies, "sid=abc;A=1");
  EXPECT_EQ(held, "a=1; sid=old");  // fetch writes through no pointer
  // With no held cookies, both the merged and the returned text keep the "; " spacing.
  const Response fresh = fetch(raw("/raw/cookies"));
  EXPECT_EQ(fresh.cookies, "A=1; b=2");
  EXPECT_EQ(fresh.returned_cookies, "A=1; b=2");
}

// The settings applied once serve every thread whose call and scope name
// nothing: the time-out and the extra CA file alike.
TEST_F(WebRequestTest, AppliedNetworkSettingsReachEveryRequest) {
  // Applied on this thread, then checked on a new thread that has no scope of its own, so only the
  // applied settings can supply the 1 s time-out and the CA file.
  apply_network_settings({.timeout_seconds = 1, .ca_file = sim_->ca_file()});
  EXPECT_EQ(current_network_settings(),
            (NetworkSettings{.timeout_seconds = 1, .ca_file = sim_->ca_file()}));
  std::thread([this] {
    EXPECT_TRUE(fetch(https("/page/gbk")).ok());
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(fetch(https("/fault/stall?seconds=20")).failure, RequestFailure::timed_out);
    EXPECT_LE(seconds_since(start), 2.5);
  }).join();

  // Empty settings reset the configured time-out to 0 and drop the CA file, so HTTPS to the
  // simulator fails to connect. The CA file is set again afterwards so later work in this test can
  // verify it.
  apply_network_settings({});
  EXPECT_EQ(configured_process_timeout_seconds(), 0);
  EXPECT_EQ(fetch(https("/page/gbk")).failure, RequestFailure::could_not_connect);
  set_web_ca_file(sim_->ca_file());
}

// A 4xx or 5xx answer is returned like any page: its body becomes the text and its own status line
// becomes the status.
TEST_F(WebRequestTest, ErrorStatusIsAnAnswer) {
  std::string status;
  EXPECT_EQ(WebRequest(http("/status/404"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {},
                       {}, {}, 5, nullptr, &status),
            "<h1>404</h1>");
  EXPECT_EQ(status, "404 Not Found");
  EXPECT_EQ(WebRequest(https("/status/500"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {},
                       {}, {}, {}, 5, nullptr, &status),
            "<h1>500</h1>");
  EXPECT_EQ(status, "500 Internal Server Error");
}

// held is the cookie text before the call and merged the text after. For example, /cookies/delete
// turns "a=1; b=2" into "b=2" and returns "a=deleted". A page that sets nothing still normalises
// "x = 1" to "x=1" and returns nothing.
TEST_F(WebRequestTest, CookieTextIsMergedAcrossCalls) {
  struct Case {
    std::string url;
    std::string held;
    std::string merged;
    std::string returned;
  };
  const std::vector<Case> cases = {
      {http("/cookies/set"), "a=1; sid=old", "sid=abc; A=1; a=1", "sid=abc;A=1"},
      {http("/cookies/delete"), "a=1; b=2", "b=2", "a=deleted"},
      {raw("/raw/cookies"), "", "A=1; b=2", "A=1;b=2"},
      {http("/page/gbk"), "x = 1", "x=1", ""},
  };
  for (const Case& c : cases) {
    std::string cookies = c.held;
    std::string returned;
    // Only the two cookie outputs matter here; the text is ignored.
    WebRequest(c.url, 0, {}, &cookies, &returned);
    EXPECT_EQ(cookies, c.merged) << c.url;
    EXPECT_EQ(returned, c.returned) << c.url;
  }
  // Without the in/out argument the returned items keep their spaces, and the
  // normalised block spells every Set-Cookie alike.
  std::string returned;
  std::string headers;
  // Without the cookies pointer, the returned items keep "; " between them, and the header block
  // shows each Set-Cookie in the same spelling.
  WebRequest(raw("/raw/cookies"), 0, {}, nullptr, &returned, {}, &headers);
  EXPECT_EQ(returned, "A=1; b=2");
  EXPECT_NE(headers.find("Set-Cookie: A=1\r\nSet-Cookie: b=2; path=/\r\n"), std::string::npos);

  // The merged text is what the next request sends.
  std::string cookies = "a=1";
  // The merge result is then sent unchanged as the Cookie header of the next request.
  WebRequest(http("/cookies/set"), 0, {}, &cookies);
  const Echo echo = parse_echo(WebRequest(raw("/echo"), 0, {}, &cookies));
  EXPECT_TRUE(echo.has_header_starting("Cookie: sid=abc; A=1; a=1"));
}

// Both GET and a POST with a body must end between 0.9 and 2.5 s with 712 once the 1 s time-out
// passes.
TEST_F(WebRequestTest, StalledServerEndsAfterTheTimeout) {
  // A POST body sent at once does not buy the silent server more time.
  for (const auto& [method, body] : {std::pair{0, ""}, std::pair{1, "keyword=abc"}}) {
    SCOPED_TRACE(method);
    std::string status;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(WebRequest(http("/fault/stall?seconds=20"), method, body, nullptr, nullptr, {},
                         nullptr, false, {}, {}, {}, {}, {}, 1, nullptr, &status),
              "");
    const double elapsed = seconds_since(start);
    EXPECT_EQ(status, gbk("712 服务器未响应!"));
    EXPECT_GE(elapsed, 0.9);
    EXPECT_LE(elapsed, 2.5);
  }
}

// The thread's request scope: its time-out serves calls that name none, its
// observer sees every exchange; scopes nest, and another thread has its own.
TEST_F(WebRequestTest, ThreadScopeGivesTheTimeoutAndSeesEveryExchange) {
  // Copies the three record fields the test checks into strings of its own.
  struct Seen {
    std::string method, url, status;
  };
  std::vector<Seen> seen;
  RequestScope settings;
  settings.default_timeout_seconds = 1;
  // The observer is shared by pointer to a const function; it appends to seen, which this test
  // reads only after the scope has ended.
  settings.observer = std::make_shared<const RequestObserver>([&](const RequestRecord& r) {
    seen.push_back({std::string(r.method), std::string(r.url), std::string(r.status)});
  });
  {
    ScopedRequestScope scope(settings);
    const Clock::time_point start = Clock::now();
    // No time-out is given, so the scope's 1 s applies to the 20 s stall, which must end within 3
    // s.
    EXPECT_EQ(WebRequest(http("/fault/stall?seconds=20")), "");
    EXPECT_LE(seconds_since(start), 3.0);
    // Method 1 is POST, and the 404 is recorded with its own status.
    WebRequest(http("/status/404"), 1);
    {
      // The inner scope replaces the outer one rather than merging with it: no observer and a
      // default time-out of 0, so this page fetch is not recorded.
      ScopedRequestScope inner(RequestScope{});
      WebRequest(http("/page/gbk"));  // not observed
      EXPECT_EQ(current_request_scope().default_timeout_seconds, 0);
    }
    std::string status = "left alone";
    // An unparseable URL with method 3 still produces a PUT record carrying the 701 status, so
    // failures before any network use are observed too.
    WebRequest("no url", 3, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {}, {}, {}, 0,
               nullptr, &status);
    EXPECT_EQ(status, gbk("701 解析URL地址失败!"));
    // A new thread starts with a scope that has no observer; scopes do not pass to threads on
    // their own.
    std::thread([] { EXPECT_FALSE(current_request_scope().observer); }).join();
  }
  EXPECT_FALSE(current_request_scope().observer);
  // Three records: the stall, the 404 and the bad URL, in call order; the inner page fetch is
  // missing.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].url, http("/fault/stall?seconds=20"));
  EXPECT_EQ(seen[0].status, gbk("712 服务器未响应!"));
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].status, "404 Not Found");
  EXPECT_EQ(seen[2].method, "PUT");
  EXPECT_EQ(seen[2].status, gbk("701 解析URL地址失败!"));
}

// A server that drips a byte every 0.4 s or every second never falls silent
// for a whole time-out; the minimum rate ends it about one time-out after its
// answer began, with what arrived so far. A stop still ends it at once.
TEST_F(WebRequestTest, DrippingServerEndsAfterAboutOneTimeoutAndStopsAtOnce) {
  // With a 2 s time-out, both drip rates must end between 1.9 and 4.5 s, keeping the 200 status
  // and fewer than 10 bytes.
  for (const char* every : {"400", "1000"}) {
    SCOPED_TRACE(every);
    std::string status;
    std::string bytes;
    const Clock::time_point start = Clock::now();
    web_request(http("/fault/drip?ms=") + every,
                {.timeout_seconds = 2, .status_text = &status, .response_bytes = &bytes});
    const double elapsed = seconds_since(start);
    EXPECT_GE(elapsed, 1.9);
    EXPECT_LE(elapsed, 4.5);
    EXPECT_EQ(status, "200 OK");  // the answer began: its status stands
    EXPECT_FALSE(bytes.empty());
    EXPECT_LT(bytes.size(), 10u);
  }

  // A 30 s time-out cannot end this drip within the test, so finishing in under a second after
  // request_stop shows the stop took effect.
  std::stop_source stop;
  std::thread worker([&] {
    ScopedRequestScope cancel({.cancel = stop.get_token()});
    web_request(http("/fault/drip?ms=400"), {.timeout_seconds = 30});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const Clock::time_point start = Clock::now();
  stop.request_stop();
  worker.join();
  EXPECT_LT(seconds_since(start), 1.0);
}

// A server that keeps well above the minimum rate is never idle nor slow; the
// exchange still ends at its deadline, four time-outs after it began, with
// the bytes that came until then. A stop still ends it at once.
TEST_F(WebRequestTest, SteadyServerEndsAtTheDeadline) {
  // With a 1 s time-out the deadline is four time-outs, so at least 3.9 s pass; the server's rate
  // keeps the exchange clear of the idle and minimum-rate rules, and more than 8000 bytes arrive.
  const Clock::time_point began = Clock::now();
  const Response r = fetch(http("/fault/steady?rate=8000"), {.timeout_seconds = 1});
  const double elapsed = seconds_since(began);
  EXPECT_EQ(r.failure, RequestFailure::timed_out);
  EXPECT_EQ(r.status_text, "200 OK");
  EXPECT_GE(elapsed, 3.9);  // not cut by the rate rules
  EXPECT_LE(elapsed, 6.5);
  EXPECT_GT(r.bytes.size(), 8000u);
  EXPECT_LT(r.bytes.size(), 10000000u);

  std::stop_source stop;
  std::thread worker([&] {
    ScopedRequestScope cancel({.cancel = stop.get_token()});
    // No rate parameter is given here; only the time to end after the stop is checked.
    fetch(http("/fault/steady"), {.timeout_seconds = 30});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const Clock::time_point start = Clock::now();
  stop.request_stop();
  worker.join();
  EXPECT_LT(seconds_since(start), 1.0);
}

// The process's time-out serves every thread whose call and scope name none;
// a thread scope's own still comes first.
TEST_F(WebRequestTest, ProcessTimeoutServesThreadsWithoutOne) {
  // Set for the process, then checked on a new thread with no scope, where the 1 s limit must end
  // the stall within 2.5 s; a scope's 3 s default then wins, and at least 2.9 s pass.
  set_process_timeout_seconds(1);
  std::thread([this] {
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(web_request(http("/fault/stall?seconds=20")), "");
    EXPECT_LE(seconds_since(start), 2.5);
    ScopedRequestScope longer({.default_timeout_seconds = 3});
    const Clock::time_point again = Clock::now();
    EXPECT_EQ(web_request(http("/fault/stall?seconds=20")), "");
    EXPECT_GE(seconds_since(again), 2.9);
  }).join();
  set_process_timeout_seconds(0);
  // A process time-out of 0 makes process_timeout_seconds report kFallbackTimeoutSeconds rather
  // than 0.
  EXPECT_EQ(process_timeout_seconds(), kFallbackTimeoutSeconds);
}

// The server sends 1000 'x' bytes and then cuts the connection; the text and the raw bytes both
// keep all of them.
TEST_F(WebRequestTest, CutConnectionKeepsWhatArrived) {
  std::string status;
  std::string bytes;
  const std::string text = WebRequest(http("/fault/cut"), 0, {}, nullptr, nullptr, {}, nullptr,
                                      false, {}, {}, {}, {}, {}, 5, nullptr, &status, &bytes);
  EXPECT_EQ(text, std::string(1000, 'x'));
  EXPECT_EQ(bytes, text);
  // The read failure is overwritten by the response's own status.
  EXPECT_EQ(status, "200 OK");
}

// A 10 MiB body arrives whole. The 50 MB body stops at 32 MiB, while the status stays 200 OK and
// the text is as long as the bytes.
TEST_F(WebRequestTest, LargeBodiesWholeUpToTheCap) {
  std::string bytes;
  EXPECT_EQ(WebRequest(http("/fault/big"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {},
                       {}, {}, 5, nullptr, nullptr, &bytes)
                .size(),
            10u * 1024 * 1024);
  EXPECT_EQ(bytes.size(), 10u * 1024 * 1024);

  std::string status;
  const std::string text =
      WebRequest(http("/fault/huge?mb=50"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {},
                 {}, {}, 5, nullptr, &status, &bytes);
  EXPECT_EQ(bytes.size(), 32u * 1024 * 1024);
  EXPECT_EQ(text.size(), bytes.size());
  EXPECT_EQ(status, "200 OK");
}

// The 100 KB query is sent; only the first three characters of the status are checked, since the
// reason phrase is the server's own.
TEST_F(WebRequestTest, OddSizedUrlsAreHandled) {
  // 100 KB of query: sent whole, and the server's answer comes back.
  std::string status;
  WebRequest(http("/echo?q=" + std::string(100 * 1024, 'k')), 0, {}, nullptr, nullptr, {}, nullptr,
             false, {}, {}, {}, {}, {}, 5, nullptr, &status);
  EXPECT_EQ(status.substr(0, 3), "414");
}

// With no extra CA file, verifying the simulator's certificate fails and the status is 711;
// restoring the file makes the same HTTPS request succeed.
TEST_F(WebRequestTest, CertificatesAreAlwaysChecked) {
  std::string status;
  set_web_ca_file({});
  EXPECT_EQ(WebRequest(https("/page/gbk"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {},
                       {}, {}, 5, nullptr, &status),
            "");
  EXPECT_EQ(status, gbk("711 发送请求失败!"));

  set_web_ca_file(sim_->ca_file());
  EXPECT_NE(WebRequest(https("/page/gbk"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {},
                       {}, {}, 5, nullptr, &status)
                .find(gbk("中文页面")),
            std::string::npos);
  EXPECT_EQ(status, "200 OK");
}

// Credentials go out only when both are non-empty; missing either one leaves the server's 401 in
// place.
TEST_F(WebRequestTest, ServerCredentialsOnlyWhenBothGiven) {
  struct Case {
    std::string user;
    std::string password;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"trovix", "secret", "200 OK"},
      {"trovix", "wrong", "401 Unauthorized"},
      {"trovix", "", "401 Unauthorized"},
      {"", "secret", "401 Unauthorized"},
  };
  for (const Case& c : cases) {
    std::string status;
    WebRequest(http("/auth/basic"), 0, {}, nullptr, nullptr, {}, nullptr, false, c.user, c.password,
               {}, {}, {}, 5, nullptr, &status);
    EXPECT_EQ(status, c.status) << c.user << ":" << c.password;
  }
}

// 300 ms puts the worker inside the 20 s stall; the stop must end it within 2 s with empty text
// and 711 rather than waiting for the 30 s time-out.
TEST_F(WebRequestTest, SupersededRequestEndsAtOnce) {
  std::stop_source stop;
  std::string text = "unset";
  std::string status;
  std::thread worker([&] {
    ScopedRequestScope cancel({.cancel = stop.get_token()});
    text = WebRequest(http("/fault/stall?seconds=20"), 0, {}, nullptr, nullptr, {}, nullptr, false,
                      {}, {}, {}, {}, {}, 30, nullptr, &status);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Clock::time_point start = Clock::now();
  stop.request_stop();
  worker.join();
  EXPECT_LT(seconds_since(start), 2.0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(status, gbk("711 发送请求失败!"));

  // A token already stopped sends nothing; once the scope ends, requests run again.
  {
    // The token was stopped above, so a request under this scope returns empty text at once.
    ScopedRequestScope cancel({.cancel = stop.get_token()});
    EXPECT_EQ(WebRequest(http("/page/gbk")), "");
    // Handed to another thread, the scope stops that thread's requests too.
    std::thread([scope = current_request_scope()] {
      ScopedRequestScope there(scope);
      EXPECT_EQ(WebRequest(http("/page/gbk")), "");
    }).join();
  }
  // Once the scope has ended, this thread's requests are no longer tied to the stopped token.
  EXPECT_NE(WebRequest(http("/page/gbk")), "");
}

// The 2.5 s sleep exceeds the simulator's 2 s keep-alive limit, so the second request meets a
// connection the server has already closed.
TEST_F(WebRequestTest, ConnectionLeftIdleByTheServerIsNotAFailure) {
  // The simulator drops idle keep-alive connections after 2 s; the next call
  // of this thread must not trip over the dead one.
  ASSERT_EQ(WebRequest(http("/page/gbk")).find("<html>"), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  std::string status;
  EXPECT_EQ(WebRequest(http("/page/gbk"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {},
                       {}, {}, 5, nullptr, &status)
                .find("<html>"),
            0u);
  EXPECT_EQ(status, "200 OK");
}

// Four threads make five requests each, alternating HTTP and HTTPS; each thread writes only its
// own slot of converted, so no lock is needed and every slot must reach 5.
TEST_F(WebRequestTest, ThreadsRequestAtTheSameTime) {
  std::vector<std::thread> threads;
  std::vector<int> converted(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        const std::string url = (i % 2 == 0 ? http("/page/utf8") : https("/page/utf8"));
        if (WebRequest(url).find(gbk("中文页面")) != std::string::npos) ++converted[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(converted, std::vector<int>(4, 5));
}

// ---------------------------------------------------------------------------
// Through a real forward proxy (Debian's tinyproxy) on a free loopback port.

int free_loopback_port() {
  // Binding to port 0 lets the kernel choose a free loopback port, and getsockname reads it back.
  // The socket is closed before returning, leaving the port for the proxy to take; if bind or
  // getsockname fails, 0 is returned.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Returns true once something listens on the loopback port; used to wait for the proxy to come up
// and to check that it is still running.
bool port_accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnvironment {
 public:
  // Saves the old value if one exists, then overwrites it, since the third setenv argument is
  // non-zero.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  // Restores the saved value, or removes the variable when none was set before.
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  // Copying is deleted so the restore runs only once, from a single owner.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Writes a config file, starts the proxy with its output sent to /dev/null, and polls the port up
// to 100 times 50 ms, about 5 s. The destructor stops the child and removes the file.
class Tinyproxy {
 public:
  static constexpr const char* kBinary = "/usr/bin/tinyproxy";

  explicit Tinyproxy(bool with_auth) {
    port_ = free_loopback_port();
    // The pid and port in the file name keep config files from different test processes and
    // proxies apart.
    config_ = "/tmp/trovix-tinyproxy-" + std::to_string(::getpid()) + "-" + std::to_string(port_) +
              ".conf";
    // The BasicAuth line is written only for the credential test, giving the same user name and
    // password that the test sends.
    std::ofstream(config_) << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\n"
                           << "Allow 127.0.0.1\nMaxClients 20\nLogLevel Critical\n"
                           << (with_auth ? "BasicAuth trovix secret\n" : "");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {kBinary, "-d", "-c", config_.c_str(), nullptr};
    // A failed spawn leaves pid_ at -1, which skips the readiness loop and the kill in the
    // destructor.
    if (posix_spawn(&pid_, kBinary, &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; pid_ > 0 && i < 100 && !port_accepts(port_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // SIGTERM stops the child, and waitpid reaps it before the config file is removed.
  ~Tinyproxy() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::remove(config_.c_str());
  }
  Tinyproxy(const Tinyproxy&) = delete;
  Tinyproxy& operator=(const Tinyproxy&) = delete;

  // Needs both a spawned child and a port that accepts connections.
  bool running() const { return pid_ > 0 && port_accepts(port_); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string config_;
};

// Skipped when the binary is missing. Through the proxy, the echo target is still the origin form
// "/echo?via=proxy", and a Via header shows the proxy forwarded the request.
TEST_F(WebRequestTest, GoesThroughAForwardProxy) {
  if (::access(Tinyproxy::kBinary, X_OK) != 0) GTEST_SKIP() << "tinyproxy is not installed";
  Tinyproxy proxy(false);
  ASSERT_TRUE(proxy.running());
  std::string status;
  const Echo echo =
      parse_echo(WebRequest(raw("/echo?via=proxy"), 0, {}, nullptr, nullptr, {}, nullptr, false, {},
                            {}, proxy.address(), {}, {}, 5, nullptr, &status));
  EXPECT_EQ(status, "200 OK");
  EXPECT_EQ(echo.target, "/echo?via=proxy");
  EXPECT_TRUE(echo.has_header_starting("Via: "));

  // A proxy given to the call is used for every address, whatever the
  // environment's exceptions say.
  for (const char* name : {"NO_PROXY", "no_proxy"}) {
    SCOPED_TRACE(name);
    // Both spellings are set to patterns covering the loopback address; the proxy given to the
    // call must still be used.
    ScopedEnvironment exception(name, "127.0.0.1,localhost,*");
    const Echo bypassed =
        parse_echo(WebRequest(raw("/echo?via=proxy"), 0, {}, nullptr, nullptr, {}, nullptr, false,
                              {}, {}, proxy.address(), {}, {}, 5));
    EXPECT_TRUE(bypassed.has_header_starting("Via: "));
  }

  // HTTPS is tunnelled; the certificate is still checked end to end.
  EXPECT_NE(WebRequest(https("/page/gbk"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {},
                       proxy.address(), {}, {}, 5)
                .find(gbk("中文页面")),
            std::string::npos);
}

// Without both a user and a password, the proxy's 407 comes back; only the three-digit code is
// compared.
TEST_F(WebRequestTest, ProxyCredentialsOnlyWhenBothGiven) {
  if (::access(Tinyproxy::kBinary, X_OK) != 0) GTEST_SKIP() << "tinyproxy is not installed";
  Tinyproxy proxy(true);
  ASSERT_TRUE(proxy.running());
  struct Case {
    std::string user;
    std::string password;
    std::string status_code;
  };
  const std::vector<Case> cases = {
      {"trovix", "secret", "200"},
      {"", "", "407"},
      {"trovix", "", "407"},
  };
  for (const Case& c : cases) {
    std::string status;
    WebRequest(raw("/echo"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, proxy.address(),
               c.user, c.password, 5, nullptr, &status);
    EXPECT_EQ(status.substr(0, 3), c.status_code) << c.user << ":" << c.password;
  }
}

}  // namespace
}  // namespace trovix
