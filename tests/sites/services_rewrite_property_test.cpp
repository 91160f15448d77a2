// The sites page's rewrite against the loader: whatever file the user keeps
// (broken headers, repeated sections, comments, CRLF, a byte-order mark, keys
// outside sections, unknown sections), loading the rewritten file gives the
// lists the page asked for, and every line the edit did not touch stays byte
// for byte. A save the loader would read otherwise is refused, never "saved".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sites/service_addresses.h"
#include "sites/services_edit.h"
#include "sites/site_list.h"
#include "sites/sites_fixture.h"

namespace trovix {
namespace {

using testing::six_site_defaults;

// The file's lines, each with its end ("" for a last line without one).
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(begin, next - begin));
    begin = next;
  }
  return lines;
}

// True when every line of `before` the changes do not name (as the loader
// reads it) is in `after`, in order and byte for byte; a last line without
// an end may have gained one.
bool untouched_lines_kept(std::string_view before, std::string_view after,
                          const std::vector<KeyChange>& changes) {
  const std::vector<std::string> old_lines = lines_of(before);
  const std::vector<std::string> new_lines = lines_of(after);
  ServicesReader reader;
  std::size_t at = 0;
  for (const std::string& line : old_lines) {
    const ServicesLine read = reader.read(std::string_view(line).substr(0, line.find('\n')));
    bool touched = false;
    if (read.kind == ServicesLineKind::key && !reader.section().empty())
      for (const KeyChange& change : changes)
        touched |= change.section == reader.section() && change.key == read.name;
    if (touched) continue;
    while (at < new_lines.size() && new_lines[at] != line &&
           !(!line.ends_with('\n') && new_lines[at].starts_with(line) &&
             (new_lines[at] == line + "\n" || new_lines[at] == line + "\r\n")))
      ++at;
    if (at == new_lines.size()) return false;
    ++at;
  }
  return true;
}

// What the loader makes of the file: the addresses of each site.
std::map<std::string, std::vector<std::string>> loaded_sites(std::string_view text) {
  ServiceAddresses loaded = six_site_defaults();
  parse_service_addresses(text, "services.ini", loaded);
  return {loaded.sites.begin(), loaded.sites.end()};
}

// The lines generated files are made of.
const std::vector<std::string> kFragments = {
    "[sites]",
    "[ sites ]",
    "[sites] ; the engines",
    "[sites",
    "[sites] x",
    "[server",
    "[server] x",
    "[server]",
    "[unknown]",
    "[]",
    "[",
    "# a comment",
    "; engine1 = http://commented/",
    "",
    "   ",
    "engine1 = http://old1/",
    "engine1=http://old1b/ http://old1c/",
    "engine2 = http://old2/ ; mirror later",
    "engine2 =",
    "engine3 = http://old3/#frag",
    "  engine3   =   http://old3b/  # spaced",
    "engine4 = http://old4/",
    "info_page = http://info/",
    "a line without equals",
    "= no key",
};

struct Generated {
  std::string text;
  std::vector<KeyChange> changes;
};

Generated generate(std::mt19937& random) {
  auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  Generated out;
  const std::string end = pick(3) == 0 ? "\r\n" : "\n";
  if (pick(5) == 0) out.text += "\xEF\xBB\xBF";
  const std::size_t count = pick(14);
  for (std::size_t i = 0; i < count; ++i) {
    out.text += kFragments[pick(kFragments.size())];
    if (i + 1 < count || pick(4) != 0) out.text += end;
  }
  for (const char* key : {"engine1", "engine2", "engine3", "engine5"}) {
    switch (pick(3)) {
      case 0:
        break;  // left as it is
      case 1:
        out.changes.push_back(
            {"sites", key,
             "http://new-" + std::string(key) + "/ http://mirror-" + std::string(key) + "/"});
        break;
      default:
        out.changes.push_back({"sites", key, std::nullopt});
    }
  }
  return out;
}

TEST(ServicesRewriteProperty, LoadingTheRewriteGivesTheListsAskedForAndKeepsTheRest) {
  std::mt19937 random(20261213);
  const ServiceAddresses defaults = six_site_defaults();
  for (int round = 0; round < 3000; ++round) {
    const Generated g = generate(random);
    const std::string after = rewrite_services_text(g.text, g.changes);
    SCOPED_TRACE("file:\n" + g.text + "\nrewritten:\n" + after);
    EXPECT_EQ(services_rewrite_refusal(after, g.changes), std::nullopt);

    std::map<std::string, std::vector<std::string>> expected = loaded_sites(g.text);
    for (const KeyChange& change : g.changes)
      expected[change.key] = change.value ? parse_site_list(*change.value).addresses
                                          : defaults.site_addresses(change.key);
    ASSERT_EQ(loaded_sites(after), expected);
    ASSERT_TRUE(untouched_lines_kept(g.text, after, g.changes));
  }
}

// The fault as users met it: a key added below a broken header was read by
// the loader as outside any section, so the old address came back.
TEST(ServicesRewriteProperty, NothingIsWrittenBelowABrokenHeader) {
  for (const char* broken : {"[server", "[server] x"}) {
    const std::string text =
        "[sites]\nengine1 = http://old/\n" + std::string(broken) + "\ninfo_page = http://info/\n";
    const std::string after = rewrite_services_text(text, {{"sites", "engine2", "http://new/"}});
    EXPECT_EQ(after, "[sites]\nengine1 = http://old/\nengine2 = http://new/\n" +
                         std::string(broken) + "\ninfo_page = http://info/\n")
        << broken;
    // A key of [sites] written after the broken header is no key of [sites].
    const std::string below = text + "engine2 = http://stale/\n";
    const std::string edited = rewrite_services_text(below, {{"sites", "engine2", "http://new/"}});
    EXPECT_EQ(loaded_sites(edited)["engine2"], std::vector<std::string>{"http://new/"}) << broken;
    EXPECT_TRUE(edited.find("engine2 = http://stale/\n") != std::string::npos) << broken;
  }
}

TEST(ServicesRewriteProperty, ASaveTheLoaderWouldReadOtherwiseIsRefused) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("trovix-refuse-" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/services.ini";
  const std::string text = "[sites]\nengine1 = http://old/\n";
  std::ofstream(path, std::ios::binary) << text;
  // A comment sign after a blank would cut the value when it is loaded.
  const SaveResult result =
      save_services_file(read_services_snapshot(path), {{"sites", "engine1", "http://a/ #b"}});
  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.error.find("没有保存"), std::string::npos) << result.error;
  std::ifstream file(path, std::ios::binary);
  std::stringstream now;
  now << file.rdbuf();
  EXPECT_EQ(now.str(), text);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace trovix
