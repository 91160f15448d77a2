// The engines' side of the sites: the sites a list of engines names and their
// built-in addresses, an engine's addresses in the services, and the sites
// page's lists and hints for a list of engines.
#include "search/engine_sites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/engine_list.h"
#include "search/engines/engines.h"
#include "sites/service_addresses.h"
#include "web/codec.h"

namespace trovix {
namespace {

// An engine of the test's own, keyed "mine".
EngineRow mine_row() {
  EngineRow mine = kEngine3Row;
  mine.caption = "我的引擎";
  mine.services_key = "mine";
  mine.default_site = "http://mine.invalid/";
  return mine;
}

TEST(EngineSites, ProgramDefaultsLieOnReservedHostsAsEachEngineJoinsPaths) {
  const ServiceAddresses a = default_service_addresses();
  // Each engine appends its paths to the site address as it stands.
  const struct {
    const char* key;
    bool slash;
  } sites[] = {{"engine1", true}, {"engine2", true},  {"engine3", false},
               {"engine4", true}, {"engine5", false}, {"engine6", false}};
  EXPECT_EQ(a.sites.size(), std::size(sites));
  for (const auto& site : sites) {
    SCOPED_TRACE(site.key);
    const std::vector<std::string> addresses = a.site_addresses(site.key);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_NE(addresses.front().find(".invalid"), std::string::npos);
    EXPECT_EQ(addresses.front().ends_with('/'), site.slash);
  }
  EXPECT_TRUE(a.site_addresses("engine6").front().starts_with("https://"));
  EXPECT_TRUE(a.site_addresses("engine7").empty());
}

// The [sites] keys are those of the engines the defaults were made for: the
// program's, or a list of the test's own, whose keys alone the file may set.
TEST(EngineSites, SiteKeysComeFromTheEngines) {
  std::string text = "[sites]\n";
  for (const EngineRow* engine : program_engines().offered())
    text += std::string(engine->services_key) + "=http://" + std::string(engine->services_key) +
            ".test/\n";
  ServiceAddresses a = default_service_addresses();
  EXPECT_TRUE(parse_service_addresses(text, "s.ini", a).empty());
  for (const EngineRow* engine : program_engines().offered())
    EXPECT_EQ(engine_sites(a, *engine),
              std::vector<std::string>{"http://" + std::string(engine->services_key) + ".test/"});
  // The test engine names no site.
  EXPECT_EQ(a.sites.size(), program_engines().offered().size());
  const std::vector<SiteDefault> program = site_defaults(program_engines());
  ASSERT_EQ(program.size(), program_engines().offered().size());
  EXPECT_EQ(program.front().key, "engine1");
  EXPECT_EQ(program.front().address, kEngine1Row.default_site);

  const EngineRow mine = mine_row();
  const EngineList engines({&mine});
  const std::vector<SiteDefault> own_sites = site_defaults(engines);
  ASSERT_EQ(own_sites.size(), 1u);
  EXPECT_EQ(own_sites[0].key, "mine");
  EXPECT_EQ(own_sites[0].address, "http://mine.invalid/");
  ServiceAddresses own = default_service_addresses(engines);
  EXPECT_EQ(own.sites.size(), 1u);
  EXPECT_EQ(engine_sites(own, mine), std::vector<std::string>{"http://mine.invalid/"});
  EXPECT_TRUE(engine_unconfigured(own, mine));
  // Services that do not know the key leave the engine its built-in site.
  EXPECT_EQ(engine_sites(default_service_addresses(), mine),
            std::vector<std::string>{"http://mine.invalid/"});
  const auto problems = parse_service_addresses(
      "[sites]\nmine = http://a/ http://b/\nengine1 = http://c/\n", "own.ini", own);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 3);
  EXPECT_EQ(engine_sites(own, mine), (std::vector<std::string>{"http://a/", "http://b/"}));
  EXPECT_FALSE(engine_unconfigured(own, mine));
}

TEST(EngineSites, OnlyBuiltInPlaceholdersMeanUnconfigured) {
  ServiceAddresses a = default_service_addresses();
  for (const EngineRow* engine : program_engines().offered())
    EXPECT_TRUE(engine_unconfigured(a, *engine)) << engine->services_key;
  // The placeholder with a real mirror behind it, or a real address alone.
  a.sites["engine1"].push_back("http://real.example/");
  EXPECT_FALSE(engine_unconfigured(a, kEngine1Row));
  a.sites["engine2"] = {"http://real.example/"};
  EXPECT_FALSE(engine_unconfigured(a, kEngine2Row));
  // A list that names only the placeholder is no site.
  a.sites["engine3"] = {std::string(kEngine3Row.default_site)};
  EXPECT_TRUE(engine_unconfigured(a, kEngine3Row));
}

// The sites page lists each offered engine with a site by its caption, and
// the log's hints name the engine and go once one engine has a site.
TEST(EngineSites, DraftListsAndHintsFollowTheEnginesGiven) {
  const EngineRow mine = mine_row();
  const EngineList engines({&mine, &kTestEngineRow});
  const std::vector<DraftSite> sites = draft_sites(engines);
  ASSERT_EQ(sites.size(), 1u);  // the test engine has no site
  EXPECT_EQ(sites[0].key, "mine");
  EXPECT_EQ(sites[0].caption, "我的引擎");
  EXPECT_EQ(sites[0].default_site, "http://mine.invalid/");
  EXPECT_EQ(draft_sites(program_engines()).size(), program_engines().offered().size());

  EXPECT_EQ(unconfigured_site_line(mine),
            gbk("<<<我的引擎的站点还没有设置，请到“站点设置”页添加它的站点地址！\r\n"));
  ServiceAddresses addresses = default_service_addresses(engines);
  EXPECT_FALSE(no_sites_line(engines, addresses).empty());
  addresses.sites["mine"].push_back("http://a.example/m/");
  EXPECT_TRUE(no_sites_line(engines, addresses).empty());
}

}  // namespace
}  // namespace trovix
