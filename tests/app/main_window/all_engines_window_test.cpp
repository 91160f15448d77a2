// "全部引擎" in the window, over the site simulator: the choice clicked as a
// user would, the merged rows with their 来源 in the table as they come, each
// source's link offered on a row several engines listed, the filter and the
// exports over the merged list, Pause, a new search during one, and the
// Search button coming back once, when the last engine has ended.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <fstream>
#include <sstream>

#include "app/app_fixture.h"
#include "app/common/gui_text.h"
#include "app/common/tab_control.h"
#include "app/main_window/popup_menus.h"
#include "app/main_window/results_view.h"
#include "app/results/result_actions.h"
#include "search/merged_results.h"
#include "support/simulator_suite.h"
#include "web/codec.h"
#include "web/web_request.h"

namespace trovix::testing {
namespace {

// Counts the times the watched button turns enabled.
class EnabledCounter : public QObject {
 public:
  explicit EnabledCounter(QPushButton* button) : QObject(button), button_(button) {
    button->installEventFilter(this);
  }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::EnabledChange && button_->isEnabled())
      ++count_;
    return false;
  }

 private:
  QPushButton* button_;
  int count_ = 0;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size()))
    ++count;
  return count;
}

class AllEnginesWindowTest : public SimulatorSuite<WindowTest> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    set_web_ca_file(sim_->ca_file());
    ServiceAddresses addresses = test_addresses(temp_);
    ASSERT_TRUE(load_service_addresses(sim_->services_file(), addresses).empty());
    addresses.timeout_seconds = 2;  // a stalling site is given up on quickly
    window_ = std::make_unique<MainWindow>(addresses, program_engines());
    record_desktop();
    DesktopHooks& hooks = window_->hooks();
    hooks.run_tip_window = [this](QWidget*) { ++tips_; };
    hooks.question = [](const QString&, const QString&) { return false; };
    hooks.choose_save_file = [this](const QString&, const QString&) { return chosen_; };
    window_->show();
    search_button_ = control<QPushButton>("按钮1");
    comebacks_ = new EnabledCounter(search_button_);
  }
  void TearDown() override {
    set_latency(0);
    WindowTest::TearDown();
  }

  static void set_latency(int ms) {
    web_request(sim_->http_base() + "/sim/latency?ms=" + std::to_string(ms));
  }

  // As a user does it: click the choice and the keyword box, type, click 搜索.
  void search_all(const QString& keyword) {
    QTest::mouseClick(window_->work_page().all_engines, Qt::LeftButton);
    ASSERT_TRUE(window_->all_engines_checked());
    search_with_choice(keyword);
  }
  void search_with_choice(const QString& keyword) {
    QLineEdit* box = control<QLineEdit>("编辑框2");
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, keyword);
    QTest::mouseClick(search_button_, Qt::LeftButton);
  }
  bool wait_for_end(int ms = 20000) {
    return wait_until([this] { return !window_->all_engines_search().running(); }, ms) &&
           wait_until([this] { return search_button_->isEnabled(); }, ms);
  }
  std::string log() const { return window_->work_log().text(); }
  QString shown(int row, int column) const {
    return window_->results_model()->index(row, column).data().toString();
  }
  // The first table row whose sources satisfy `wanted`, -1 when none does.
  template <typename Wanted>
  int table_row_where(Wanted wanted) {
    ResultsModel* model = window_->results_model();
    for (int row = 0; row < model->rowCount(); ++row) {
      const int id = window_->results().item_value(model->list_row(row));
      if (wanted(window_->all_engines_search().sources_of(id))) return row;
    }
    return -1;
  }
  // Selects a table row as a click would and opens the right-click menu.
  QMenu* menu_for(int table_row) {
    window_->work_page().results->selectRow(table_row);
    emit window_->work_page().results->customContextMenuRequested({10, 10});
    QMenu* menu = window_->result_actions()->context_menu();
    EXPECT_NE(menu, nullptr);
    return menu;
  }

  QPushButton* search_button_ = nullptr;
  EnabledCounter* comebacks_ = nullptr;
  int tips_ = 0;
  std::optional<QString> chosen_;
};

TEST_F(AllEnginesWindowTest, TheChoiceIsOneOfTheEnginesGroupAndMovesNoControl) {
  const WorkPage& page = window_->work_page();
  ASSERT_NE(page.all_engines, nullptr);
  EXPECT_EQ(page.all_engines->text(), QStringLiteral("全部引擎"));
  EXPECT_EQ(page.all_engines->group(), page.engines[0]->group());
  QTest::mouseClick(page.all_engines, Qt::LeftButton);
  EXPECT_TRUE(window_->all_engines_checked());
  EXPECT_EQ(window_->checked_engine(), nullptr);
  for (QRadioButton* engine : page.engines) EXPECT_FALSE(engine->isChecked());
  QTest::mouseClick(page.engines[2], Qt::LeftButton);
  EXPECT_FALSE(window_->all_engines_checked());
  // It overlaps none of the search page's controls, and stays in sight on
  // the secondary page.
  const QRect choice(page.all_engines->mapTo(window_.get(), QPoint()), page.all_engines->size());
  for (const char* name : {"编辑框2", "透明标签4", "透明标签5", "单选框1", "单选框2", "单选框3",
                           "单选框4", "单选框5", "单选框6", "按钮1", "按钮2", "图片框1"}) {
    QWidget* other = control<QWidget>(name);
    const QRect place(other->mapTo(window_.get(), QPoint()), other->size());
    EXPECT_FALSE(choice.intersects(place)) << name;
  }
  page.side_tabs->show_page(QStringLiteral("二次处理"));
  EXPECT_TRUE(page.all_engines->isVisible());
}

TEST_F(AllEnginesWindowTest, AMergedSearchListsRowsWithTheirSourcesAndGivesSearchBackOnce) {
  search_all(QStringLiteral("overlap-x24"));
  EXPECT_FALSE(search_button_->isEnabled());
  ASSERT_TRUE(wait_for_end());
  window_->flush_views();

  ResultsModel* model = window_->results_model();
  const QStringList headers = {QStringLiteral("ID"),       QStringLiteral("标题"),
                               QStringLiteral("收录时间"), QStringLiteral("文件大小"),
                               QStringLiteral("热度"),     QStringLiteral("链接"),
                               QStringLiteral("状态"),     QStringLiteral("来源")};
  ASSERT_EQ(model->columnCount(), headers.size());
  for (int c = 0; c < headers.size(); ++c)
    EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), headers[c]);

  const std::vector<MergedRow> rows = window_->all_engines_search().rows();
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(model->rowCount(), static_cast<int>(rows.size()));
  int shared = 0;
  for (int r = 0; r < model->rowCount(); ++r) {
    const int id = window_->results().item_value(model->list_row(r));
    const auto row =
        std::find_if(rows.begin(), rows.end(), [id](const MergedRow& m) { return m.id == id; });
    ASSERT_NE(row, rows.end()) << r;
    EXPECT_EQ(shown(r, 0), QString::number(r + 1));
    EXPECT_EQ(shown(r, kMergedTitle), from_gbk(row->title));
    // 来源 names every engine that listed it, in engine order.
    QStringList captions;
    for (const MergedSource& source : row->sources) {
      const std::string_view caption = window_->engines().by_number(source.engine)->caption;
      captions << QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    }
    EXPECT_EQ(shown(r, kMergedSources), captions.join(QStringLiteral(" / ")));
    if (row->sources.size() > 1) ++shared;
  }
  EXPECT_GT(shared, 0);

  // Each engine's outcome and the summary reach the log box.
  const QString box = control<QPlainTextEdit>("编辑框1")->toPlainText();
  for (const QString& caption :
       {QStringLiteral("种子引擎1"), QStringLiteral("种子引擎3"), QStringLiteral("网盘引擎2")})
    EXPECT_TRUE(box.contains(QStringLiteral("<<<") + caption + QStringLiteral("：")))
        << caption.toStdString();
  EXPECT_EQ(box.count(QStringLiteral("<<<全部引擎搜索完毕")), 1);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(comebacks_->count(), 1);
}

// The program as installed knows no site yet: one line says which engines
// were skipped and where to set them, and Search comes back.
TEST_F(AllEnginesWindowTest, WithNoSiteSetOneLineSaysSoAndSearchComesBack) {
  window_ = std::make_unique<MainWindow>(test_addresses(temp_), program_engines());
  record_desktop();
  window_->show();
  search_button_ = control<QPushButton>("按钮1");
  comebacks_ = new EnabledCounter(search_button_);
  search_all(QStringLiteral("anything"));
  ASSERT_TRUE(wait_for_end());
  const std::string text = log();
  EXPECT_EQ(count_of(text, "\r\n"), 2) << gbk_to_utf8(text);
  EXPECT_NE(text.find(gbk("的站点还没有设置，已跳过")), std::string::npos) << gbk_to_utf8(text);
  EXPECT_EQ(window_->results().row_count(), 0);
  EXPECT_EQ(window_->results_model()->columnCount(), kMergedColumnCount);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(comebacks_->count(), 1);
}

TEST_F(AllEnginesWindowTest, ARowWithSeveralSourcesOffersEachSourcesLink) {
  search_all(QStringLiteral("overlap-x24"));
  ASSERT_TRUE(wait_for_end());
  window_->flush_views();
  const auto several_torrents = [this](const std::vector<MergedSource>& sources) {
    return sources.size() > 1 &&
           window_->engines().by_number(sources[0].engine)->kind == EngineKind::torrent;
  };
  const int row = table_row_where(several_torrents);
  ASSERT_GE(row, 0);
  const int id = window_->results().item_value(window_->results_model()->list_row(row));
  const std::vector<MergedSource> sources = window_->all_engines_search().sources_of(id);

  QMenu* menu = menu_for(row);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), QStringLiteral("合并右击"));
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  for (const char* caption : {"复制链接", "打开链接"}) {
    SCOPED_TRACE(caption);
    QAction* item = PopupMenus::item(menu, QString::fromUtf8(caption));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->menu(), nullptr);
    const QList<QAction*> entries = item->menu()->actions();
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(sources.size()));
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string_view engine = window_->engines().by_number(sources[i].engine)->caption;
      EXPECT_TRUE(entries[static_cast<qsizetype>(i)]->text().startsWith(
          QString::fromUtf8(engine.data(), static_cast<qsizetype>(engine.size()))));
    }
    // The last source's entry acts on that source's own link.
    const QString last = from_gbk(sources.back().link);
    const std::size_t opened_before = opened_.size();
    entries.back()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), last);
    if (QString::fromUtf8(caption) == QStringLiteral("打开链接")) {
      ASSERT_EQ(opened_.size(), opened_before + 1);
      EXPECT_EQ(opened_.back(), last);
      EXPECT_EQ(tips_, 1);  // a torrent link: the download-tool check follows
    }
  }

  // A share two cloud-disk engines listed opens without the download-tool check.
  const int share = table_row_where([this](const std::vector<MergedSource>& sources) {
    return sources.size() > 1 &&
           window_->engines().by_number(sources[0].engine)->kind == EngineKind::cloud_disk;
  });
  ASSERT_GE(share, 0);
  QAction* open = PopupMenus::item(menu_for(share), QStringLiteral("打开链接"));
  menu->hide();
  open->menu()->actions().front()->trigger();
  window_->result_actions()->open_link();  // the double-click's path: the row's own link
  EXPECT_EQ(opened_.back(), shown(share, kMergedLink));
  EXPECT_EQ(tips_, 1);

  // A row one engine listed: the items act on its link directly.
  const int single =
      table_row_where([](const std::vector<MergedSource>& sources) { return sources.size() == 1; });
  ASSERT_GE(single, 0);
  QAction* copy = PopupMenus::item(menu_for(single), QStringLiteral("复制链接"));
  menu->hide();
  EXPECT_EQ(copy->menu(), nullptr);
  copy->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), shown(single, kMergedLink));
  EXPECT_EQ(messages_.back().text, QStringLiteral("下载链接已复制到剪辑版！"));
}

// Engine 3's detail pages never answer and Pause drops them: its hits stand
// alone on their detail pages, and only their rows offer 打开种子.
TEST_F(AllEnginesWindowTest, OpenTorrentIsOfferedForARowStillOnItsDetailPage) {
  search_all(QStringLiteral("overlap-stalldetail-x8"));
  ASSERT_TRUE(wait_until([this] {
    return table_row_where([](const std::vector<MergedSource>& sources) {
             return sources.size() == 1 && sources[0].engine == 3;
           }) >= 0;
  }));
  QTest::mouseClick(control<QPushButton>("按钮2"), Qt::LeftButton);
  ASSERT_TRUE(wait_for_end());
  window_->flush_views();
  const int detail = table_row_where([](const std::vector<MergedSource>& sources) {
    return sources.size() == 1 && sources[0].engine == 3;
  });
  ASSERT_GE(detail, 0);
  EXPECT_TRUE(shown(detail, kMergedLink).contains(QStringLiteral("/wiki/stall-")));
  EXPECT_TRUE(PopupMenus::item(menu_for(detail), QStringLiteral("打开种子"))->isVisible());
  const int other = table_row_where(
      [](const std::vector<MergedSource>& sources) { return sources.front().engine != 3; });
  ASSERT_GE(other, 0);
  QMenu* menu = menu_for(other);
  EXPECT_FALSE(PopupMenus::item(menu, QStringLiteral("打开种子"))->isVisible());
  menu->hide();
}

TEST_F(AllEnginesWindowTest, TheFilterAndBothExportsWorkOnTheMergedList) {
  search_all(QStringLiteral("overlap-x24"));
  ASSERT_TRUE(wait_for_end());
  window_->flush_views();
  const int rows = window_->results_model()->rowCount();
  const WorkPage& page = window_->work_page();
  // Rows are one per resource already: "去除重复" hides none; validity
  // applies, the shares among them being checked.
  page.unique_box->setChecked(true);
  EXPECT_EQ(window_->results_model()->rowCount(), rows);
  EXPECT_TRUE(page.valid_only_box->isEnabled());
  page.valid_only_box->setChecked(true);
  const int valid = window_->results_model()->rowCount();
  EXPECT_GT(valid, 0);
  EXPECT_LT(valid, rows);
  for (int r = 0; r < valid; ++r) EXPECT_EQ(shown(r, kMergedState), QStringLiteral("有效"));

  // The exports write the rows shown, 来源 among their columns.
  chosen_ = QString::fromStdString((temp_ / "merged").string());
  for (const auto kind : {ResultActions::ExportKind::text, ResultActions::ExportKind::table})
    window_->result_actions()->start_export(kind);
  ASSERT_TRUE(wait_until([this] {
    return std::filesystem::exists(temp_ / "merged.txt") &&
           std::filesystem::exists(temp_ / "merged.xls") &&
           !window_->result_actions()->export_running();
  }));
  const std::string text = read_file(temp_ / "merged.txt");
  EXPECT_EQ(count_of(text, "\r\n"), valid);
  const std::string first_line = text.substr(0, text.find("\r\n"));
  EXPECT_TRUE(first_line.ends_with(to_gbk(shown(0, kMergedSources)) + ","));
  const std::string table = read_file(temp_ / "merged.xls");
  EXPECT_NE(table.find("<th>" + gbk("来源") + "</th>"), std::string::npos) << table.substr(0, 300);
}

TEST_F(AllEnginesWindowTest, PauseStopsEveryEngineAndSearchComesBackOnce) {
  set_latency(40);
  search_all(QStringLiteral("overlap-x400"));
  // Rows show while the engines are still loading.
  ASSERT_TRUE(wait_until([this] { return window_->results_model()->rowCount() >= 30; }));
  EXPECT_TRUE(window_->all_engines_search().running());
  QTest::mouseClick(control<QPushButton>("按钮2"), Qt::LeftButton);
  EXPECT_TRUE(search_button_->isEnabled());  // at once, as for one engine
  ASSERT_TRUE(wait_for_end());
  window_->flush_views();
  const int rows = window_->results().row_count();
  const std::string after = log();
  EXPECT_EQ(count_of(after, gbk("<<<全部引擎已暂停：")), 1) << gbk_to_utf8(after);
  QTest::qWait(300);
  window_->flush_views();
  EXPECT_EQ(window_->results().row_count(), rows);
  EXPECT_EQ(window_->results_model()->rowCount(), rows);
  EXPECT_EQ(log(), after);
  EXPECT_EQ(comebacks_->count(), 1);
}

// While a stalled engine runs, the others' endings leave Search disabled.
TEST_F(AllEnginesWindowTest, SearchComesBackOnceWhenTheLastEngineHasEnded) {
  search_all(QStringLiteral("overlap-stallsite2-failsite4-x8"));
  ASSERT_TRUE(
      wait_until([this] { return log().find(gbk("<<<种子引擎4：")) != std::string::npos; }));
  if (log().find(gbk("<<<种子引擎2：")) == std::string::npos) {
    QTest::qWait(50);
    EXPECT_FALSE(search_button_->isEnabled());
  }
  ASSERT_TRUE(wait_for_end());
  const std::string text = log();
  EXPECT_NE(text.find(gbk("<<<种子引擎2：失败")), std::string::npos) << gbk_to_utf8(text);
  EXPECT_NE(text.find(gbk("<<<种子引擎4：失败")), std::string::npos);
  EXPECT_NE(text.find(gbk("失败的引擎：种子引擎2、种子引擎4")), std::string::npos);
  EXPECT_GT(window_->results().row_count(), 0);
  QTest::qWait(200);
  EXPECT_EQ(comebacks_->count(), 1);
}

// Pause, then at once a new search: merged again, or one engine. Nothing of
// the first lands afterwards.
TEST_F(AllEnginesWindowTest, ANewSearchReplacesTheRunningOne) {
  for (const bool merged_again : {true, false}) {
    SCOPED_TRACE(merged_again);
    set_latency(30);
    search_all(QStringLiteral("overlap-old-x300"));
    ASSERT_TRUE(wait_until([this] { return window_->results().row_count() >= 10; }));
    QTest::mouseClick(control<QPushButton>("按钮2"), Qt::LeftButton);
    set_latency(0);
    if (merged_again) {
      search_all(QStringLiteral("overlap-new-x12"));
    } else {
      QTest::mouseClick(window_->work_page().engines[1], Qt::LeftButton);
      search_with_choice(QStringLiteral("overlap-new-x12"));
    }
    ASSERT_TRUE(wait_until([this] {
      return !window_->all_engines_search().running() && !window_->controller().running() &&
             search_button_->isEnabled();
    }));
    QTest::qWait(300);  // the old engines' next pages would have landed by now
    window_->flush_views();
    const std::string text = log();
    EXPECT_EQ(text.find(gbk("<<<连接服务器中，请稍后...\r\n"), 1), std::string::npos);
    EXPECT_EQ(text.find(gbk("已暂停")), std::string::npos) << gbk_to_utf8(text);
    MemoryResultsList& list = window_->results();
    const int title = merged_again ? kMergedTitle : 1;
    ASSERT_GT(list.row_count(), 0);
    for (int r = 0; r < list.row_count(); ++r)
      EXPECT_NE(list.cell_text(r, title).find("overlap-new"), std::string::npos) << r;
    EXPECT_EQ(list.column_count(), merged_again ? kMergedColumnCount : 5);
    EXPECT_EQ(window_->results_model()->rowCount(), list.row_count());
  }
}

}  // namespace
}  // namespace trovix::testing
