// The Search and Pause buttons of the window, run on the built-in test engine
// (five pages of twenty numbered rows; digits in the keyword are a per-page
// delay in milliseconds), so no network is needed.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <mutex>

#include "app/app_fixture.h"
#include "app/main_window/results_view.h"
#include "web/codec.h"

namespace trovix::testing {
namespace {

// Each test starts from a shown window whose searches run on the test engine; the test engine is
// switched on before the window is shown, and the keyword box and Search button are then looked up
// by their object names.
class SearchTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_->set_test_engine(true);
    window_->show();
    box_ = control<QLineEdit>("编辑框2");
    search_button_ = control<QPushButton>("按钮1");
  }

  // The text goes into the box before search() is called, because the search takes its keyword
  // from the box: an empty or placeholder text there is what gets turned away in the first test.
  void start(const QString& keyword) {
    box_->setText(keyword);
    window_->search();
  }
  // A search counts as ended only when the controller has stopped and, after that, the Search
  // button is enabled again. The request that enables the button reaches the UI thread after the
  // engine stops, so waiting on the controller alone could return while the button is still off.
  bool wait_for_end() {
    return wait_until([this] { return !window_->controller().running(); }) &&
           wait_until([this] { return search_button_->isEnabled(); });
  }
  // The work log's raw bytes in GBK with CRLF line ends, which is why every expected line is built
  // with gbk().
  std::string log() const { return window_->work_log().text(); }

  QLineEdit* box_ = nullptr;
  QPushButton* search_button_ = nullptr;
};

// Written at the start of each search attempt, even one turned away for an empty keyword, so the
// log equals exactly this line afterwards.
const std::string kConnecting = gbk("<<<连接服务器中，请稍后...\r\n");

// Runs twice, for the placeholder and for an empty text. Each round rebuilds four columns, one row
// and an old log line, and removes the columns at its end so the next round's inserts at 0 to 3
// start from none.
TEST_F(SearchTest, PlaceholderOrEmptyKeywordShowsTheMessageAndEmptiesTheBox) {
  for (const QString& keyword : {QStringLiteral("（请输入关键词）"), QString()}) {
    MemoryResultsList& list = window_->results();
    for (int c = 0; c < 4; ++c) list.insert_column(c, "col" + std::to_string(c), 50);
    list.append_row({"1", "old"});
    window_->work_log().append("old line\r\n");
    messages_.clear();

    start(keyword);
    // Brings the table and the log box up to date at once, so their contents can be read straight
    // after without waiting.
    window_->flush_views();
    EXPECT_EQ(log(), kConnecting);
    EXPECT_EQ(control<QPlainTextEdit>("编辑框1")->toPlainText(),
              QStringLiteral("<<<连接服务器中，请稍后...\n"));
    // The rejected search still empties the rows and restarts the log, but the four columns stay,
    // in the list and in the model.
    EXPECT_EQ(list.row_count(), 0);
    EXPECT_EQ(list.column_count(), 4);
    EXPECT_EQ(window_->results_model()->columnCount(), 4);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
    EXPECT_EQ(messages_[0].title, QStringLiteral("信息："));
    EXPECT_EQ(messages_[0].text, QStringLiteral("请先输入搜索内容！"));
    EXPECT_TRUE(box_->text().isEmpty());
    EXPECT_TRUE(search_button_->isEnabled());
    EXPECT_FALSE(window_->controller().running());
    while (list.column_count() > 0) list.delete_column(0);
  }
}

// A lone space and the placeholder with a trailing space are not taken as empty, so the keyword is
// matched exactly, without trimming; both run the full 5 pages of 20 rows and leave the box's text
// as typed.
TEST_F(SearchTest, KeywordsThatAreNotThePlaceholderStartASearch) {
  for (const QString& keyword : {QStringLiteral(" "), QStringLiteral("（请输入关键词） ")}) {
    start(keyword);
    // search() turns the button off before returning, while the engine is still running.
    EXPECT_FALSE(search_button_->isEnabled());
    ASSERT_TRUE(wait_for_end());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(window_->results().row_count(), 100);
    EXPECT_EQ(window_->results_model()->rowCount(), 100);
    // Row 99 shows "测试结果 100": row texts count from 1.
    EXPECT_EQ(window_->results_model()->index(99, 1).data().toString(),
              QStringLiteral("测试结果 100"));
    EXPECT_EQ(box_->text(), keyword);
  }
}

TEST_F(SearchTest, OldColumnsAreDeletedFromTheLastToTheFirst) {
  MemoryResultsList& list = window_->results();
  for (const char* title : {"A", "B", "C", "D"}) list.insert_column(list.column_count(), title, 40);
  // The observer can run while the engine writes the list, so each snapshot is pushed under the
  // mutex and read under it once the search is over.
  std::mutex mutex;
  std::vector<std::string> headers_after_each_change;
  window_->set_list_observer([&](ListChange change, int) {
    if (change != ListChange::columns) return;
    std::string headers;
    // A bar follows each title, so four columns give "A|B|C|D|" and no columns give an empty
    // string.
    for (int c = 0; c < list.column_count(); ++c) headers += list.header_text(c) + "|";
    std::lock_guard lock(mutex);
    headers_after_each_change.push_back(headers);
  });
  start(QStringLiteral("columns"));
  ASSERT_TRUE(wait_for_end());
  window_->set_list_observer({});
  std::lock_guard lock(mutex);
  // Only the first four snapshots are checked; later ones come from the engine adding its own
  // columns.
  ASSERT_GE(headers_after_each_change.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(headers_after_each_change.begin(),
                                     headers_after_each_change.begin() + 4),
            (std::vector<std::string>{"A|B|C|", "A|B|", "A|", ""}));
  // The engine's own columns and widths reach the table's header.
  auto* view = control<QTableView>("超级列表框1");
  ASSERT_EQ(view->model()->columnCount(), 2);
  EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(),
            QStringLiteral("标题（右击下载）"));
  EXPECT_EQ(view->columnWidth(0), 30);
  EXPECT_EQ(view->columnWidth(1), 350);
}

// A pause with no search running still gives the button back, and it does not carry over: the next
// search loads all five pages and writes the all-loaded line.
TEST_F(SearchTest, PauseWithoutASearchEnablesSearchAndTheNextSearchRunsToTheEnd) {
  search_button_->setEnabled(false);
  window_->pause();
  EXPECT_TRUE(search_button_->isEnabled());
  start(QStringLiteral("after pause"));
  ASSERT_TRUE(wait_for_end());
  EXPECT_EQ(window_->results().row_count(), 100);
  EXPECT_TRUE(log().ends_with(gbk("<<<本次搜索内容全部加载完毕，共加载5页内容\r\n")));
}

TEST_F(SearchTest, PauseDuringASearchKeepsItsRowsAndTheEngineWritesItsStopLine) {
  // The digits make each page wait 300 ms, so the pause lands between pages.
  start(QStringLiteral("slow 300"));
  MemoryResultsList& list = window_->results();
  ASSERT_TRUE(wait_until([&] { return list.row_count() >= 20; }));
  window_->pause();
  EXPECT_TRUE(search_button_->isEnabled());  // at once, before the engine stops
  ASSERT_TRUE(wait_for_end());

  const int rows = list.row_count();
  EXPECT_GE(rows, 20);
  EXPECT_LT(rows, 100);
  // Pages land whole: 40 rows, for example, means two pages, and the stop line then reads 2.
  EXPECT_EQ(rows % 20, 0);
  EXPECT_TRUE(log().ends_with(gbk("<<<本次加载完毕，共加载") + std::to_string(rows / 20) +
                              gbk("页内容\r\n")))
      << gbk_to_utf8(log());
  window_->flush_views();
  EXPECT_EQ(window_->results_model()->rowCount(), rows);
  EXPECT_EQ(window_->results_model()->index(rows - 1, 0).data().toString(), QString::number(rows));
}

TEST_F(SearchTest, ASecondSearchNeverInterleavesRowsWithTheFirst) {
  // The first search waits 120 ms a page; after the pause, a second search starts while the first
  // engine may still be between pages.
  start(QStringLiteral("first 120"));
  ASSERT_TRUE(wait_until([&] { return window_->results().row_count() >= 20; }));
  window_->pause();  // gives the button back, as a user would need to
  start(QStringLiteral("second"));
  ASSERT_TRUE(wait_for_end());
  QTest::qWait(300);  // the first engine's next page would have landed by now

  MemoryResultsList& list = window_->results();
  ASSERT_EQ(list.row_count(), 100);
  // Rows 1 to 100 in order, with no row from the first search mixed in.
  for (int row = 0; row < 100; ++row) {
    ASSERT_EQ(list.cell_text(row, 0), std::to_string(row + 1)) << row;
  }
  const std::string text = log();
  // The connecting line appears once, at the start: the second search restarted the log, and the
  // first engine wrote neither another connecting line nor its stop line.
  EXPECT_EQ(text.find(kConnecting), 0u);
  EXPECT_EQ(text.find(kConnecting, 1), std::string::npos);
  EXPECT_EQ(text.find(gbk("<<<本次加载完毕")), std::string::npos) << gbk_to_utf8(text);
  window_->flush_views();
  EXPECT_EQ(window_->results_model()->rowCount(), 100);
}

// "quick" has no digits and so no page delay. wait() lets its engine finish while its request to
// enable the button is still queued; the request, delivered during the 200 ms-per-page search,
// must leave the button off.
TEST_F(SearchTest, ALateButtonRequestOfAnEndedSearchDoesNotEnableSearchDuringANewerOne) {
  start(QStringLiteral("quick"));
  // The engine ends and posts its request; the UI thread has not seen it yet.
  window_->controller().wait();
  start(QStringLiteral("slow 200"));
  EXPECT_FALSE(search_button_->isEnabled());
  QTest::qWait(100);  // delivers the older search's request
  EXPECT_FALSE(search_button_->isEnabled());
  EXPECT_TRUE(window_->controller().running());
  // Paused so the test does not sit through five slow pages.
  window_->pause();
  ASSERT_TRUE(wait_for_end());
}

// Very long text, control characters, a lone surrogate, characters GBK cannot encode, and 6000
// bytes of CJK text must each still run the five pages. Each must also leave a GBK keyword that is
// not empty.
TEST_F(SearchTest, HostileKeywordsRunWithoutHarm) {
  QString control_characters;
  for (char16_t c = 1; c < 32; ++c) control_characters += QChar(c);
  const QString keywords[] = {
      QString(10000, QLatin1Char('k')),
      control_characters + QStringLiteral("\x7f"),
      QString(QChar(0xD800)) + QStringLiteral("lone surrogate"),
      QStringLiteral("emoji 😀 and ✓ outside GBK"),
      QString(3000, QChar(0x4E2D)),  // 中 × 3000: 6000 GBK bytes
  };
  for (const QString& keyword : keywords) {
    start(keyword);
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(window_->results().row_count(), 100);
    EXPECT_FALSE(window_->keyword_gbk().empty());
  }
}

}  // namespace
}  // namespace trovix::testing
