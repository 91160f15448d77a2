// Mirror lists in the services file: several addresses per engine key, bad
// entries reported with file and line, duplicates dropped.
#include "sites/site_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sites/service_addresses.h"
#include "sites/sites_fixture.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;

// mkstemp makes and opens a file with a unique name, filling in the XXXXXX in place. The
// descriptor is closed at once and the text is written through ofstream in binary, so "\n" ends
// stay as given. The caller removes the file.
std::string write_file(const std::string& text) {
  std::string pattern = (fs::temp_directory_path() / "trovix-sites-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  close(fd);
  std::ofstream(pattern, std::ios::binary) << text;
  return pattern;
}

// The cases accept http and https in either letter case with a non-empty host. They reject other
// schemes, a missing scheme or host, an empty port-only host, control bytes and spaces.
TEST(SiteList, TellsAddressesFromOtherText) {
  struct Case {
    const char* text;
    bool address;
  } cases[] = {
      {"http://a.example", true},
      {"HTTPS://a.example/e1/", true},
      {"http://127.0.0.1:8080/", true},
      {"http://user@host/", true},
      {"ftp://a.example/", false},
      {"a.example", false},
      {"http://", false},
      {"http:///path", false},
      {"http://:80/", false},
      {"http://a\x01.example", false},
      {"", false},
      {"http://a b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_site_address(c.text), c.address) << c.text;
}

// Spaces and tabs separate entries. The first copy of an address keeps its place, and later copies
// vanish without being reported. Non-addresses are listed in the order they were met.
TEST(SiteList, KeepsOrderDropsRepeatsAndNamesTheRest) {
  const SiteList list =
      parse_site_list(" http://a/ \thttp://b/ not-a-url http://a/  http://c/ ftp://d/ http://b/");
  EXPECT_EQ(list.addresses, (std::vector<std::string>{"http://a/", "http://b/", "http://c/"}));
  EXPECT_EQ(list.rejected, (std::vector<std::string>{"not-a-url", "ftp://d/"}));
}

TEST(SiteList, ServicesFileKeysHoldMirrorLists) {
  std::string hundred;
  // This builds one hundred space-separated addresses to show a long list is kept whole.
  for (int i = 0; i < 100; ++i) hundred += " http://127.0.0.1:1/m" + std::to_string(i);
  const std::string file = write_file(
      "[sites]\n"
      "engine1 = http://one/\n"                                  // 2: a single address
      "engine5 = http://a.example  nonsense http://b.example\n"  // 3: one bad entry
      "engine2 = http://x/ http://x/ http://y/\n"                // 4: a repeat
      "engine3 = words only\n"                                   // 5: nothing usable
      "engine4 =\n"                                              // 6: nothing at all
      "engine6 =" +
      hundred + "\n");
  const ServiceAddresses defaults = testing::six_site_defaults();
  // Loading into a copy of the defaults lets the keys the file leaves alone be compared against
  // them.
  ServiceAddresses a = defaults;
  const auto problems = load_service_addresses(file, a);
  fs::remove(file);

  std::vector<int> lines;
  for (const ConfigProblem& p : problems) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<int>{3, 5, 5, 6}));
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_NE(problems[0].message.find("\"nonsense\" in engine5"), std::string::npos);

  EXPECT_EQ(a.site_addresses("engine1"), std::vector<std::string>{"http://one/"});
  EXPECT_EQ(a.site_addresses("engine5"),
            (std::vector<std::string>{"http://a.example", "http://b.example"}));
  EXPECT_EQ(a.site_addresses("engine2"), (std::vector<std::string>{"http://x/", "http://y/"}));
  // A key without any address keeps the value it had.
  EXPECT_EQ(a.site_addresses("engine3"), defaults.site_addresses("engine3"));
  EXPECT_EQ(a.site_addresses("engine4"), defaults.site_addresses("engine4"));
  // All one hundred addresses are kept, in the order written.
  EXPECT_EQ(a.site_addresses("engine6").size(), 100u);
  EXPECT_EQ(a.site_addresses("engine6").front(), "http://127.0.0.1:1/m0");
  EXPECT_EQ(a.site_addresses("engine6").back(), "http://127.0.0.1:1/m99");
}

}  // namespace
}  // namespace trovix
