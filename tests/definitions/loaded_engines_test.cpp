/*
 * Checks that engine definitions read from folders are offered after the built-in engines, whose
 * numbers stay as they are. The folders are taken in the order given, and each folder's files in
 * name order. Only the `.toml` files whose names do not start with a dot become definitions. A
 * definition with a problem is kept in `definitions()` with its problem texts but stays out of
 * `engines()`. Problems include a name defined twice, a name or caption a built-in engine already
 * has, or a file missing fields. Further tests cover a definition's mirrors as its default sites,
 * overridden by the services file, and one problem line per unreadable folder.
 */
#include "definitions/loaded_engines.h"

#include <gtest/gtest.h>

#include "definitions/definition_fixture.h"
#include "definitions/engine_folders.h"
#include "search/engine_sites.h"
#include "web/codec.h"

namespace trovix {
namespace {

using testing::torrent_definition;

// Collects each problem's full text, so the file path and line number are compared along with the
// message.
std::vector<std::string> problem_texts(const DefinitionFile& defined) {
  std::vector<std::string> texts;
  for (const DefinitionProblem& problem : defined.loaded.problems) texts.push_back(problem.text());
  return texts;
}

class LoadedEnginesTest : public testing::DefinitionFolderTest {};

TEST_F(LoadedEnginesTest, OffersSoundDefinitionsAfterTheBuiltInEngines) {
  write("user/b.toml", torrent_definition("beta", "甲站"));
  write("user/a.toml", torrent_definition("alpha", "乙站"));
  write("user/notes.txt", "not a definition");
  write("user/.a.toml", "an editor's backup");
  write("extra/c.toml", torrent_definition("gamma", "丙站"));
  // The second member of each pair marks a folder that may be missing; the unreadable-folder test
  // below relies on it.
  const LoadedEngines loaded(program_engines(), {{path("user"), true}, {path("extra"), false}});
  const EngineList& engines = loaded.engines();

  // The built-in numbers and radio buttons stay as they are.
  EXPECT_EQ(engines.offered(), program_engines().offered());
  EXPECT_EQ(engines.by_number(0), program_engines().by_number(0));
  ASSERT_EQ(engines.defined().size(), 3u);  // folder by folder, each in name order
  EXPECT_EQ(engines.defined()[0]->services_key, "alpha");
  EXPECT_EQ(engines.defined()[1]->services_key, "beta");
  EXPECT_EQ(engines.defined()[2]->services_key, "gamma");
  const EngineRow* alpha = engines.by_name("alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_TRUE(engines.is_defined(alpha));
  // Number 2 is a built-in engine, so it is not counted as defined.
  EXPECT_FALSE(engines.is_defined(engines.by_number(2)));
  // Defined engines are numbered on from the built-ins: with N built-ins offered, the first
  // defined engine, alpha, is N + 1.
  EXPECT_EQ(engines.number_of(alpha), static_cast<int>(program_engines().offered().size()) + 1);
  // The searchable list is every built-in plus all three defined engines.
  EXPECT_EQ(engines.searchable().size(), program_engines().offered().size() + 3);
  EXPECT_EQ(loaded.definition_of(alpha)->loaded.definition.file, path("user/a.toml"));
  // A built-in engine has no definition file behind it, so the lookup yields null.
  EXPECT_EQ(loaded.definition_of(engines.by_number(1)), nullptr);

  // The row says what the window, the actions and the sites need.
  EXPECT_EQ(alpha->caption, "乙站");
  // These four columns come from `torrent_definition`; column 0 numbers the rows and column 3
  // carries the link.
  EXPECT_EQ(alpha->column_count(), 4);
  EXPECT_EQ(alpha->columns[0].role, ColumnRole::row_number);
  EXPECT_EQ(alpha->columns[2].title, "文件大小");
  EXPECT_EQ(alpha->link_column(), 3);
  EXPECT_EQ(alpha->menu, EngineMenu::torrent);  // a detail page and its magnet markers
  EXPECT_EQ(alpha->magnet_left_marker, "<a class=\"magnet\" href=\"");
  EXPECT_EQ(alpha->progress_label, "乙站");
}

TEST_F(LoadedEnginesTest, MirrorsAreTheDefaultsAndTheServicesFileOverridesThemByName) {
  write("user/a.toml", torrent_definition("alpha", "乙站"));
  const LoadedEngines loaded(program_engines(), {{path("user"), true}});
  const EngineRow& alpha = *loaded.engines().by_name("alpha");
  ServiceAddresses addresses = default_service_addresses(loaded.engines());
  // Both addresses are the mirrors listed in `torrent_definition`, kept in their listed order.
  EXPECT_EQ(engine_sites(addresses, alpha),
            (std::vector<std::string>{"http://127.0.0.1:1/", "http://127.0.0.1:2/"}));
  EXPECT_FALSE(engine_unconfigured(addresses, alpha));  // its sites are real, not placeholders
  // An empty result means the file parsed without problems. The `[sites]` entry is keyed by the
  // services key, so this one address replaces both mirrors.
  EXPECT_TRUE(parse_service_addresses("[sites]\nalpha = http://127.0.0.1:9/\n", "s.ini", addresses)
                  .empty());
  EXPECT_EQ(engine_sites(addresses, alpha), std::vector<std::string>{"http://127.0.0.1:9/"});
  // The sites page and the site check take it in too.
  const std::vector<SiteTarget> targets = engine_site_targets(loaded.engines(), addresses);
  // Defined engines come after the built-ins, so alpha is the last target and the last draft.
  EXPECT_EQ(targets.back().name, "alpha");
  EXPECT_EQ(draft_sites(loaded.engines()).back().key, "alpha");
}

// A definition with a problem is listed with it and not offered; the others
// are untouched.
TEST_F(LoadedEnginesTest, LeavesOutDefinitionsWithProblemsAndNamesTakenTwice) {
  write("user/1.toml", torrent_definition("twin", "一站"));
  write("extra/2.toml", torrent_definition("twin", "二站"));
  write("user/3.toml", torrent_definition("engine2", "三站"));
  write("user/4.toml", torrent_definition("four", "种子引擎2"));
  write("user/5.toml", "format = 1\nname = \"broken\"\n");
  write("user/6.toml", torrent_definition("fine", "六站"));
  const LoadedEngines loaded(program_engines(), {{path("user"), true}, {path("extra"), false}});
  // All six files are listed, problems included, in the usual order: user's 1, 3, 4, 5 and 6, then
  // extra's 2. That puts extra/2.toml at d[5].
  ASSERT_EQ(loaded.definitions().size(), 6u);
  const auto& d = loaded.definitions();
  EXPECT_EQ(problem_texts(*d[0]),
            std::vector<std::string>{path("user/1.toml") + ":2: name \"twin\" is also defined in " +
                                     path("extra/2.toml") + ": neither is offered"});
  EXPECT_EQ(
      problem_texts(*d[5]),
      std::vector<std::string>{path("extra/2.toml") + ":2: name \"twin\" is also defined in " +
                               path("user/1.toml") + ": neither is offered"});
  EXPECT_EQ(problem_texts(*d[1]),
            std::vector<std::string>{path("user/3.toml") +
                                     ":2: name \"engine2\" is a built-in engine's: choose another "
                                     "name"});
  EXPECT_EQ(problem_texts(*d[2]),
            std::vector<std::string>{path("user/4.toml") +
                                     ":3: caption \"种子引擎2\" is a built-in engine's: choose "
                                     "another caption"});
  // This file has a format and a name but nothing else, so it carries problems and is not offered.
  EXPECT_FALSE(d[3]->offered());
  EXPECT_FALSE(d[3]->loaded.problems.empty());
  EXPECT_TRUE(d[4]->offered());
  ASSERT_EQ(loaded.engines().defined().size(), 1u);
  EXPECT_EQ(loaded.engines().defined()[0]->services_key, "fine");
  // The refused definition leaves the built-in engine2 reachable by its key.
  EXPECT_EQ(loaded.engines().by_key("engine2"), program_engines().by_key("engine2"));
}

TEST_F(LoadedEnginesTest, AFolderThatCannotBeReadIsOneProblemLine) {
  write("user/a.toml", torrent_definition("alpha", "乙站"));
  write("plain-file", "x");
  const LoadedEngines loaded(program_engines(), {{path("user"), true},
                                                 {path("missing-user"), true},
                                                 {path("missing"), false},
                                                 {path("plain-file"), false}});
  std::vector<std::string> lines;
  for (const DefinitionProblem& problem : loaded.folder_problems()) lines.push_back(problem.text());
  // missing-user was passed with true and adds no line; the two folders passed with false each add
  // exactly one.
  EXPECT_EQ(lines,
            (std::vector<std::string>{path("missing") + ": cannot be read: no such folder",
                                      path("plain-file") + ": cannot be read: not a folder"}));
  // The readable user folder still loads its definition beside the unreadable ones.
  EXPECT_EQ(loaded.engines().defined().size(), 1u);
}

TEST(EngineFolders, TheUserFolderIsBesideTheServicesFile) {
  EXPECT_EQ(std::filesystem::path(user_engines_folder()).parent_path(),
            std::filesystem::path(user_services_path()).parent_path());
  EXPECT_EQ(std::filesystem::path(user_engines_folder()).filename(), "engines");
}

}  // namespace
}  // namespace trovix
