// The service addresses: the fixed paths of the defaults, and the INI file
// that overrides them, good and broken.
#include "sites/service_addresses.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sites/sites_fixture.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;
using testing::first_site;
using testing::six_site_defaults;

// A unique scratch folder per test, removed with everything in it when the object goes out of
// scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "trovix-services-XXXXXX").string();
    // mkdtemp replaces the six X's in the buffer itself and returns it, which is why the pattern
    // is a mutable copy.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Binary mode writes "\r\n" and a byte-order mark exactly as given; the full path is returned so
  // it can go straight to load_service_addresses.
  std::string write(const std::string& name, const std::string& text) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(ServiceAddresses, DefaultsKeepTheFixedPathsOnReservedHosts) {
  // Built for no sites, so the checks cover only the fixed fields: each default host ends in the
  // reserved ".invalid" name with the fixed path kept after it.
  const ServiceAddresses a = default_service_addresses({});
  EXPECT_TRUE(a.info_page.ends_with(".invalid/qnvt/qnvt.html"));
  EXPECT_TRUE(a.counter.ends_with("/count1/count.asp"));
  EXPECT_TRUE(a.thunder_installer.ends_with("/thunder7/Thunder_dl_7.9.44.5056.exe"));
  EXPECT_TRUE(a.xuanfeng_installer.ends_with("/invc/cyclone/QQDownload_Setup_48_773_400.exe"));

  const auto idkey = a.group_join.find("/wpa/qunwpa?idkey=");
  ASSERT_NE(idkey, std::string::npos);
  // 18 is the length of "/wpa/qunwpa?idkey=", so the key is everything after it, and it must be
  // exactly 64 hex digits.
  const std::string key = a.group_join.substr(idkey + 18);
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos);

  const auto share = a.share_page.find("/cgi-bin/qzshare/cgi_qzshare_onekey?url=");
  ASSERT_NE(share, std::string::npos);
  const auto title = a.share_page.find("&title="), pics = a.share_page.find("&pics="),
             summary = a.share_page.find("&summary=");
  // The parameters must follow the share path in this order. The explicit npos check on summary is
  // needed because npos is the largest value: with only summary missing, pics < summary would
  // still hold.
  EXPECT_TRUE(share < title && title < pics && pics < summary && summary != std::string::npos);
  // A raw space or either of those high bytes would mean some part of the address was left
  // unencoded.
  EXPECT_EQ(a.share_page.find_first_of(" \x80\xE4"), std::string::npos);  // all percent-encoded

  EXPECT_EQ(a.form_token.size(), 32u);
  // The payment and account codes are not ours to name: no picture shows a code until set.
  EXPECT_TRUE(a.alipay_donation_code.empty() && a.wechat_donation_code.empty() &&
              a.wechat_account_code.empty());
  EXPECT_TRUE(a.ca_file.empty());
  // The default folder is HOME plus "/Trovix"; the test needs HOME set, since a null getenv cannot
  // build a std::string.
  EXPECT_EQ(a.default_folder, std::string(std::getenv("HOME")) + "/Trovix");
}

TEST(ServiceAddresses, FileOverridesWhatItSetsAndNothingElse) {
  TempDir dir;
  // The text exercises a byte-order mark, CRLF and LF line ends, blank and comment lines, blanks
  // around keys and values, blanks inside "[ server ]", an empty value, "~" in two paths and a
  // last line without its end.
  const std::string file = dir.write("services.ini",
                                     "\xEF\xBB\xBF# written by hand\r\n"
                                     "\r\n"
                                     "[sites]\r\n"
                                     "  engine1 =  http://127.0.0.1:9/e1/  \r\n"
                                     "engine6=https://127.0.0.1:10/e6\r\n"
                                     "; the server\n"
                                     "[ server ]\n"
                                     "info_page=http://127.0.0.1:9/qnvt/qnvt.html\n"
                                     "form_token=\n"
                                     "wechat_donation_code = https://pay.example/w?id=1\n"
                                     "[tls]\n"
                                     "ca_file=~/ca.pem\n"
                                     "[paths]\n"
                                     "default_folder = ~/Downloads/Trovix");
  // A copy of the untouched defaults, kept to show that keys the file does not set stay as they
  // were.
  const ServiceAddresses defaults = six_site_defaults();
  ServiceAddresses a = defaults;
  // An empty problem list means every line of the file was accepted.
  EXPECT_TRUE(load_service_addresses(file, a).empty());
  const std::string home = std::getenv("HOME");
  EXPECT_EQ(first_site(a, "engine1"), "http://127.0.0.1:9/e1/");
  EXPECT_EQ(first_site(a, "engine6"), "https://127.0.0.1:10/e6");
  EXPECT_EQ(a.site_addresses("engine2"), defaults.site_addresses("engine2"));
  EXPECT_EQ(a.info_page, "http://127.0.0.1:9/qnvt/qnvt.html");
  EXPECT_EQ(a.form_token, "");  // an empty value is a value
  EXPECT_EQ(a.wechat_donation_code, "https://pay.example/w?id=1");
  EXPECT_EQ(a.counter, defaults.counter);
  // A leading "~" is replaced by HOME, both in the [tls] path and in the [paths] folder.
  EXPECT_EQ(a.ca_file, home + "/ca.pem");
  EXPECT_EQ(a.default_folder, home + "/Downloads/Trovix");
}

TEST(ServiceAddresses, ProblemsNameFileAndLineAndTheGoodKeysStillApply) {
  TempDir dir;
  const std::string file = dir.write("broken.ini",
                                     "website=http://early/\n"  // 1: before any section
                                     "[sites]\n"                // 2
                                     "engine1=http://one/\n"    // 3
                                     "engine7=http://seven/\n"  // 4: unknown key
                                     "just some words\n"        // 5: no "="
                                     "[weather]\n"              // 6: unknown section
                                     "rain=yes\n"               // 7: skipped silently
                                     "[server\n"                // 8: no "]"
                                     "counter=http://lost/\n"   // 9: outside a section
                                     "[server]\n"               // 10
                                     "website=http://site/\n"   // 11
                                     "info_page http://x/\n");  // 12: no "="
  const ServiceAddresses defaults = six_site_defaults();
  ServiceAddresses a = defaults;
  // Problems come back in line order, each carrying the file and its line number.
  const auto problems = load_service_addresses(file, a);

  std::vector<int> lines;
  for (const ConfigProblem& p : problems) {
    EXPECT_EQ(p.file, file);
    EXPECT_FALSE(p.message.empty());
    // describe joins file, line and message as "file:line: message".
    EXPECT_EQ(describe(p), file + ":" + std::to_string(p.line) + ": " + p.message);
    lines.push_back(p.line);
  }
  EXPECT_EQ(lines, (std::vector<int>{1, 4, 5, 6, 8, 9, 12}));
  EXPECT_NE(problems[1].message.find("engine7"), std::string::npos);
  EXPECT_NE(problems[3].message.find("weather"), std::string::npos);

  EXPECT_EQ(first_site(a, "engine1"), "http://one/");
  EXPECT_TRUE(a.site_addresses("engine7").empty());  // an unknown key adds no site
  EXPECT_EQ(a.website, "http://site/");
  EXPECT_EQ(a.counter, defaults.counter);
  EXPECT_EQ(a.info_page, defaults.info_page);
}

TEST(ServiceAddresses, CommentsAfterABlankEndTheValueAndSignsInsideAValueStay) {
  // The lines as the README shows them, and values that hold the signs.
  const std::string text =
      "[sites]   ; the search sites\n"
      "engine1 = http://127.0.0.1:8080/e1/    ; engines 1, 2 and 4 end with \"/\"\n"
      "engine3 = http://127.0.0.1:8080/e3\t# engines 3, 5 and 6 do not\n"
      "engine4 = http://127.0.0.1:8080/e4/#top\n"
      "engine5 = http://127.0.0.1:8080/e5?a=1;b=2\n"
      "[server]\n"
      "form_token = ;\n"
      "info_page = # nothing\n"
      "[network]\n"
      "timeout_seconds = 2 ; short, for tests\n";
  TempDir dir;
  ServiceAddresses a = six_site_defaults();
  EXPECT_TRUE(load_service_addresses(dir.write("services.ini", text), a).empty());
  // A ";" after a blank ends the value, and the blanks before it are trimmed as well.
  EXPECT_EQ(first_site(a, "engine1"), "http://127.0.0.1:8080/e1/");
  // A tab counts as the blank before "#".
  EXPECT_EQ(first_site(a, "engine3"), "http://127.0.0.1:8080/e3");
  // A "#" with no blank before it is part of the value.
  EXPECT_EQ(first_site(a, "engine4"), "http://127.0.0.1:8080/e4/#top");
  // Likewise ";" inside a value stays: only a comment sign after a blank ends it.
  EXPECT_EQ(first_site(a, "engine5"), "http://127.0.0.1:8080/e5?a=1;b=2");
  EXPECT_EQ(a.form_token, "");  // a value that is only a comment is empty
  // An empty value still overrides, so the default info page is gone.
  EXPECT_EQ(a.info_page, "");
  // A number takes the same trailing-comment rule as an address.
  EXPECT_EQ(a.timeout_seconds, 2);
}

TEST(ServiceAddresses, TimeoutIsThirtySecondsUnlessAWholeNumberFromOneIsGiven) {
  EXPECT_EQ(six_site_defaults().timeout_seconds, 30);
  // "999999" and "86401" lie above the accepted maximum of 86400; an empty value, allowed for text
  // keys, is refused for a number.
  for (const char* bad : {"0", "-5", "2.5", "ten", "", "999999", "86401"}) {
    SCOPED_TRACE(bad);
    ServiceAddresses a = six_site_defaults();
    // parse_service_addresses takes the text itself plus a file name used only in the problems it
    // reports.
    const auto problems =
        parse_service_addresses(std::string("[network]\ntimeout_seconds=") + bad, "t.ini", a);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 2);
    // A refused value leaves the default of 30 in place.
    EXPECT_EQ(a.timeout_seconds, 30);
  }
  ServiceAddresses a = six_site_defaults();
  EXPECT_TRUE(parse_service_addresses("[network]\ntimeout_seconds=86400", "t.ini", a).empty());
  EXPECT_EQ(a.timeout_seconds, 86400);
}

// parallel_requests takes a whole number from 1 to 16; anything else is a
// problem on its line and the value stays as it was.
TEST(ServiceAddresses, ParallelRequestsIsAWholeNumberFromOneToSixteen) {
  TempDir dir;
  EXPECT_EQ(six_site_defaults().parallel_requests, 4);
  const struct {
    const char* value;
    int expected;  // 0: refused
  } cases[] = {{"1", 1},  {"16", 16}, {" 8 ", 8}, {"0", 0},   {"17", 0},         {"-2", 0},
               {"4x", 0}, {"", 0},    {"3.5", 0}, {"007", 0}, {"99999999999", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ServiceAddresses a = six_site_defaults();
    // Set to 2, not the default 4, so a refused value is seen to leave the field as it was, not to
    // reset it.
    a.parallel_requests = 2;
    const auto problems = load_service_addresses(
        dir.write("p.ini", std::string("[search]\nparallel_requests=") + c.value + "\n"), a);
    EXPECT_EQ(a.parallel_requests, c.expected == 0 ? 2 : c.expected);
    ASSERT_EQ(problems.size(), c.expected == 0 ? 1u : 0u);
    if (!problems.empty()) {
      EXPECT_EQ(problems[0].line, 2);
    }
  }
}

// The [sites] keys are those of the sites the defaults were made for, and
// the file may set those alone.
TEST(ServiceAddresses, SiteKeysAreTheOnesGiven) {
  TempDir dir;
  const SiteDefault mine{"mine", "http://mine.invalid"};
  // Services built from one site know only that site's key.
  ServiceAddresses own = default_service_addresses({mine});
  EXPECT_EQ(own.sites.size(), 1u);
  EXPECT_EQ(own.site_addresses("mine"), std::vector<std::string>{"http://mine.invalid"});
  // addresses_of gives the site's addresses from the services, or its built-in address when they
  // lack its key, as the next check shows.
  EXPECT_EQ(addresses_of(own, mine), std::vector<std::string>{"http://mine.invalid"});
  // Services that do not know the key leave the site its built-in address.
  EXPECT_EQ(addresses_of(six_site_defaults(), mine),
            std::vector<std::string>{"http://mine.invalid"});
  const auto problems = load_service_addresses(
      dir.write("own.ini", "[sites]\nmine = http://a/ http://b/\nengine1 = http://c/\n"), own);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 3);
  EXPECT_NE(problems[0].message.find("engine1"), std::string::npos);
  EXPECT_EQ(addresses_of(own, mine), (std::vector<std::string>{"http://a/", "http://b/"}));
  EXPECT_TRUE(own.site_addresses("engine1").empty());
}

TEST(ServiceAddresses, UnreadableFileIsOneProblemAndChangesNothing) {
  TempDir dir;
  // A missing file and a folder read as a file both count as unreadable.
  for (const std::string& path : {dir.path() + "/absent.ini", dir.path()}) {
    SCOPED_TRACE(path);
    ServiceAddresses a = six_site_defaults();
    const auto problems = load_service_addresses(path, a);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 0);
    EXPECT_EQ(describe(problems[0]), path + ": " + problems[0].message);
    EXPECT_EQ(a.info_page, six_site_defaults().info_page);
  }
}

TEST(ServiceAddresses, UserFileFollowsTheConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // A copy of the value, as the pointer getenv returned may not survive the setenv calls below.
  const std::string restore = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(user_services_path(), "/cfg/trovix/services.ini");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(user_services_path(),
            std::string(std::getenv("HOME")) + "/.config/trovix/services.ini");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(user_services_path(),
            std::string(std::getenv("HOME")) + "/.config/trovix/services.ini");
  // When the variable was unset at the start, the unsetenv above already restored it.
  if (saved) setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
}

}  // namespace
}  // namespace trovix
