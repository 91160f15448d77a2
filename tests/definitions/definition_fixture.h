// A sound definition for the definition tests, and a temporary folder to
// write definition files into.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace trovix::testing {

// A torrent definition with two mirrors; `name` and `caption` fill its first lines.
inline std::string torrent_definition(std::string_view name, std::string_view caption) {
  return "format = 1\nname = \"" + std::string(name) + "\"\ncaption = \"" + std::string(caption) +
         "\"\n" + R"toml(kind = "torrent"
sites = ["http://127.0.0.1:1/", "http://127.0.0.1:2/"]
magnet_between = ['<a class="magnet" href="', '"']

[search]
path = "search?q={keyword}&p=1"

[first_page]
count = '共 (\d+) 条'

[paging]
path = "search?q={keyword}&p={page}"
rows_per_page = 10

[[rows]]
pattern = '<li><b>(?<title>.*?)</b><i>(?<size>.*?)</i><a href="(?<detail_page>.*?)">'

[[columns]]
role = "title"
header = "标题（右击下载）"
width = 400

[[columns]]
role = "size"
header = "文件大小"
width = 70

[[columns]]
role = "detail_page"
header = "详情页"
width = 220
clean = [{ prefix_site = true }]
)toml";
}

class DefinitionFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           (std::string("defs_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes `text` to `name` under the folder (making its folders) and gives its path.
  std::string write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

}  // namespace trovix::testing
