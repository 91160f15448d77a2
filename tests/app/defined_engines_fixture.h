// A main window over the built-in engines and the engine definitions of a
// folder inside the test's temporary directory (never the user's own), and
// the definitions the window tests write there: one for the simulator's
// UTF-8 torrent index /d1, and one with problems.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_fixture.h"
#include "app/main_window/defined_engines_notes.h"
#include "app/sites/sites_page.h"
#include "definitions/loaded_engines.h"

namespace trovix::testing {

// How a /d1 definition gets each hit's magnet link.
enum class D1Magnet {
  column,  // a column filled from the hit's detail page as the rows are listed
  window,  // none: the rows link their detail pages, and "打开种子" reads the link there
};

// /d1 read as data: pages until a short one, the magnet link from each hit's
// detail page.
inline std::string d1_definition(const std::string& name, const std::string& caption,
                                 const std::string& site, D1Magnet magnet = D1Magnet::column) {
  const std::string magnet_between = R"toml(magnet_between = ['class="magnet" href="', '"']
)toml";
  const std::string magnet_column = R"toml(
[[columns]]
role = "magnet_link"
header = "磁力链接"
width = 220

[[follow_ups]]
from = "detail_page"
fills = "magnet_link"
address = "{value}"
read = "page"
between = ['class="magnet" href="', '"']
)toml";
  return "format = 1\nname = \"" + name + "\"\ncaption = \"" + caption +
         "\"\nkind = \"torrent\"\nsites = [\"" + site + "\"]\n" +
         (magnet == D1Magnet::window ? magnet_between : std::string()) + R"toml(keyword = "utf8"

[search]
path = "search?q={keyword}&page=1"

[first_page]
nothing_found = "相关的种子"

[paging]
path = "search?q={keyword}&page={page}"
rows_per_page = 15
until = "short_page"

[[rows]]
pattern = '''<li class="hit"><a class="name" href="/d1/(?<detail_page>torrent/[^"]*)">(?<title>.*?)</a> <span class="size">(?<size>.*?)</span> <span class="date">(?<date>.*?)</span>'''

[[columns]]
role = "title"
header = "标题（右击下载）"
width = 400
clean = [{ remove = "<mark>" }, { remove = "</mark>" }]

[[columns]]
role = "date"
header = "收录时间"
width = 90

[[columns]]
role = "size"
header = "文件大小"
width = 70

[[columns]]
role = "detail_page"
header = "详情页"
width = 120
clean = [{ prefix_site = true }]
)toml" + (magnet == D1Magnet::column ? magnet_column : std::string());
}

// Two problems: an address that is not http(s) and a variable its template
// does not know.
inline std::string broken_definition() {
  return R"toml(format = 1
name = "broken"
caption = "坏定义"
kind = "torrent"
sites = ["ftp://127.0.0.1/"]

[search]
path = "s?q={keyword}&x={nope}"

[paging]
rows_per_page = 10

[[rows]]
pattern = '''<b>(?<title>.*?)</b><i>(?<magnet_link>.*?)</i>'''

[[columns]]
role = "title"
header = "标题"
width = 100

[[columns]]
role = "magnet_link"
header = "磁力链接"
width = 100
)toml";
}

class DefinedEnginesWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    folder_ = temp_ / "engines";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    window_.reset();  // its rows live in loaded_
    loaded_.reset();
    WindowTest::TearDown();
  }

  void write_definition(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  // A new window on the built-in engines and the definitions in folder_, as
  // the program's start makes it.
  void open_window() {
    window_.reset();
    loaded_ = std::make_unique<LoadedEngines>(
        load_window_engines(std::vector<EngineFolder>{{folder_.string(), false}}));
    window_ = std::make_unique<MainWindow>(test_addresses(temp_), loaded_->engines());
    window_->sites_page()->set_unoffered(unoffered_definitions(*loaded_));
    record_desktop();
  }

  std::filesystem::path folder_;
  std::unique_ptr<LoadedEngines> loaded_;
};

}  // namespace trovix::testing
