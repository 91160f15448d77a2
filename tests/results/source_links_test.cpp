// A merged row's sources as the menu offers them: which engine's link is a
// torrent link and which still a detail page, the link the row's own cell
// names, and the menu entry's text.
#include "results/source_links.h"

#include <gtest/gtest.h>

#include "search/engines/engines.h"
#include "web/codec.h"

namespace trovix {
namespace {

TEST(SourceLinks, EachSourceKeepsItsEngineAndOnlyAnUnreadDetailPageCountsAsOne) {
  const EngineList& engines = program_engines();
  const std::vector<MergedSource> sources = {
      {1, "magnet:?xt=urn:btih:AA"},
      {3, "http://127.0.0.1/e3/wiki/1.html"},  // engine 3's detail page, not read yet
      {3, "MAGNET:?xt=urn:btih:aa"},           // engine 3's hit once its page was read
      {6, "http://127.0.0.1/s/share"},         // a share: never a detail page
      {42, "magnet:?lost"},                    // no such engine: left out
  };
  const std::vector<SourceLink> links = source_links(sources, engines);
  ASSERT_EQ(links.size(), 4u);
  EXPECT_EQ(links[0].engine, &kEngine1Row);
  EXPECT_FALSE(links[0].detail_page);
  EXPECT_EQ(links[1].engine, &kEngine3Row);
  EXPECT_TRUE(links[1].detail_page);
  EXPECT_FALSE(links[2].detail_page);
  EXPECT_EQ(links[3].engine, &kEngine6Row);
  EXPECT_FALSE(links[3].detail_page);

  EXPECT_EQ(detail_page_source(links), &links[1]);
  EXPECT_EQ(detail_page_source({links[0], links[3]}), nullptr);
  // The row's own link names its source; a link none of them has, the first.
  EXPECT_EQ(source_of_link(links, "http://127.0.0.1/s/share"), &links[3]);
  EXPECT_EQ(source_of_link(links, "other"), &links[0]);
  EXPECT_EQ(source_of_link({}, "other"), nullptr);
}

TEST(SourceLinks, TheEntryNamesTheEngineAndCutsALongLinkBetweenCharacters) {
  const std::string caption = gbk("种子引擎1") + "  ";
  SourceLink source{&kEngine1Row, "magnet:?xt=urn:btih:short", false};
  EXPECT_EQ(source_entry_text(source), caption + "magnet:?xt=urn:btih:short");
  // 9 bytes of room: "ab" and three two-byte characters, never half of the fourth.
  source.link = "ab" + gbk("中文中文");
  EXPECT_EQ(source_entry_text(source, 7), caption + "ab" + gbk("中文") + "...");
  EXPECT_EQ(source_entry_text(source, 8), caption + "ab" + gbk("中文中") + "...");
  EXPECT_EQ(source_entry_text(source, 10), caption + source.link);
}

TEST(SourceLinks, OnlyAListLaidOutAsTheMergedOneHoldsMergedRows) {
  MemoryResultsList list;
  EXPECT_FALSE(lists_merged_rows(list));
  for (int c = 0; c < kMergedRow.column_count(); ++c)
    list.insert_column(c, gbk(kMergedRow.columns[static_cast<std::size_t>(c)].title), 50);
  EXPECT_TRUE(lists_merged_rows(list));
  EXPECT_TRUE(is_merged_layout(&kMergedRow));
  EXPECT_FALSE(is_merged_layout(&kEngine1Row));
  EXPECT_FALSE(is_merged_layout(nullptr));
  list.delete_column(kMergedSources);
  list.insert_column(kMergedSources, "other", 50);
  EXPECT_FALSE(lists_merged_rows(list));
}

}  // namespace
}  // namespace trovix
