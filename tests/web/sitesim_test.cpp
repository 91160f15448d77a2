// Smoke tests of the site simulator itself: the routes answer as the network
// tests expect, HTTPS verifies against its own CA, and it leaves nothing behind.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "support/simulator_suite.h"

namespace {

using trovix::testing::SimulatorSuite;
using trovix::testing::SiteSimulator;

// Holds the result of one transfer. `code` is libcurl's result for the whole transfer, and
// `status` is the HTTP status read afterwards. `headers` keeps every header line exactly as
// `collect` received it, status line and CRLFs included, so the tests can check spelling, case and
// order.
struct Answer {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string headers;  // raw header lines as received
  std::string body;
};

// Each field has a `{}` default, so designated initialisers can leave any of them out. `fetch`
// reads an empty string or list as "not set".
struct Request {
  std::string url{};
  std::string post{};  // a POST when not empty
  std::vector<std::string> headers{};
  std::string ca_file{};
  std::string user{};  // "name:password" for Basic
};

// libcurl calls this for both body and header data, with `target` being the `std::string` passed
// as userdata. Returning the full `size * count` tells curl every byte was taken; a smaller return
// would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Uses a fresh easy handle per call, so no connection or cookie carries over between requests;
// that is why the form test sends its cookie by hand. Redirects are not followed, because
// `CURLOPT_FOLLOWLOCATION` is never set.
Answer fetch(const Request& request) {
  Answer answer;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  // `curl_slist_append` on a null list starts a new list. The list must stay alive until
  // `curl_easy_perform` returns, which is why it is freed only after the transfer.
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
  // The 60-second limit bounds the stall routes. `NOPROXY "*"` keeps loopback requests away from
  // any proxy set in the environment.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // The size is given explicitly so a body holding a NUL byte, such as `"k=v\0w"`, is sent in full
  // rather than cut at the NUL.
  if (!request.post.empty()) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.post.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.post.size()));
  }
  // Without a CA file curl falls back to its default trust store, which is what the unverified
  // HTTPS case relies on.
  if (!request.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file.c_str());
  // `CURLOPT_USERPWD` sends the `"name:password"` pair, which by default is HTTP Basic
  // authentication.
  if (!request.user.empty()) curl_easy_setopt(curl, CURLOPT_USERPWD, request.user.c_str());
  answer.code = curl_easy_perform(curl);
  // The status is read even when the transfer failed, so a cut body still reports the status from
  // the headers it did receive.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

// A plain GET, with every other `Request` field left empty.
Answer get(const std::string& url) { return fetch({.url = url}); }

// Sends bytes to a loopback port and returns everything until the peer closes.
std::string raw_exchange(int port, const std::string& request) {
  // Speaks raw bytes to the simulator's raw port, bypassing libcurl, because the replies there are
  // not valid HTTP. A failed connect yields an empty reply.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    // Keeps reading until `recv` returns 0 (the peer closed) or an error. The reply is therefore
    // the whole stream, with no HTTP framing applied.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
  }
  ::close(fd);
  return reply;
}

// Turns the test's UTF-8 literals into the GBK bytes the simulator serves. The output buffer
// starts at twice the input size and is trimmed to the bytes actually written, `out.size() -
// dst_left`.
std::string utf8_to_gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  std::string in = utf8;
  std::string out(in.size() * 2, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t src_left = in.size(), dst_left = out.size();
  iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

// The program's reading rule for the information page: from the first marker
// to the first following terminator.
std::string value_after(const std::string& page, const std::string& marker_utf8, char terminator) {
  // The marker is converted to GBK because the information page is GBK. The two sentinel strings
  // make a failed lookup show up in the assertion message instead of looking like an empty value.
  std::string marker = utf8_to_gbk(marker_utf8);
  size_t at = page.find(marker);
  if (at == std::string::npos) return "<missing>";
  at += marker.size();
  size_t end = page.find(terminator, at);
  if (end == std::string::npos) return "<unterminated>";
  // For example, with the marker `【软件名称】` followed by `Trovix` and terminator `'a'`, the scan
  // starts just after the marker and stops at the first `'a'` found after it, returning
  // `"Trovix"`.
  return page.substr(at, end - at);
}

// Escapes every byte, letters included, with upper-case hex: `'k'` (0x6B) becomes `"%6B"` and byte
// 0xD6 becomes `"%D6"`.
std::string percent_encode_all(const std::string& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) out += {'%', hex[c >> 4], hex[c & 15]};
  return out;
}

// `curl_global_init` runs once, before the base suite's setup and before any test makes a
// transfer. `h_update` is the update download URL that the information page test compares against.
class SiteSimTest : public SimulatorSuite<> {
 protected:
  static void SetUpTestSuite() {
    curl_global_init(CURL_GLOBAL_ALL);
    SimulatorSuite::SetUpTestSuite();
  }
  static std::string h_update() { return http("/update/trovix_new.exe"); }
};

// The target holds escapes and a `'+'`; the echo must show them unchanged, proving the simulator
// reports the raw target and not a decoded one.
TEST_F(SiteSimTest, EchoListsMethodRawTargetHeadersAndBody) {
  Answer a = fetch({.url = http("/echo/a%20b/%E4%B8%AD?q=x+y&z=%2F"),
                    .post = std::string("k=v\0w", 5),
                    .headers = {"X-Trovix: one two", "Referer: http://example.invalid/"}});
  ASSERT_EQ(a.code, CURLE_OK);
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body.rfind("METHOD POST\nTARGET /echo/a%20b/%E4%B8%AD?q=x+y&z=%2F\n", 0), 0u)
      << a.body;
  EXPECT_NE(a.body.find("HEADER X-Trovix: one two\n"), std::string::npos);
  EXPECT_NE(a.body.find("HEADER Referer: http://example.invalid/\n"), std::string::npos);
  // `"BODY 5\n"` is 7 bytes, and the 5 posted bytes including the NUL make 12.
  EXPECT_EQ(a.body.substr(a.body.find("BODY ")), std::string("BODY 5\nk=v\0w", 12));

  Answer plain = get(http("/echo"));
  EXPECT_EQ(plain.body.rfind("METHOD GET\nTARGET /echo\n", 0), 0u) << plain.body;
}

TEST_F(SiteSimTest, HttpsVerifiesWithItsOwnCaOnly) {
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    std::string url = sim_->https_base();
    url.replace(url.find("127.0.0.1"), 9, host);
    Answer verified = fetch({.url = url + "/page/utf8", .ca_file = sim_->ca_file()});
    EXPECT_EQ(verified.code, CURLE_OK) << host << ": " << curl_easy_strerror(verified.code);
    EXPECT_NE(verified.body.find("中文页面"), std::string::npos);
  }
  // Not trusted by the system's own store: a client must be given the CA.
  Answer unverified = get(sim_->https_base() + "/page/utf8");
  // This transfer has no CA file, so verification against the default store must fail.
  EXPECT_NE(unverified.code, CURLE_OK);
}

TEST_F(SiteSimTest, PagesCarryTheirCharsetsAndExactBytes) {
  const std::string gbk_text = utf8_to_gbk("中文页面");
  Answer gbk = get(http("/page/gbk"));
  EXPECT_NE(gbk.body.find("<meta charset=gbk>"), std::string::npos);
  EXPECT_NE(gbk.body.find(gbk_text), std::string::npos);

  Answer utf8 = get(http("/page/utf8"));
  // The `late-meta` page puts its charset declaration past the first 1024 bytes, while the UTF-8
  // page declares it within them.
  EXPECT_LT(utf8.body.find("charset=utf-8"), 1024u);

  Answer late = get(http("/page/late-meta"));
  EXPECT_GT(late.body.find("charset=utf-8"), 1024u);
  EXPECT_NE(late.body.find("中文页面"), std::string::npos);

  EXPECT_EQ(get(http("/page/zero")).body, std::string("before\0after", 12));
  // The sizes include 0 and one large enough to span many reads.
  for (int size : {0, 5, 59, 60, 4096, 300000})
    EXPECT_EQ(get(http("/page/sized?bytes=" + std::to_string(size))).body.size(),
              static_cast<size_t>(size));

  EXPECT_NE(get(http("/page/charset?name=x-unknown-set")).body.find("<meta charset=x-unknown-set>"),
            std::string::npos);
  EXPECT_NE(get(http("/page/charset?name=gb2312")).body.find(gbk_text), std::string::npos);

  std::string invalid = get(http("/fault/invalid-gbk")).body;
  EXPECT_NE(invalid.find("charset=gbk"), std::string::npos);
  // The expected literal is split into two strings so that `abc` is not taken as more hex digits
  // of the `\xFF` escape before it. The comparison covers exactly the page's last 8 bytes.
  EXPECT_EQ(invalid.substr(invalid.size() - 8), std::string("\x81\x20\xFF\xFF"
                                                            "abc\xD6",
                                                            8));
}

TEST_F(SiteSimTest, StatusRedirectAndAuthRoutes) {
  struct Case {
    std::string path;
    std::string user;
    long status;
    std::string body;
  };
  // A redirect is not followed, so its own 302 status and body are what `fetch` returns. An empty
  // user means no credentials are sent at all.
  const Case cases[] = {
      {"/status/404", "", 404, "<h1>404</h1>"},
      {"/status/500", "", 500, "<h1>500</h1>"},
      {"/redirect?to=/page/zero", "", 302, "redirect body"},
      {"/auth/basic", "trovix:secret", 200, "auth ok"},
      {"/auth/basic", "trovix:wrong", 401, "<h1>401</h1>"},
      {"/auth/basic", "", 401, "<h1>401</h1>"},
  };
  for (const Case& c : cases) {
    Answer a = fetch({.url = http(c.path), .user = c.user});
    EXPECT_EQ(a.status, c.status) << c.path << " " << c.user;
    EXPECT_EQ(a.body, c.body) << c.path << " " << c.user;
  }

  Answer redirect = get(http("/redirect?to=/page/zero"));
  // The `Location` header must carry the absolute simulator URL and must come before the `Server`
  // line in the raw headers.
  size_t location = redirect.headers.find("Location: " + http("/page/zero") + "\r\n");
  ASSERT_NE(location, std::string::npos) << redirect.headers;
  EXPECT_LT(location, redirect.headers.find("Server: sitesim\r\n"));
  EXPECT_NE(get(http("/redirect/loop")).headers.find("Location: " + http("/redirect/loop")),
            std::string::npos);

  Answer denied = get(http("/auth/basic"));
  EXPECT_NE(denied.headers.find("WWW-Authenticate: Basic realm=\"sim\"\r\n"), std::string::npos);
}

TEST_F(SiteSimTest, CookieHeadersKeepTheirSpelling) {
  std::string set = get(http("/cookies/set")).headers;
  // The finds are case-sensitive, so the lower-case `set-cookie` line is told apart from
  // `Set-Cookie`. The leading CRLF requires each header to start its own line.
  EXPECT_NE(set.find("\r\nSet-Cookie: sid=abc; path=/\r\n"), std::string::npos) << set;
  EXPECT_NE(set.find("\r\nset-cookie: A=1\r\n"), std::string::npos) << set;
  EXPECT_NE(get(http("/cookies/delete")).headers.find("Set-Cookie: a=deleted; path=/\r\n"),
            std::string::npos);
}

TEST_F(SiteSimTest, FaultRoutes) {
  Answer cut = get(http("/fault/cut"));
  EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.body, std::string(1000, 'x'));

  Answer big = get(http("/fault/big"));
  EXPECT_EQ(big.code, CURLE_OK);
  EXPECT_EQ(big.body.size(), 10u * 1024 * 1024);
  EXPECT_EQ(big.body.rfind("<html>", 0), 0u);
  EXPECT_EQ(get(http("/fault/huge?mb=3")).body.size(), 3u * 1024 * 1024);

  Answer stall = get(http("/fault/stall?seconds=1"));
  EXPECT_EQ(stall.status, 200);

  // 2 000 bytes at 4 000 a second: five pieces a tenth of a second apart.
  const auto began = std::chrono::steady_clock::now();
  Answer steady = get(http("/fault/steady?rate=4000&bytes=2000"));
  // 400 ms is the four gaps between five pieces, with the first piece sent at once.
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(400));
  EXPECT_EQ(steady.code, CURLE_OK);
  EXPECT_EQ(steady.body.size(), 2000u);
  EXPECT_EQ(steady.body.rfind("<html>", 0), 0u);
}

TEST_F(SiteSimTest, RawResponderSendsWhatHttpLibrariesWillNot) {
  const std::string get_line = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Each exchange is compared byte for byte, since the raw port's replies are deliberately
  // malformed.
  EXPECT_EQ(raw_exchange(sim_->raw_port(), "GET /raw/no-headers" + get_line), "just a body\n");
  EXPECT_EQ(raw_exchange(sim_->raw_port(), "GET /raw/garbage" + get_line),
            "HTTP/1.1 200 OK\r\n\x01\x02garbage: \xff\r\nbroken\r\n\r\nbody");
  EXPECT_EQ(raw_exchange(sim_->raw_port(), "GET /raw/cookies" + get_line),
            "HTTP/1.1 200 OK\r\nset-cookie: A=1\r\nSET-COOKIE: b=2; path=/\r\n"
            "Content-Length: 2\r\n\r\nok");
  std::string echo = raw_exchange(
      sim_->raw_port(),
      "PUT /echo?x=1 HTTP/1.1\r\nZ-Last: 1\r\nA-First: 2\r\nContent-Length: 2\r\n\r\nhi");
  // The headers must come back in the order they were sent, `Z-Last` before `A-First`, so the echo
  // neither sorts nor drops them.
  EXPECT_NE(echo.find("METHOD PUT\nTARGET /echo?x=1\nHEADER Z-Last: 1\nHEADER A-First: 2\n"
                      "HEADER Content-Length: 2\nBODY 2\nhi"),
            std::string::npos)
      << echo;
}

TEST_F(SiteSimTest, ServicesFilePointsEverythingAtTheSimulator) {
  std::ifstream in(sim_->services_file());
  std::stringstream text;
  text << in.rdbuf();
  const std::string h = sim_->http_base();
  // Each expected line is searched with its `"\n"` appended, so the text must end a line; a longer
  // value on the same line would not match.
  for (const std::string& line : std::vector<std::string>{
           "[sites]", "engine1=" + h + "/e1/", "engine3=" + h + "/e3",
           "engine6=" + sim_->https_base() + "/e6", "[server]",
           "info_page=" + h + "/qnvt/qnvt.html", "counter=" + h + "/count1/count.asp",
           "form_service=" + h + "/form", "form_token=simtoken",
           "connectivity_check=" + h + "/connectivity", "[tls]", "ca_file=" + sim_->ca_file()})
    EXPECT_NE(text.str().find(line + "\n"), std::string::npos) << line;
}

TEST_F(SiteSimTest, InformationPageValuesEndAtTheirOwnTerminators) {
  Answer page = get(http("/qnvt/qnvt.html"));
  ASSERT_EQ(page.status, 200);
  const std::string& p = page.body;
  EXPECT_EQ(value_after(p, "【最新版本号】", 'b'), "1.1.5");
  EXPECT_EQ(value_after(p, "【更新地址】", 'q'), h_update());
  EXPECT_EQ(value_after(p, "【软件名称】", 'a'), "Trovix");
  EXPECT_EQ(value_after(p, "【弹窗链接】", 'e'), "<p>" + http("/thx") + "</p>");
  EXPECT_EQ(value_after(p, "【公告链接】", '@'), http("/notice"));
  EXPECT_EQ(value_after(p, "【滚动公告】", 'o'),
            utf8_to_gbk("欢迎使用资源搜索工具，本公告来自本地模拟服务器"));
  std::string history = value_after(p, "【更新内容】", 'c');
  EXPECT_NE(history.find(utf8_to_gbk("（新增网页表格导出）")), std::string::npos);

  // The `version` query overrides the version the page announces.
  EXPECT_EQ(value_after(get(http("/qnvt/qnvt.html?version=1.2.0")).body, "【最新版本号】", 'b'),
            "1.2.0");

  Answer update = get(value_after(p, "【更新地址】", 'q'));
  // The default download is 1,000,000 bytes and starts with the ELF magic; `magic=mz` switches to
  // the `"MZ"` start.
  EXPECT_EQ(update.body.size(), 1000000u);
  EXPECT_EQ(update.body.substr(0, 4),
            "\x7f"
            "ELF");
  EXPECT_EQ(get(h_update() + "?magic=mz").body.substr(0, 2), "MZ");
  EXPECT_EQ(get(h_update() + "?cut=1").code, CURLE_PARTIAL_FILE);
  // Without a length or chunks, a cut at half looks like a whole body.
  const Answer cut_unframed = get(h_update() + "?size=none&cut=1");
  EXPECT_EQ(cut_unframed.code, CURLE_OK);
  // 500,000 is half the full 1,000,000-byte download.
  EXPECT_EQ(cut_unframed.body.size(), 500000u);
  EXPECT_EQ(get(h_update() + "?auth=1").status, 401);
}

TEST_F(SiteSimTest, CounterAndConnectivity) {
  Answer counter = get(http("/count1/count.asp?id=1&sx=1&ys=43"));
  // The counter's labels appear as percent-encoded GBK, and `"&#10;"` is an HTML line-feed entity.
  EXPECT_NE(counter.body.find(percent_encode_all(utf8_to_gbk("今天访问："))), std::string::npos);
  EXPECT_NE(counter.body.find(percent_encode_all(utf8_to_gbk("累计访问："))), std::string::npos);
  EXPECT_NE(counter.body.find("&#10;"), std::string::npos);
  EXPECT_EQ(get(http("/connectivity")).status, 200);
}

TEST_F(SiteSimTest, FormServiceAcceptsOnlyValidDocumentsWithTheToken) {
  Answer form = get(http("/form/jh3VmH"));
  EXPECT_EQ(form.status, 200);
  EXPECT_NE(form.headers.find("Set-Cookie: formsid="), std::string::npos);

  const std::string submit = http("/form/handler/web/form_runtime/handleSubmit.php");
  // The whole JSON document is percent-encoded into the field `d`. The cookie goes in as a raw
  // header because `fetch` keeps no cookie jar.
  auto post = [&](const std::string& content, const std::string& token) {
    std::string doc = R"({"cvs":{"i":4168136,"t":"jh3VmH","s":524434083,"acc":")" + token +
                      R"(","r":"","c":{"cp":{"1172499":")" + content + R"(","200022177":"qq"}}}})";
    return fetch({.url = submit,
                  .post = "d=" + percent_encode_all(doc),
                  .headers = {"Cookie: formsid=sim1"}})
        .body;
  };
  EXPECT_NE(post("你好", "simtoken").find(R"({"r":0})"), std::string::npos);
  std::string last = get(http("/form/last")).body;
  EXPECT_NE(last.find("COOKIE formsid=sim1\n"), std::string::npos) << last;
  EXPECT_NE(last.find(R"("1172499":"你好")"), std::string::npos) << last;

  // An unescaped quote in the content breaks the JSON document, so it must be refused, just as a
  // wrong token is.
  EXPECT_EQ(post(R"(say "hi")", "simtoken").find(R"({"r":0})"), std::string::npos);
  EXPECT_EQ(post("x", "othertoken").find(R"({"r":0})"), std::string::npos);
}

TEST_F(SiteSimTest, CatalogueFollowsTheTrailingDigitsRule) {
  struct Case {
    std::string keyword;
    int count;
  };
  // The count follows the keyword's trailing digits: `"a007"` gives 7 and `"k0"` gives 0. In the
  // percent-encoded keyword the last escape is `%87`, so the trailing `7` counts. `"movie"` has no
  // digits and gives 25.
  for (const Case& c : {Case{"t45", 45}, Case{"%E4%B8%AD%E6%96%877", 7}, Case{"k0", 0},
                        Case{"x5000", 5000}, Case{"movie", 25}, Case{"a007", 7}}) {
    // Only the first line, `"count N"`, is compared.
    std::string text = get(http("/catalogue?limit=1&keyword=" + c.keyword)).body;
    EXPECT_EQ(text.substr(0, text.find('\n')), "count " + std::to_string(c.count)) << c.keyword;
  }

  std::string first = get(http("/catalogue?keyword=abc30")).body;
  // The same keyword must yield byte-identical listings.
  EXPECT_EQ(first, get(http("/catalogue?keyword=abc30")).body) << "hits must be reproducible";
  std::istringstream lines(first);
  std::string line;
  std::getline(lines, line);
  std::set<std::string> titles, hashes;
  bool chinese = false, ascii_only = false;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    // Each row has nine tab-separated cells: cell 1 is the title, cell 7 a 40-character lower-case
    // hex hash, and cell 8 the magnet link built from that hash.
    ASSERT_EQ(f.size(), 9u) << line;
    EXPECT_NE(f[1].find("abc30"), std::string::npos);
    EXPECT_EQ(f[7].size(), 40u);
    EXPECT_EQ(f[7].find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(f[8], "magnet:?xt=urn:btih:" + f[7]);
    titles.insert(f[1]);
    hashes.insert(f[7]);
    bool has_high = std::any_of(f[1].begin(), f[1].end(), [](char ch) { return ch & 0x80; });
    chinese |= has_high;
    ascii_only |= !has_high;
  }
  // `abc30` must give 30 distinct hashes, more than five distinct titles, and a mix of titles with
  // and without high bytes.
  EXPECT_EQ(hashes.size(), 30u);
  EXPECT_GT(titles.size(), 5u);
  EXPECT_TRUE(chinese && ascii_only);
}

// The simulator is destroyed at the end of the inner block while a 600-second stall is in
// progress; the 200 ms sleep lets that request reach it first. The test then requires that the
// stalled thread's transfer ends so `join` returns. It also requires that `kill(pid, 0)` reports
// `ESRCH`, meaning the process is gone, and that the CA file was removed.
TEST(SiteSimProcess, StopsEvenWithAStalledRequestAndLeavesNothingBehind) {
  pid_t pid;
  std::string state_file;
  std::thread stalled;
  {
    SiteSimulator sim;
    pid = sim.pid();
    state_file = sim.ca_file();
    stalled = std::thread([url = sim.http_base() + "/fault/stall?seconds=600"] { get(url); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  stalled.join();
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(std::filesystem::exists(state_file));
}

}  // namespace
