// Magnet extraction from detail pages of the simulator, and the process check
// against real processes started under chosen names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "results/link_column.h"
#include "results/magnet_link.h"
#include "results/process_check.h"
#include "search/engine_list.h"
#include "search/engines/engines.h"
#include "support/named_process.h"
#include "support/simulator_suite.h"
#include "web/web_request.h"

namespace trovix {
namespace {

// The markers are those of the engine whose rows list detail pages.
TEST(MagnetLink, MarkersAreThePanelsBytes) {
  const EngineRow& engine = kEngine3Row;
  EXPECT_EQ(detail_page_engine(program_engines()), &engine);
  EXPECT_EQ(engine.magnet_left_marker.size(), 81u);
  EXPECT_EQ(engine.magnet_left_marker.front(), '\n');
  EXPECT_EQ(engine.magnet_right_marker, "\">");
  const std::string page = "<div class=\"panel\">" + std::string(engine.magnet_left_marker) +
                           "magnet:?xt=urn:btih:0123\">magnet</a>";
  EXPECT_EQ(extract_magnet_link(page, engine), "magnet:?xt=urn:btih:0123");
  // A panel without its line feeds is not the panel.
  EXPECT_EQ(
      extract_magnet_link("<div class=\"panel-header\">Magnet Link</div><a href=\"m\">", engine),
      "");
  EXPECT_EQ(extract_magnet_link("", engine), "");
  // An engine that names no markers cuts nothing out, even of a page with
  // the panel.
  EXPECT_EQ(extract_magnet_link(page, kEngine1Row), "");
}

class MagnetFetch : public testing::SimulatorSuite<> {
 protected:
  static void SetUpTestSuite() {
    SimulatorSuite::SetUpTestSuite();
    set_web_ca_file(sim_->ca_file());
  }
};

TEST_F(MagnetFetch, DetailPagesOfTheSimulator) {
  struct Case {
    std::string path;
    std::string link;
  };
  const Case cases[] = {
      {"/e3/wiki/abc.html", "magnet:?xt=urn:btih:0123"},
      {"/e3/wiki/0a1b2c.html", "magnet:?xt=urn:btih:0a1b2c"},
      {"/e3/wiki/nopanel-0a1b2c.html", ""},                        // no panel
      {"/e3/wiki/big-0a1b2c.html", "magnet:?xt=urn:btih:0a1b2c"},  // 10 MB before the panel
      {"/fault/big", ""},                                          // 10 MB without markers
      {"/status/404", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fetch_magnet_link(http(c.path), kEngine3Row), c.link) << c.path;
  EXPECT_EQ(fetch_magnet_link("", kEngine3Row), "");
  EXPECT_EQ(fetch_magnet_link("http://127.0.0.1:9/unreachable", kEngine3Row), "");
}

TEST(ProcessCheck, WholeNamesIgnoringCase) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("trovix_proc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // 15 bytes, the most the kernel keeps of a command name.
  const std::string digits = std::to_string(1000 + ::getpid() % 1000).substr(1);
  const std::string name = "TrovixPr" + digits + ".exe";
  ASSERT_EQ(name.size(), 15u);
  EXPECT_FALSE(is_process_running(name));
  {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    testing::NamedProcess running(folder, upper);
    EXPECT_TRUE(is_process_running(name)) << "case is ignored";
    EXPECT_TRUE(any_process_running({"nothing-like-it", name}));
  }
  EXPECT_FALSE(is_process_running(name)) << "gone once it ended";
  {
    // Longer names: the kernel's 15-byte command name of the first equals
    // the looked-for name exactly, yet neither process is that program.
    testing::NamedProcess longer(folder, name + ".bak");
    testing::NamedProcess numbered(folder, "TrovixPr7.exe");
    EXPECT_FALSE(is_process_running(name));
    EXPECT_FALSE(is_process_running(name.substr(0, name.size() - 1)));
  }
  EXPECT_TRUE(is_process_running("sleep") || !is_process_running(""));
  EXPECT_FALSE(is_process_running(""));
  std::filesystem::remove_all(folder);
}

TEST(ProcessCheck, ToolNamesAlwaysStartWithThunder) {
  EXPECT_EQ(download_tool_names(""), std::vector<std::string>{"Thunder.exe"});
  EXPECT_EQ(download_tool_names(" qbittorrent ,, aria2c,"),
            (std::vector<std::string>{"Thunder.exe", "qbittorrent", "aria2c"}));
}

TEST(LinkColumn, PerEngine) {
  MemoryResultsList list;
  for (int c = 0; c < 6; ++c) list.insert_column(c, "c" + std::to_string(c), 10);
  list.append_row({"0", "1", "2", "3", "4", "5"});
  const struct {
    const EngineRow* engine;
    int link;
    int detail;  // only engine 3 lists detail pages (the magnet window's address)
    ContextMenu menu;
    bool torrent;
  } cases[] = {
      {nullptr, -1, -1, ContextMenu::none, false},
      {&kEngine1Row, 5, -1, ContextMenu::normal, true},
      {&kEngine2Row, 4, -1, ContextMenu::normal, true},
      {&kEngine3Row, 5, 5, ContextMenu::torrent, true},
      {&kEngine4Row, 5, -1, ContextMenu::normal, true},
      {&kEngine5Row, 2, -1, ContextMenu::normal, false},
      {&kEngine6Row, 3, -1, ContextMenu::normal, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine == nullptr ? "none" : std::string(c.engine->caption));
    EXPECT_EQ(link_column(c.engine), c.link);
    EXPECT_EQ(detail_column(c.engine), c.detail);
    EXPECT_EQ(context_menu_for(c.engine), c.menu);
    EXPECT_EQ(is_torrent_engine(c.engine), c.torrent);
  }
  EXPECT_EQ(selected_link(list, &kEngine2Row), "") << "no selected row";
  list.select_row(0);
  EXPECT_EQ(selected_link(list, &kEngine2Row), "4");
  // The torrent menu's magnet window reads engine 3's detail column, whichever
  // engine is checked; a list of engines without such rows has none.
  EXPECT_EQ(selected_torrent_detail_page(list, program_engines()), "5");
  const EngineList without_details({&kEngine1Row, &kEngine5Row});
  EXPECT_EQ(detail_page_engine(without_details), nullptr);
  EXPECT_EQ(selected_torrent_detail_page(list, without_details), "");
  EXPECT_EQ(selected_link(list, &kEngine6Row), "3");
  EXPECT_EQ(selected_link(list, nullptr), "");
  EXPECT_EQ(selected_link(list, &kTestEngineRow), "");
  list.delete_column(5);
  EXPECT_EQ(selected_link(list, &kEngine1Row), "") << "a column set without the link column";
}

}  // namespace
}  // namespace trovix
