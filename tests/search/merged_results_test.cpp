// The merged list of a search over several engines: the info-hash reading,
// the grouping of hits into one row per resource, and how changes reach a
// list the user may have sorted.
#include "search/merged_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/engine_list.h"
#include "web/codec.h"

namespace trovix {
namespace {

constexpr std::string_view kHex = "3b245504cf5f11bbdbe1201cea6a6bf45aee1bc0";
// The same 20 bytes in base32.
constexpr std::string_view kBase32 = "HMSFKBGPL4I3XW7BEAOOU2TL6RNO4G6A";

TEST(InfoHash, HexAndBase32InAnyCaseWhereverTheTopicStands) {
  const std::string upper_hex = [] {
    std::string text(kHex);
    std::transform(text.begin(), text.end(), text.begin(), ::toupper);
    return text;
  }();
  const std::string lower_base32 = [] {
    std::string text(kBase32);
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    return text;
  }();
  const struct {
    std::string link;
    std::string_view hash;
  } cases[] = {
      {"magnet:?xt=urn:btih:" + std::string(kHex), kHex},
      {"magnet:?xt=urn:btih:" + upper_hex + "&dn=x", kHex},
      {"magnet:?xt=urn:btih:" + std::string(kBase32), kHex},
      {"magnet:?dn=a%20b&tr=udp%3A%2F%2Ft&xt=urn:btih:" + lower_base32, kHex},
      {"MAGNET:?XT=URN:BTIH:" + upper_hex, kHex},
      // Malformed: one digit short, a letter base32 lacks, the topic inside
      // another parameter's value, no topic at all, nothing.
      {"magnet:?xt=urn:btih:" + std::string(kHex.substr(1)), ""},
      {"magnet:?xt=urn:btih:" + std::string(kHex.substr(1)) + "g", ""},
      {"magnet:?xt=urn:btih:" + std::string(kBase32.substr(1)) + "1", ""},
      {"magnet:?dn=axt=urn:btih:" + std::string(kHex), ""},
      {"magnet:?dn=only", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(info_hash_of(c.link), c.hash) << c.link;
}

class MergedResultsTest : public ::testing::Test {
 protected:
  // Engines 1, 2 and 4 list magnet links, 3 detail pages, 5 and 6 shares.
  static EngineHit hit(int engine, int index, std::string title, std::string link,
                       std::string popularity = {}) {
    EngineHit h;
    h.engine = engine;
    h.index = index;
    h.title = std::move(title);
    h.link = std::move(link);
    h.popularity = std::move(popularity);
    h.detail_page = engine == 3;
    return h;
  }
  static std::string magnet(std::string_view hash) {
    return "magnet:?xt=urn:btih:" + std::string(hash);
  }
  static std::vector<int> engines_of(const MergedRow& row) {
    std::vector<int> engines;
    for (const MergedSource& source : row.sources) engines.push_back(source.engine);
    return engines;
  }

  MergedResults merged{program_engines()};
};

TEST_F(MergedResultsTest, OneRowPerResourceWithEverySourceInEngineOrder) {
  const MergeChange first = merged.add(hit(4, 0, "four", magnet(kBase32), "77"));
  EXPECT_EQ(first.added, std::vector<int>{1});
  const MergeChange joined = merged.add(hit(2, 0, "two", "  " + magnet(kHex) + "&dn=2"));
  EXPECT_TRUE(joined.added.empty());
  EXPECT_EQ(joined.updated, std::vector<int>{1});
  merged.add(hit(1, 5, "one", magnet("0000000000000000000000000000000000000000")));
  merged.add(hit(4, 1, "four again", magnet(kHex)));  // the same engine twice

  ASSERT_EQ(merged.row_count(), 2);
  const MergedRow row = merged.rows()[0];
  EXPECT_EQ(row.title, "two");  // the first listing in engine order, whenever it arrived
  EXPECT_EQ(row.link, "  " + magnet(kHex) + "&dn=2");
  EXPECT_EQ(row.popularity, "77");  // engine 2 lists none
  EXPECT_EQ(engines_of(row), (std::vector<int>{2, 4}));
  EXPECT_EQ(row.sources[0].link, "  " + magnet(kHex) + "&dn=2");  // each keeps its own link
  EXPECT_EQ(row.hits, 3);
  EXPECT_EQ(merged.sources_cell(row), gbk("种子引擎2 / 种子引擎4"));
  EXPECT_EQ(source_count_of_cell(merged.sources_cell(row)), 2);
  EXPECT_EQ(merged.hits().size(), 4u);
}

TEST_F(MergedResultsTest, ALaterSourceFillsOnlyCellsTheFirstLeftEmpty) {
  merged.add(hit(2, 0, "two", magnet(kHex), "12"));
  merged.add(hit(1, 0, "", magnet(kHex)));
  const MergedRow row = merged.rows()[0];
  EXPECT_EQ(row.title, "two");
  EXPECT_EQ(row.popularity, "12");
  EXPECT_EQ(row.link, magnet(kHex));
  EXPECT_EQ(engines_of(row), (std::vector<int>{1, 2}));
}

TEST_F(MergedResultsTest, WhatHasNoReadableKeyStandsAlone) {
  merged.add(hit(1, 0, "a", "magnet:?xt=urn:btih:123"));
  merged.add(hit(2, 0, "b", "magnet:?xt=urn:btih:123"));
  merged.add(hit(4, 0, "c", "http://e4/download/1"));  // a download address
  merged.add(hit(4, 1, "d", "http://e4/download/1"));
  merged.add(hit(1, 1, "e", ""));
  merged.add(hit(2, 1, "f", ""));
  EXPECT_EQ(merged.row_count(), 6);
}

TEST_F(MergedResultsTest, SharesGroupByAddressAcrossTheCloudEngines) {
  merged.add(hit(5, 0, "五", "http://disk/s/abc"));
  merged.add(hit(6, 0, "六", "http://disk/s/abc "));
  merged.add(hit(6, 1, "六b", "http://disk/s/abd"));
  ASSERT_EQ(merged.row_count(), 2);
  EXPECT_EQ(engines_of(merged.rows()[0]), (std::vector<int>{5, 6}));
}

TEST_F(MergedResultsTest, NoGroupingKeepsEveryHit) {
  MergedResults flat(program_engines(), false);
  flat.add(hit(1, 0, "one", magnet(kHex)));
  flat.add(hit(2, 0, "two", magnet(kHex)));
  ASSERT_EQ(flat.row_count(), 2);
  EXPECT_EQ(engines_of(flat.rows()[1]), std::vector<int>{2});
}

TEST_F(MergedResultsTest, ADetailPageHitJoinsItsGroupOnceRead) {
  merged.add(hit(1, 0, "one", magnet(kHex)));
  merged.add(hit(3, 0, "three", "http://e3/wiki/x.html"));
  merged.add(hit(3, 1, "three b", "http://e3/wiki/y.html"));
  merged.add(hit(3, 2, "three c", "http://e3/wiki/z.html"));
  ASSERT_EQ(merged.row_count(), 4);

  // Read into an existing group: its own row goes, the group gains engine 3.
  const MergeChange joined = merged.resolve(3, 0, magnet(kBase32));
  EXPECT_EQ(joined.removed, std::vector<int>{2});
  EXPECT_EQ(joined.updated, std::vector<int>{1});
  EXPECT_EQ(engines_of(*merged.row(1)), (std::vector<int>{1, 3}));
  EXPECT_EQ(merged.row(1)->title, "one");
  EXPECT_EQ(merged.row(1)->sources[1].link, magnet(kBase32));

  // Read into no group: the row stays where it is, now the resource's.
  const MergeChange alone =
      merged.resolve(3, 1, magnet("1111111111111111111111111111111111111111"));
  EXPECT_EQ(alone.updated, std::vector<int>{3});
  EXPECT_TRUE(alone.removed.empty() && alone.added.empty());
  merged.add(hit(2, 0, "two", magnet("1111111111111111111111111111111111111111")));
  EXPECT_EQ(engines_of(*merged.row(3)), (std::vector<int>{2, 3}));

  // A page without a readable link leaves the hit as it was.
  EXPECT_TRUE(merged.resolve(3, 2, "magnet:?xt=urn:btih:0123").empty());
  EXPECT_TRUE(merged.resolve(3, 2, "").empty());
  EXPECT_EQ(merged.row(4)->link, "http://e3/wiki/z.html");
  EXPECT_EQ(merged.row_count(), 3);
}

// The list as the window shows it: cells, item values (row ids) and the
// user's order survive updates and removals.
TEST_F(MergedResultsTest, ChangesReachAListInTheUsersOrder) {
  MemoryResultsList list;
  for (int c = 0; c < kMergedRow.column_count(); ++c)
    list.insert_column(c, gbk(kMergedRow.columns[static_cast<std::size_t>(c)].title), 50);
  const auto add = [&](const EngineHit& h) { merged.apply(merged.add(h), list); };
  add(hit(1, 0, "one", magnet(kHex)));
  add(hit(3, 0, "three", "http://e3/wiki/x.html"));
  add(hit(5, 0, "five", "http://disk/s/a"));
  ASSERT_EQ(list.row_count(), 3);
  EXPECT_EQ(list.cell_text(2, kMergedId), "3");
  EXPECT_EQ(list.item_value(1), 2);

  // The user reverses the rows (as a sort would: cells and item values move).
  std::vector<std::vector<std::string>> rows;
  std::vector<int> ids;
  for (int r = 2; r >= 0; --r) {
    std::vector<std::string> cells;
    for (int c = 0; c < kMergedColumnCount; ++c) cells.push_back(list.cell_text(r, c));
    rows.push_back(cells);
    ids.push_back(list.item_value(r));
  }
  list.delete_all_rows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    list.set_item_value(list.append_row(rows[i]), ids[i]);
  list.select_row(0);  // "five"

  add(hit(6, 0, "six", "http://disk/s/a"));
  EXPECT_EQ(list.cell_text(0, kMergedSources), gbk("网盘引擎1 / 网盘引擎2"));

  merged.apply(merged.resolve(3, 0, magnet(kHex)), list);
  ASSERT_EQ(list.row_count(), 2);
  EXPECT_EQ(list.cell_text(0, kMergedTitle), "five");
  EXPECT_EQ(list.cell_text(0, kMergedId), "2");  // numbered again in order of arrival
  EXPECT_EQ(list.cell_text(1, kMergedTitle), "one");
  EXPECT_EQ(list.cell_text(1, kMergedId), "1");
  EXPECT_EQ(list.cell_text(1, kMergedSources), gbk("种子引擎1 / 种子引擎3"));
  EXPECT_EQ(list.selected_row(), 0);

  add(hit(2, 0, "two", magnet("2222222222222222222222222222222222222222")));
  ASSERT_EQ(list.row_count(), 3);
  EXPECT_EQ(list.cell_text(2, kMergedId), "3");
  EXPECT_EQ(list.cell_text(2, kMergedLink), magnet("2222222222222222222222222222222222222222"));
}

TEST(MergedRow, ReadsAnEnginesRowByRole) {
  const EngineList& engines = program_engines();
  const EngineRow& three = *engines.by_number(3);
  const EngineHit hit =
      hit_of_row(three, 3, 7, {"8", "title", "2024-01-01", "1 GB", "99", "http://e3/wiki/a.html"});
  EXPECT_EQ(hit.title, "title");
  EXPECT_EQ(hit.size, "1 GB");
  EXPECT_EQ(hit.popularity, "99");
  EXPECT_EQ(hit.link, "http://e3/wiki/a.html");
  EXPECT_TRUE(hit.detail_page);
  EXPECT_EQ(hit.index, 7);

  const EngineHit share = hit_of_row(*engines.by_number(5), 5, 0, {"1", "t", "http://s", "有效"});
  EXPECT_EQ(share.link, "http://s");
  EXPECT_EQ(share.state, "有效");
  EXPECT_FALSE(share.detail_page);
  EXPECT_TRUE(well_formed(kMergedRow));
  EXPECT_EQ(kMergedRow.column_of(ColumnRole::sources), kMergedSources);
}

}  // namespace
}  // namespace trovix
