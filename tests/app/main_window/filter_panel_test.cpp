// The secondary page over the results table: typing filters at once, rows of
// a running search obey the filter, the sort re-orders every row and the
// filter follows, actions and exports work on the rows shown, and input the
// filter cannot use says so on the page.
#include "app/main_window/filter_panel.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <array>
#include <fstream>
#include <sstream>

#include "app/app_fixture.h"
#include "app/common/click_label.h"
#include "app/common/tab_control.h"
#include "app/main_window/results_view.h"
#include "app/results/result_actions.h"
#include "web/codec.h"

namespace trovix::testing {
namespace {

// Builds a magnet link whose hash is forty copies of one character: magnet('a') gives
// "magnet:?xt=urn:btih:" and then forty 'a'. 'b' and 'B' give links that differ only in letter
// case, and the unique box treats such links as the same.
std::string magnet(char digit) { return "magnet:?xt=urn:btih:" + std::string(40, digit); }

// Each test starts with the window shown and the side tabs on the secondary page, so typed keys,
// clicks and visual rectangles act on laid-out, visible widgets.
class FilterPanelTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The page belongs to window_, so this pointer is only good while that window lives.
    page_ = &window_->work_page();
    // ASSERT_NE ends SetUp at once if the window made no FilterPanel; no test body then runs on a
    // null panel.
    panel_ = window_->findChild<FilterPanel*>();
    ASSERT_NE(panel_, nullptr);
    // show_page returns false when no side tab has this caption, which fails SetUp.
    ASSERT_TRUE(page_->side_tabs->show_page(QStringLiteral("二次处理")));
    window_->show();
  }

  // Rows laid out as engine 1 lays them out: ID, title, time, size, heat, link.
  void fill_torrents(const std::vector<std::array<std::string, 3>>& rows) {
    // Takes the header titles from engine 1's own column list, so the rows below line up with that
    // engine's columns.
    MemoryResultsList& list = window_->results();
    const EngineRow& engine = *window_->engines().by_number(1);
    for (int c = 0; c < engine.column_count(); ++c)
      list.insert_column(c, gbk(engine.columns[static_cast<std::size_t>(c)].title), 60);
    // IDs count up from 1 in the order given, so a shown ID names the source row: ID "3" is the
    // third entry.
    int id = 1;
    for (const auto& [title, size, link] : rows)
      list.append_row({std::to_string(id++), title, "2024", size, "1", link});
    // Pushes the list's new rows through to the table's model before any test reads shown_ids().
    window_->flush_views();
  }
  void fill_five() {
    // Worked example for the tests below: "108" matches IDs 2 to 5 but not 1 (720p). Only ID 4's
    // size cannot be read. ID 4's link repeats ID 2's in upper case, and ID 5's title and ID 4's
    // size are stored as GBK.
    fill_torrents({{"Show 720p", "700 MB", magnet('a')},
                   {"Show 1080p", "1.5 GB", magnet('b')},
                   {"Other 1080P", "4 GB", magnet('c')},
                   {"Show 1080p again", gbk("未知"), magnet('B')},
                   {gbk("中文 1080p"), "0.98 G", magnet('e')}});
  }

  // The ID cells of the rows the table shows, top to bottom.
  std::vector<std::string> shown_ids() const {
    // Reads column 0 of the model, which holds only the rows the filter lets through, in display
    // order.
    std::vector<std::string> ids;
    const ResultsModel* model = window_->results_model();
    for (int r = 0; r < model->rowCount(); ++r)
      ids.push_back(model->index(r, 0).data().toString().toStdString());
    return ids;
  }
  QString count_line() const { return page_->filter_count->text(); }
  QString hint() const { return page_->filter_hint->text(); }

  const WorkPage* page_ = nullptr;
  FilterPanel* panel_ = nullptr;
};

TEST_F(FilterPanelTest, TypingFiltersAtOnceAndClearingShowsEveryRow) {
  fill_five();
  QLineEdit* box = page_->secondary_keyword_box;
  EXPECT_TRUE(box->isEnabled());
  EXPECT_FALSE(box->placeholderText().isEmpty());
  // The count line has the form "显示 shown / 共 total 条"; with no filter both are 5.
  EXPECT_EQ(count_line(), QStringLiteral("显示 5 / 共 5 条"));

  // keyClicks appends, so the box holds "108" and then "1080P -other".
  QTest::keyClicks(box, QStringLiteral("108"));
  EXPECT_EQ(shown_ids(), (std::vector<std::string>{"2", "3", "4", "5"}));
  // The matching ignores case. "1080P" keeps the lowercase "1080p" titles, and "-other" drops
  // "Other 1080P", leaving IDs 2, 4 and 5.
  QTest::keyClicks(box, QStringLiteral("0P -other"));
  EXPECT_EQ(shown_ids(), (std::vector<std::string>{"2", "4", "5"}));
  EXPECT_EQ(count_line(), QStringLiteral("显示 3 / 共 5 条"));
  // The Chinese word matches only ID 5, whose title the list holds as GBK, so titles are decoded
  // before they are compared.
  box->setText(QStringLiteral("中文"));
  EXPECT_EQ(shown_ids(), (std::vector<std::string>{"5"}));

  // Sizes, duplicates: the unknown size goes once a range is set.
  box->clear();
  // With a minimum of 1 GB: ID 1 (700 MB) and ID 5 (0.98 G) fall below it, and ID 4 goes too
  // because its size cannot be read. That leaves 2 (1.5 GB) and 3 (4 GB).
  page_->min_size_box->setText(QStringLiteral("1gb"));
  EXPECT_EQ(shown_ids(), (std::vector<std::string>{"2", "3"}));
  page_->min_size_box->clear();
  // ID 4's link matches ID 2's apart from case, so ID 4 is hidden as a duplicate. The earlier row,
  // ID 2, is the one kept.
  page_->unique_box->setChecked(true);
  EXPECT_EQ(shown_ids(), (std::vector<std::string>{"1", "2", "3", "5"}));
  page_->unique_box->setChecked(false);
  // With every filter off, all five rows come back and no hint remains.
  EXPECT_EQ(shown_ids().size(), 5u);
  EXPECT_EQ(count_line(), QStringLiteral("显示 5 / 共 5 条"));
  EXPECT_TRUE(hint().isEmpty());
}

TEST_F(FilterPanelTest, InputItCannotUseShowsAHintAndNeverHidesByIt) {
  fill_five();
  QLineEdit* box = page_->secondary_keyword_box;
  struct Case {
    QString words, min, max;
    QString hint_part;
    std::size_t shown;
  };
  // Each case gives the keyword, min and max texts, a piece the hint must contain, and the number
  // of rows still shown. In most cases, unusable input hides nothing. In the unclosed-quote case
  // the words are still used: "show 1080" keeps only IDs 2 and 4.
  const Case cases[] = {
      {QString(10000, QLatin1Char('x')), {}, {}, QStringLiteral("太长"), 5},
      {QStringLiteral("- - -"), {}, {}, QStringLiteral("单独的“-”"), 5},
      {QStringLiteral("\"show 1080"), {}, {}, QStringLiteral("引号"), 2},
      {QStringLiteral("show \U0001F600"), {}, {}, QStringLiteral("无法识别"), 5},
      {{}, QStringLiteral("2GB"), QStringLiteral("1GB"), QStringLiteral("小于"), 5},
      {{}, QStringLiteral("big"), {}, QStringLiteral("起始大小无法识别"), 5},
  };
  // Each pass sets all three boxes, so an empty member clears what the previous case left there.
  // SCOPED_TRACE labels any failure with the expected hint piece.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint_part.toStdString());
    box->setText(c.words);
    page_->min_size_box->setText(c.min);
    page_->max_size_box->setText(c.max);
    EXPECT_TRUE(hint().contains(c.hint_part)) << hint().toStdString();
    EXPECT_EQ(shown_ids().size(), c.shown);
  }
  box->clear();
  page_->min_size_box->clear();
  page_->max_size_box->clear();
  EXPECT_TRUE(hint().isEmpty());
}

TEST_F(FilterPanelTest, ValidOnlyServesCloudDiskEnginesAndUsageExplains) {
  // At start engine 2, a torrent engine, is checked, and the valid-only box is disabled.
  EXPECT_FALSE(page_->valid_only_box->isEnabled());  // engine 2 is checked
  // engines[4] is the fifth button, a cloud-disk engine, and the box becomes usable.
  page_->engines[4]->setChecked(true);
  EXPECT_TRUE(page_->valid_only_box->isEnabled());

  MemoryResultsList& list = window_->results();
  // Engine 5's rows have four cells: ID, title, link and a validity word. Row 2 holds the "无效"
  // word and is the one to be hidden.
  const EngineRow& engine = *window_->engines().by_number(5);
  for (int c = 0; c < engine.column_count(); ++c)
    list.insert_column(c, gbk(engine.columns[static_cast<std::size_t>(c)].title), 60);
  list.append_row({"1", "a", "https://pan.example/s/1", gbk("有效")});
  list.append_row({"2", "b", "https://pan.example/s/2", gbk("无效")});
  window_->flush_views();
  page_->valid_only_box->setChecked(true);
  EXPECT_EQ(shown_ids(), (std::vector<std::string>{"1"}));
  // Checking a torrent engine disables the box. Its check mark no longer hides anything, so both
  // rows show again.
  page_->engines[0]->setChecked(true);  // a torrent engine: the box no longer applies
  EXPECT_FALSE(page_->valid_only_box->isEnabled());
  EXPECT_EQ(shown_ids().size(), 2u);

  // The fixture records message boxes in messages_ instead of showing them, so the click adds
  // exactly one entry.
  QTest::mouseClick(page_->secondary_usage_note, Qt::LeftButton);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.contains(QStringLiteral("去除重复")));
}

TEST_F(FilterPanelTest, RowsOfARunningSearchObeyTheFilterAndANewSearchKeepsIt) {
  window_->set_test_engine(true);
  // The filter is set before any search. It keeps titles with "结果" and drops those containing "1".
  page_->secondary_keyword_box->setText(QStringLiteral("结果 -1"));
  // After every filtering, no row the table shows has a "1" in its title.
  bool stray = false;
  // applied fires after each filtering pass. The lambda scans column 1 of every shown row, and
  // stray stays true once any shown title held a "1", even on a later pass.
  QObject::connect(panel_, &FilterPanel::applied, [&] {
    const ResultsModel* model = window_->results_model();
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->index(r, 1).data().toString().contains(QLatin1Char('1'))) stray = true;
  });
  // The second run starts a fresh search, which checks that a new result set neither clears the
  // filter text nor skips the filter.
  for (int run = 0; run < 2; ++run) {
    window_->work_page().keyword_box->setText(QStringLiteral("k15"));  // 15 ms a page
    window_->search();
    // wait_until polls until the controller reports that the search has stopped, and fails after
    // its timeout.
    ASSERT_TRUE(wait_until([&] { return !window_->controller().running(); }));
    window_->flush_views();
    EXPECT_FALSE(stray);
    EXPECT_EQ(window_->results().row_count(), 100);
    // 100 titles, 20 of them with a "1" in their number.
    EXPECT_EQ(count_line(), QStringLiteral("显示 80 / 共 100 条"));
    EXPECT_EQ(page_->secondary_keyword_box->text(), QStringLiteral("结果 -1"));
  }
}

TEST_F(FilterPanelTest, SortReordersEveryRowAndTheFilterFollowsTheNewOrder) {
  fill_torrents({{"a first", "1 GB", magnet('a')},
                 {"c other", "1 GB", magnet('c')},
                 {"b copy", "1 GB", magnet('A')}});
  // ID 3's link ('A') duplicates ID 1's ('a'), so only IDs 1 and 2 show.
  page_->unique_box->setChecked(true);
  EXPECT_EQ(shown_ids(), (std::vector<std::string>{"1", "2"}));
  // Emitting the header's sectionClicked signal has the same effect as a click on the title
  // column's header.
  emit page_->results->horizontalHeader()->sectionClicked(1);
  window_->flush_views();
  // Descending by title: c, b, a, each with its own number; the copy now
  // comes first and stays.
  const ResultsModel* model = window_->results_model();
  EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("2"));
  // After the sort the order is c (2), b (3), a (1), and ID 3 now comes before ID 1. The duplicate
  // check keeps the first in the new order: ID 3 stays and ID 1 is hidden.
  EXPECT_EQ(shown_ids(), (std::vector<std::string>{"2", "3"}));
  page_->unique_box->setChecked(false);
  // Every link starts with "magnet", which contains an 'a', yet only "a first" matches. So the
  // keyword is not matched against the link column.
  page_->secondary_keyword_box->setText(QStringLiteral("A"));
  EXPECT_EQ(shown_ids(), (std::vector<std::string>{"1"}));
}

TEST_F(FilterPanelTest, ActionsWorkOnTheRowUnderTheCursor) {
  fill_five();
  // engines[0] is torrent engine 1, the engine whose columns fill_torrents used.
  page_->engines[0]->setChecked(true);
  window_->results().select_row(0);
  window_->flush_views();
  page_->secondary_keyword_box->setText(QStringLiteral("other"));
  // The list's own selection is cleared, not just its line on the table, once the filter hides the
  // selected row.
  EXPECT_EQ(window_->results().selected_row(), -1);  // the hidden row is no longer the one

  // The only row shown is the list's third, on the table's first line.
  QTableView* view = page_->results;
  // The rectangle is valid only if the view has laid out row 0. That needs the window shown in
  // SetUp.
  const QRect first = view->visualRect(window_->results_model()->index(0, 1));
  ASSERT_TRUE(first.isValid());
  // Replaces the tip window that opening a link would raise with a no-op, so the double-click does
  // not stop on a window.
  window_->hooks().run_tip_window = [](QWidget*) {};
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, first.center());
  ASSERT_TRUE(wait_until([&] { return !opened_.empty(); }, 2000));
  // The table's first line is the list's third row, so the link opened is magnet('c'). This shows
  // that view rows are mapped back to list rows.
  EXPECT_EQ(opened_.front().toStdString(), magnet('c'));
  EXPECT_EQ(window_->results().selected_row(), 2);

  // The list's selection shows on the table's line of that row, and goes
  // when the row is filtered out.
  page_->secondary_keyword_box->setText(QStringLiteral("1080"));
  ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(view->selectionModel()->selectedRows().front().row(), 1);
  // "720" shows only ID 1. The selected row is hidden, so both the list's and the view's
  // selections are cleared.
  page_->secondary_keyword_box->setText(QStringLiteral("720"));
  EXPECT_EQ(window_->results().selected_row(), -1);
  EXPECT_FALSE(view->selectionModel()->hasSelection());
}

TEST_F(FilterPanelTest, ExportWritesTheRowsShownAndSaysHowMany) {
  fill_five();
  page_->engines[0]->setChecked(true);
  // Matches IDs 2 and 4 only: "Other 1080P" lacks "show", and ID 1 lacks "1080".
  page_->secondary_keyword_box->setText(QStringLiteral("show 1080"));
  const std::filesystem::path chosen = temp_ / "shown";
  window_->hooks().choose_save_file = [&](const QString&, const QString&) {
    return std::optional<QString>(QString::fromStdString(chosen.string()));
  };
  // The stub answers no to every question the export asks.
  window_->hooks().question = [](const QString&, const QString&) { return false; };
  bool done = false;
  QObject::connect(window_->result_actions(), &ResultActions::export_finished,
                   [&] { done = true; });
  window_->result_actions()->start_export(ResultActions::ExportKind::text);
  ASSERT_TRUE(wait_until([&] { return done; }));
  // The file is read in binary, so the CRLF line ends and the GBK bytes are compared exactly as
  // written.
  std::ifstream file(temp_ / "shown.txt", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  // Each shown row becomes its six cells joined by commas, with a trailing comma and CRLF. The
  // unknown size stays in GBK bytes.
  EXPECT_EQ(bytes.str(), "2,Show 1080p,2024,1.5 GB,1," + magnet('b') +
                             ",\r\n4,Show 1080p again,2024," + gbk("未知") + ",1," + magnet('B') +
                             ",\r\n");
  // The log's last line gives the count exported against the list's total: 2 of 5.
  EXPECT_TRUE(window_->work_log().text().ends_with(
      gbk("<<<数据导出成功！\r\n<<<已按二次处理的筛选导出 2 条（共 5 条）\r\n")));
}

}  // namespace
}  // namespace trovix::testing
