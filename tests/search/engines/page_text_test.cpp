// Text the engines take from pages reaches the rows as a person reads it: the
// HTML character references of a title and of a magnet link's href decoded,
// against the simulated sites ("references" gives the first hit a title and a
// magnet link full of them).
#include <gtest/gtest.h>

#include <string>

#include "search/engine_fixture.h"

namespace trovix::testing {
namespace {

class PageText : public EngineTest {};

TEST_F(PageText, ReferencesInTitlesAndMagnetLinksAreDecoded) {
  // Named, decimal, hexadecimal and "&nbsp;" decoded; a name that means
  // nothing, a character GBK cannot hold, zero and a reference without its
  // semicolon stay as written.
  const std::string title =
      gbk("demo - Director's Cut & 学习资料 <教程> 中文 … &bogus; &#x1F600; &#0; &amp");
  for (const EngineRow* engine : {&kEngine1Row, &kEngine2Row, &kEngine4Row}) {
    SCOPED_TRACE(engine->caption);
    const auto run = this->run(*engine, "references25");
    ASSERT_EQ(run->rows(), 25);
    EXPECT_EQ(run->cell(0, engine->column_of(ColumnRole::title)), title);
    const std::string magnet = run->cell(0, engine->column_of(ColumnRole::magnet_link));
    EXPECT_EQ(magnet.rfind("magnet:?xt=urn:btih:", 0), 0u) << magnet;
    EXPECT_TRUE(magnet.ends_with("&dn=demo&tr=udp%3A%2F%2Ft")) << magnet;
  }
}

// The catalogue has titles with "&" and "'", which every site escapes.
TEST_F(PageText, EscapedCatalogueTitlesReadPlainInEveryEngine) {
  for (const EngineRow* engine :
       {&kEngine1Row, &kEngine2Row, &kEngine4Row, &kEngine5Row, &kEngine6Row}) {
    SCOPED_TRACE(engine->caption);
    const auto run = this->run(*engine, "plain25");
    ASSERT_EQ(run->rows(), 25);
    int plain = 0;
    for (int row = 0; row < run->rows(); ++row) {
      const std::string cell = run->cell(row, engine->column_of(ColumnRole::title));
      EXPECT_EQ(cell.find("&amp;"), std::string::npos) << cell;
      EXPECT_EQ(cell.find("&#39;"), std::string::npos) << cell;
      if (cell.find_first_of("&'") != std::string::npos) ++plain;
    }
    EXPECT_GT(plain, 0);
  }
}

}  // namespace
}  // namespace trovix::testing
