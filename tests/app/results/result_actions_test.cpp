// The result actions in the window: the menu per engine, copy and open with
// the clipboard, the double-click, the header-click sort and the export flow
// with a cancelled and an accepted dialog.
#include "app/results/result_actions.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QUrl>
#include <fstream>
#include <sstream>

#include "app/app_fixture.h"
#include "app/main_window/results_view.h"
#include "web/codec.h"

namespace trovix::testing {
namespace {

// Fixture for the result actions; SetUp swaps the window's desktop hooks for recorders, so tip
// windows, questions and save dialogs are counted or logged instead of shown, and tests steer the
// replies through answer_ok_ and chosen_.
class ResultActionsTest : public WindowTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first because it creates window_, which every later line of SetUp reads.
    WindowTest::SetUp();
    actions_ = window_->result_actions();
    ASSERT_NE(actions_, nullptr);
    DesktopHooks& hooks = window_->hooks();
    hooks.run_tip_window = [this](QWidget*) { ++tips_; };
    // Each question is logged with the Question icon and answered with answer_ok_, so setting it
    // to false makes the code under test see Cancel.
    hooks.question = [this](const QString& title, const QString& text) {
      messages_.push_back({QMessageBox::Question, title, text});
      return answer_ok_;
    };
    // The dialog records "folder|filter" (for example the default folder followed by "|*.txt") and
    // returns chosen_; an empty optional stands for a dialog the user cancelled.
    hooks.choose_save_file = [this](const QString& folder, const QString& filter) {
      dialogs_.push_back(folder + QStringLiteral("|") + filter);
      return chosen_;
    };
  }

  // Six columns, each cell naming its row and column ("r0c4"), and a title
  // per row in column 1.
  void fill(const std::vector<std::string>& titles, int columns = 6) {
    // Builds the columns as col0, col1, … at width 60, then one row per title; with the default
    // six columns, row 1 reads r1c0, title, r1c2, r1c3, r1c4, r1c5.
    MemoryResultsList& list = window_->results();
    for (int c = 0; c < columns; ++c) list.insert_column(c, "col" + std::to_string(c), 60);
    for (std::size_t r = 0; r < titles.size(); ++r) {
      std::vector<std::string> cells;
      for (int c = 0; c < columns; ++c)
        cells.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
      // Overwriting cells[1] needs columns to be at least 2.
      cells[1] = titles[r];
      list.append_row(cells);
    }
    // Flushing makes the Qt model show the list before a test reads the view or its model.
    window_->flush_views();
  }

  // Checks the radio button of engine `engine` (1, 2, …), or none for 0.
  void check_engine(int engine) {
    // The engines are numbered from 1 while the button vector starts at 0, so engine 3 is
    // buttons[2].
    const std::vector<QRadioButton*>& buttons = window_->work_page().engines;
    // With no engine, the group must allow every button to be unchecked.
    buttons[0]->group()->setExclusive(engine != 0);
    // Only the button whose index plus one equals engine is checked, so engine 0 leaves all of
    // them unchecked.
    for (std::size_t i = 0; i < buttons.size(); ++i)
      buttons[i]->setChecked(static_cast<int>(i) + 1 == engine);
    // This confirms that the window reads the same engine from the buttons that the test meant to
    // select.
    ASSERT_EQ(window_->checked_engine(),
              engine == 0 ? nullptr : window_->engines().by_number(engine));
  }

  static QString clipboard_text() { return QGuiApplication::clipboard()->text(); }

  ResultActions* actions_ = nullptr;
  // This counts calls to run_tip_window, which the open tests expect for some engines only.
  int tips_ = 0;
  bool answer_ok_ = true;
  // This is the path the save dialog returns; reset() makes the dialog act as cancelled.
  std::optional<QString> chosen_;
  // One entry per save dialog, in the form folder|filter.
  std::vector<QString> dialogs_;
};

// A right-click opens the menu of the checked engine: engines 1, 2, 4, 5 and 6 share the five-item
// menu, engine 3 gets the one-item torrent menu, and engine 0 gets no menu.
TEST_F(ResultActionsTest, RightClickShowsTheCheckedEnginesMenu) {
  fill({"a"});
  struct Case {
    int engine;
    const char* menu;  // object name, "" for none
    int items;
  };
  const Case cases[] = {{1, "普通右击", 5}, {2, "普通右击", 5}, {3, "torrent右击", 1},
                        {4, "普通右击", 5}, {5, "普通右击", 5}, {6, "普通右击", 5},
                        {0, "", 0}};
  QTableView* view = window_->work_page().results;
  window_->show();
  for (const Case& c : cases) {
    check_engine(c.engine);
    QMenu* menu = actions_->context_menu();
    // With no engine checked there is no menu, and the context-menu signal must leave no popup
    // active.
    if (c.items == 0) {
      EXPECT_EQ(menu, nullptr);
      emit view->customContextMenuRequested({10, 10});
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      continue;
    }
    ASSERT_NE(menu, nullptr) << c.engine;
    EXPECT_EQ(menu->objectName(), QString::fromUtf8(c.menu));
    EXPECT_EQ(menu->actions().size(), c.items);
    // The signal is emitted directly, so no real right mouse button is needed; the menu must be
    // visible afterwards.
    emit view->customContextMenuRequested({10, 10});
    EXPECT_TRUE(menu->isVisible()) << c.engine;
    // The menu is hidden so that the next case starts with no popup open.
    menu->hide();
  }
  // The torrent menu's single action is captioned 打开种子.
  const QStringList torrent_items{QStringLiteral("打开种子")};
  QStringList captions;
  for (QAction* a : window_->popup_menus().torrent->actions()) captions << a->text();
  EXPECT_EQ(captions, torrent_items);
}

// The copy action takes the link column of the checked engine (engine 2 uses column 4, engine 6
// uses column 3) and reports success or failure in a message.
TEST_F(ResultActionsTest, CopyTakesTheEnginesLinkColumnAndSaysSo) {
  fill({gbk("中文标题"), "b"});
  // The cell holds GBK bytes, but the clipboard must hold the decoded Unicode text, so copying
  // converts from GBK.
  window_->results().set_cell_text(0, 4, gbk("magnet:?xt=urn:btih:中文"));
  window_->results().select_row(0);
  check_engine(2);
  actions_->copy_link();
  EXPECT_EQ(clipboard_text(), QStringLiteral("magnet:?xt=urn:btih:中文"));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Information);
  EXPECT_EQ(messages_[0].title, QStringLiteral("信息："));
  EXPECT_EQ(messages_[0].text, QStringLiteral("下载链接已复制到剪辑版！"));

  check_engine(6);
  actions_->copy_link();
  // Engine 6 reads column 3, so row 0 yields r0c3.
  EXPECT_EQ(clipboard_text(), QStringLiteral("r0c3"));

  // No selected row, or a column set without the link column: empty, and success.
  window_->results().select_row(-1);
  actions_->copy_link();
  EXPECT_EQ(clipboard_text(), QString());
  window_->results().select_row(1);
  // Deleting column 5 leaves five columns, which removes engine 1's link column, so row 1 copies
  // as empty.
  window_->results().delete_column(5);
  check_engine(1);
  actions_->copy_link();
  EXPECT_EQ(clipboard_text(), QString());
  EXPECT_EQ(messages_.back().text, QStringLiteral("下载链接已复制到剪辑版！"));

  // A clipboard hook that fails turns the result into the Critical failure message.
  window_->hooks().set_clipboard = [](const QString&) { return false; };
  actions_->copy_link();
  EXPECT_EQ(messages_.back().icon, QMessageBox::Critical);
  EXPECT_EQ(messages_.back().text, QStringLiteral("下载链接复制失败，请重试！"));

  // The message count is saved so the last step can prove that engine 0 shows nothing at all.
  const std::size_t shown = messages_.size();
  check_engine(0);
  actions_->copy_link();
  EXPECT_EQ(messages_.size(), shown) << "no engine checked: nothing happens";
}

// The open action puts the engine's link column on the clipboard and opens it; engines 3 and 4
// (column 5) also run the tip window once, while engines 5 (column 2) and 6 (column 3) do not.
TEST_F(ResultActionsTest, OpenPutsTheLinkOnTheClipboardOpensItAndChecksForATool) {
  fill({"a", "b"});
  window_->results().select_row(1);
  struct Case {
    int engine;
    const char* link;
    int tips;
  };
  const Case cases[] = {{4, "r1c5", 1}, {5, "r1c2", 0}, {3, "r1c5", 1}, {6, "r1c3", 0}};
  for (const Case& c : cases) {
    check_engine(c.engine);
    // Both recorders are reset for each case, so every engine's result is checked in isolation.
    opened_.clear();
    tips_ = 0;
    actions_->open_link();
    EXPECT_EQ(opened_, std::vector<QString>{QString::fromUtf8(c.link)}) << c.engine;
    EXPECT_EQ(clipboard_text(), QString::fromUtf8(c.link));
    EXPECT_EQ(tips_, c.tips) << c.engine;
  }
  EXPECT_TRUE(messages_.empty()) << "no message on success";

  // For engines 1 and 2, a failing clipboard stops the action before anything opens and shows the
  // Critical open-failure message.
  window_->hooks().set_clipboard = [](const QString&) { return false; };
  for (int engine : {1, 2}) {
    check_engine(engine);
    opened_.clear();
    actions_->open_link();
    EXPECT_TRUE(opened_.empty());
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back().text, QStringLiteral("打开链接失败，请重试！"));
    EXPECT_EQ(messages_.back().icon, QMessageBox::Critical);
  }
}

// A double-click opens the row under the pointer: the centre of row 2, column 1 with engine 5
// opens r2c2, that row's column 2.
TEST_F(ResultActionsTest, DoubleClickOpensTheRowUnderTheMouse) {
  fill({"a", "b", "c"});
  window_->show();
  QTableView* view = window_->work_page().results;
  check_engine(5);
  // The cell's rectangle is valid only once the window is shown and laid out, which the assert
  // checks.
  const QRect cell = view->visualRect(window_->results_model()->index(2, 1));
  ASSERT_TRUE(cell.isValid());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  // The open is awaited for up to 2000 ms rather than checked at once.
  ASSERT_TRUE(wait_until([&] { return !opened_.empty(); }, 2000));
  EXPECT_EQ(opened_.front(), QStringLiteral("r2c2"));
  EXPECT_EQ(tips_, 0);

  check_engine(0);
  opened_.clear();
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  // The 50 ms wait lets any queued handler run, so an empty opened_ shows that nothing was opened
  // and not merely that it came too late.
  QTest::qWait(50);
  EXPECT_TRUE(opened_.empty());
}

// The share item of the normal menu opens exactly one fixed page address when it is triggered.
TEST_F(ResultActionsTest, ShareOpensTheSharePage) {
  check_engine(2);
  QAction* share = PopupMenus::item(window_->popup_menus().normal, QStringLiteral("分享好友"));
  ASSERT_NE(share, nullptr);
  share->trigger();
  EXPECT_EQ(opened_, std::vector<QString>{QStringLiteral("http://127.0.0.1:9/share")});
}

// The first click on the title header sorts descending (c, b, a), and the selection follows row
// "a", which was list row 1 and becomes row 2.
TEST_F(ResultActionsTest, HeaderClickSortsByTitleAndLogsBothLines) {
  fill({"b", "a", "c"});
  window_->results().select_row(1);  // "a"
  window_->show();
  QHeaderView* header = window_->work_page().results->horizontalHeader();
  emit header->sectionClicked(1);
  // Flushing and the 10 ms wait let the sorted list reach the view before the model is read.
  window_->flush_views();
  QTest::qWait(10);
  auto* model = window_->results_model();
  EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("c"));
  EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("b"));
  EXPECT_EQ(model->index(2, 1).data().toString(), QStringLiteral("a"));
  // Column 0 still reads r1c0, which shows that whole rows moved and not just the titles.
  EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("r1c0"));
  EXPECT_EQ(window_->results().selected_row(), 2);
  const QModelIndexList selected = window_->work_page().results->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front().row(), 2);
  EXPECT_TRUE(window_->work_log().text().ends_with(
      gbk("<<<正在进行时间排序，请稍后...\r\n<<<按时间排序成功！\r\n"
          "<<<温馨提示：点击发布时间表头即可快速排序\r\n")));
}

// Clicks a header where a person would: in the middle of its section.
void click_header(QHeaderView* header, int section) {
  // For example, a section at viewport x 60 with width 80 is clicked at x 100, halfway down the
  // header.
  const QPoint middle(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

// Each header sorts by what its column holds; the first click on a section sorts descending and a
// second click on the same section reverses it.
TEST_F(ResultActionsTest, ClickedColumnSortsByWhatItHoldsAndASecondClickReverses) {
  // Engine 1's columns: the sort finds dates, sizes and popularity by their roles.
  MemoryResultsList& list = window_->results();
  const EngineRow& engine = *window_->engines().by_number(1);
  for (int c = 0; c < engine.column_count(); ++c)
    list.insert_column(c, gbk(engine.columns[static_cast<std::size_t>(c)].title), 80);
  // Size descending: 2 GB (4), 1.5 GB (2), 700 MB (1), 90KB (3). Date descending: 1, 4, 2, with
  // the unknown date (3) last in both directions. Popularity descending: 3,000 (2), 450 (3), 12
  // (1), with "-" (4) last.
  const std::vector<std::vector<std::string>> rows{
      {"1", "b", "2024-03-01", "700 MB", "12", "magnet:?1"},
      {"2", "c", "2023-12-31", "1.5 GB", "3,000", "magnet:?2"},
      {"3", "a", gbk("未知"), "90KB", "450", "magnet:?3"},
      {"4", "d", "2024-01-15", "2 GB", "-", "magnet:?4"},
  };
  for (const auto& row : rows) list.append_row(row);
  window_->show();
  window_->flush_views();
  QTest::qWait(10);
  QTableView* view = window_->work_page().results;
  QHeaderView* header = view->horizontalHeader();
  // This lists the ids from column 0 in view order, separated by spaces, for example "4 2 1 3".
  auto ids = [&] {
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
      out << view->model()->index(r, 0).data().toString();
    return out.join(QLatin1Char(' '));
  };
  struct Click {
    int section;
    QString ids;
    Qt::SortOrder order;
    std::string log_end;  // UTF-8
  };
  const Click clicks[] = {
      {3, QStringLiteral("4 2 1 3"), Qt::DescendingOrder, "<<<按文件大小排序成功！\r\n"},
      {3, QStringLiteral("3 1 2 4"), Qt::AscendingOrder, "<<<按文件大小排序成功！\r\n"},
      {2, QStringLiteral("1 4 2 3"), Qt::DescendingOrder, "<<<按收录时间排序成功！\r\n"},
      {2, QStringLiteral("2 4 1 3"), Qt::AscendingOrder, "<<<按收录时间排序成功！\r\n"},
      {4, QStringLiteral("2 3 1 4"), Qt::DescendingOrder, "<<<按人气值排序成功！\r\n"},
      {1, QStringLiteral("4 2 1 3"), Qt::DescendingOrder,
       "<<<按时间排序成功！\r\n<<<温馨提示：点击发布时间表头即可快速排序\r\n"},
      {1, QStringLiteral("3 1 2 4"), Qt::AscendingOrder,
       "<<<按时间排序成功！\r\n<<<温馨提示：点击发布时间表头即可快速排序\r\n"},
  };
  for (const Click& click : clicks) {
    click_header(header, click.section);
    window_->flush_views();
    QTest::qWait(10);
    EXPECT_EQ(ids(), click.ids) << click.section;
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), click.section);
    EXPECT_EQ(header->sortIndicatorOrder(), click.order) << click.section;
    // On failure the GBK log is printed in UTF-8 so it can be read.
    EXPECT_TRUE(window_->work_log().text().ends_with(gbk(click.log_end)))
        << gbk_to_utf8(window_->work_log().text());
  }
  // The "in progress" line is logged before the success line, so only its presence is checked, not
  // its position at the end.
  EXPECT_NE(window_->work_log().text().find(gbk("<<<正在进行人气值排序，请稍后...\r\n")),
            std::string::npos);

  // A new search empties the list: the header no longer claims an order, and
  // the next click on the title starts descending again.
  list.delete_all_rows();
  for (const auto& row : rows) list.append_row(row);
  window_->flush_views();
  QTest::qWait(10);
  EXPECT_FALSE(header->isSortIndicatorShown());
  click_header(header, 1);
  window_->flush_views();
  EXPECT_EQ(ids(), QStringLiteral("4 2 1 3"));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// Sorting while results are still arriving keeps every row: the rows present at the click are
// sorted, and later pages are appended in arrival order.
TEST_F(ResultActionsTest, ASortDuringASearchLosesNoRowAndLaterRowsLandAfter) {
  window_->set_test_engine(true);
  window_->show();
  window_->work_page().keyword_box->setText(QStringLiteral("k80"));  // 80 ms a page
  window_->search();
  MemoryResultsList& list = window_->results();
  // Waiting for 20 rows while the search still runs makes sure the click lands mid-search.
  ASSERT_TRUE(wait_until([&] { return list.row_count() >= 20; }));
  EXPECT_TRUE(window_->controller().running());
  click_header(window_->work_page().results->horizontalHeader(), 1);
  ASSERT_TRUE(wait_until([&] { return !window_->controller().running(); }));
  window_->flush_views();

  ASSERT_EQ(list.row_count(), 100);
  std::vector<int> ids;
  // The vector has 101 slots so ids 1 to 100 index it directly and slot 0 stays unused.
  std::vector<bool> seen(101);
  for (int r = 0; r < 100; ++r) {
    const int id = std::stoi(list.cell_text(r, 0));
    ASSERT_GE(id, 1);
    ASSERT_LE(id, 100);
    EXPECT_FALSE(seen[static_cast<std::size_t>(id)]) << id << " twice";
    seen[static_cast<std::size_t>(id)] = true;
    // Each title must still belong to its own id, which shows that whole rows stayed together.
    EXPECT_EQ(list.cell_text(r, 1), gbk("测试结果 ") + std::to_string(id)) << "row " << r;
    ids.push_back(id);
  }
  // The rows there at the click, by title descending, then the later ones in
  // the order they came.
  bool split_found = false;
  // The split is the row count at the click, which is at least 20; the rows before it must be
  // non-increasing by title under byte-wise string comparison, and every later row r must hold id
  // r+1.
  for (std::size_t split = 20; split <= 100 && !split_found; ++split) {
    bool sorted = true;
    for (std::size_t r = 1; r < split; ++r)
      sorted = sorted &&
               list.cell_text(static_cast<int>(r - 1), 1) >= list.cell_text(static_cast<int>(r), 1);
    bool arrival = true;
    for (std::size_t r = split; r < 100; ++r)
      arrival = arrival && ids[r] == static_cast<int>(r) + 1;
    split_found = sorted && arrival;
  }
  EXPECT_TRUE(split_found);
  EXPECT_TRUE(window_->work_page().results->horizontalHeader()->isSortIndicatorShown());
}

// The file is read in binary mode so that the CR LF line ends can be compared byte for byte.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A cancelled dialog writes no file, shows no message and stops no export, but each attempt still
// logs the ask line once.
TEST_F(ResultActionsTest, CancelledExportWritesAndSaysNothing) {
  fill({"a"});
  check_engine(2);
  const std::string log_before = window_->work_log().text();
  // Resetting chosen_ makes both save dialogs return nothing.
  chosen_.reset();
  actions_->start_export(ResultActions::ExportKind::text);
  actions_->start_export(ResultActions::ExportKind::table);
  QTest::qWait(50);
  EXPECT_FALSE(actions_->export_running());
  EXPECT_TRUE(messages_.empty());
  // The two dialogs open in the default folder with the *.txt filter and then the *.xls filter.
  ASSERT_EQ(dialogs_.size(), 2u);
  const QString folder = QString::fromStdString(window_->addresses().default_folder);
  EXPECT_EQ(dialogs_[0], folder + QStringLiteral("|*.txt"));
  EXPECT_EQ(dialogs_[1], folder + QStringLiteral("|*.xls"));
  const std::string ask = gbk("<<<请先选择数据保存目录！\r\n");
  EXPECT_EQ(window_->work_log().text(), log_before + ask + ask);
  // temp_ must be empty, which proves that no file was created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_),
                          std::filesystem::directory_iterator()),
            0);
}

TEST_F(ResultActionsTest, AcceptedExportsWriteAskAndOpen) {
  // Only three columns are used, so each row is exported as three cells.
  fill({gbk("标题"), "b"}, 3);
  check_engine(1);
  // A name with blanks and Chinese characters, typed with an extension.
  const std::filesystem::path stem = temp_ / "导出 结果.txt";
  chosen_ = QString::fromStdString(stem.string());
  actions_->start_export(ResultActions::ExportKind::text);
  ASSERT_TRUE(wait_until([&] { return !messages_.empty(); }, 5000));
  // The typed ".txt" is kept and the extension is appended again, which gives a name ending in
  // .txt.txt.
  const std::filesystem::path text_file = temp_ / "导出 结果.txt.txt";
  // Cells are joined with commas, each row ends with a comma and CR LF, and the GBK title is
  // written as its raw bytes.
  EXPECT_EQ(read_file(text_file), "r0c0," + gbk("标题") + ",r0c2,\r\nr1c0,b,r1c2,\r\n");
  EXPECT_EQ(messages_[0].title, QStringLiteral("处理结果："));
  EXPECT_EQ(messages_[0].text, QStringLiteral("导出成功，是否立即打开文件"));
  EXPECT_TRUE(window_->work_log().text().ends_with(
      gbk("<<<请先选择数据保存目录！\r\n<<<正在导出中，请不要进行其他操作...\r\n"
          "<<<数据导出成功！\r\n")));
  // Answering OK opens the file once, passed as a local-file URL of the written path.
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(QUrl(opened_[0]).toLocalFile(), QString::fromStdString(text_file.string()));

  // Table export, Cancel on the question: written, not opened, no further log line.
  answer_ok_ = false;
  chosen_ = QString::fromStdString((temp_ / "table").string());
  const std::string log_before = window_->work_log().text();
  actions_->start_export(ResultActions::ExportKind::table);
  ASSERT_TRUE(wait_until([&] { return messages_.size() == 2; }, 5000));
  // The table export appends .xls to "table" and writes an HTML table.
  EXPECT_TRUE(read_file(temp_ / "table.xls").starts_with("<table border=\"1\">\r\n  <tr>\r\n"));
  EXPECT_EQ(window_->work_log().text(), log_before + gbk("<<<请先选择数据保存目录！\r\n"));
  // With Cancel answered, opened_ still holds only the text file.
  EXPECT_EQ(opened_.size(), 1u);

  // A folder that does not exist: both exports say "导出失败 ！".
  for (auto kind : {ResultActions::ExportKind::text, ResultActions::ExportKind::table}) {
    // The parent folder "missing" does not exist, so writing fails for both export kinds.
    chosen_ = QString::fromStdString((temp_ / "missing" / "x").string());
    const std::size_t before = messages_.size();
    actions_->start_export(kind);
    ASSERT_TRUE(wait_until([&] { return messages_.size() == before + 1; }, 5000));
    EXPECT_EQ(messages_.back().icon, QMessageBox::Critical);
    EXPECT_EQ(messages_.back().title, QStringLiteral("处理结果："));
    EXPECT_EQ(messages_.back().text, QStringLiteral("导出失败 ！"));
  }
}

// With no rows, the table export fails and writes no file, while the text export succeeds and
// writes an empty file.
TEST_F(ResultActionsTest, TableExportOfAnEmptyListFails) {
  check_engine(2);
  chosen_ = QString::fromStdString((temp_ / "empty").string());
  actions_->start_export(ResultActions::ExportKind::table);
  ASSERT_TRUE(wait_until([&] { return !messages_.empty(); }, 5000));
  EXPECT_EQ(messages_[0].text, QStringLiteral("导出失败 ！"));
  EXPECT_FALSE(std::filesystem::exists(temp_ / "empty.xls"));
  actions_->start_export(ResultActions::ExportKind::text);
  ASSERT_TRUE(wait_until([&] { return messages_.size() == 2; }, 5000));
  EXPECT_EQ(messages_[1].text, QStringLiteral("导出成功，是否立即打开文件"));
  EXPECT_EQ(read_file(temp_ / "empty.txt"), "");
}

}  // namespace
}  // namespace trovix::testing
