// The "更多引擎" choice over engines defined as data files: a definition of
// the simulator's UTF-8 torrent index chosen there searches like any engine
// (its columns, its rows, its menu, the filter), a broken definition is not
// offered and its problems reach the log, and without definitions the choice
// is disabled with a tip. The sites page's side is in tests/app/sites.
#include "app/main_window/more_engines.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <fstream>

#include "app/app_fixture.h"
#include "app/defined_engines_fixture.h"
#include "app/main_window/defined_engines_notes.h"
#include "app/main_window/results_view.h"
#include "app/main_window/startup.h"
#include "app/results/magnet_window.h"
#include "app/results/result_actions.h"
#include "support/simulator_suite.h"
#include "web/codec.h"

namespace trovix::testing {
namespace {

// Before the window opens, the fixture writes two definition files: a sound one pointing at the
// simulator's /d1/ path and a broken one. open_window reads both, and the three controls are then
// found by object name.
class MoreEnginesTest : public SimulatorSuite<DefinedEnginesWindowTest> {
 protected:
  void SetUp() override {
    DefinedEnginesWindowTest::SetUp();
    write_definition("a_good.toml", d1_definition("d1bt", "种子站D1", http("/d1/")));
    write_definition("b_broken.toml", broken_definition());
    open_window();
    window_->show();
    more_ = control<QRadioButton>("更多引擎");
    list_ = control<QComboBox>("更多引擎列表");
    search_button_ = control<QPushButton>("按钮1");
  }

  QRadioButton* more_ = nullptr;
  QComboBox* list_ = nullptr;
  QPushButton* search_button_ = nullptr;
};

TEST_F(MoreEnginesTest, TheChoiceListsOnlySoundDefinitionsAndMovesNoDescribedControl) {
  ASSERT_NE(more_, nullptr);
  ASSERT_NE(list_, nullptr);
  EXPECT_TRUE(more_->isEnabled());
  // Only one entry: the broken definition is left out, not listed as disabled.
  ASSERT_EQ(list_->count(), 1);  // the broken one is not offered
  EXPECT_EQ(list_->itemText(0), QStringLiteral("种子站D1"));
  // The six buttons keep their places and engine 2 stays checked at start.
  EXPECT_EQ(control<QRadioButton>("单选框1")->geometry(), QRect(11, 89, 88, 32));
  EXPECT_EQ(control<QRadioButton>("单选框6")->geometry(), QRect(116, 156, 80, 32));
  EXPECT_TRUE(control<QRadioButton>("单选框2")->isChecked());
  EXPECT_FALSE(more_->isChecked());
  // Inside the work page, clear of the results list and the side panel.
  const QRect results = control<QWidget>("超级列表框1")->geometry();
  const QRect side = control<QWidget>("高级选择夹2")->geometry();
  for (QWidget* w : {static_cast<QWidget*>(more_), static_cast<QWidget*>(list_)}) {
    EXPECT_FALSE(w->geometry().intersects(results));
    EXPECT_FALSE(w->geometry().intersects(side));
  }
  // One choice at a time: checking 更多引擎 unchecks engine 2 and back.
  list_->activated(0);
  EXPECT_TRUE(more_->isChecked());
  EXPECT_FALSE(control<QRadioButton>("单选框2")->isChecked());
  ASSERT_NE(window_->checked_engine(), nullptr);
  EXPECT_EQ(window_->checked_engine()->services_key, "d1bt");
  // Checking a built-in button unchecks 更多引擎 again, so only one engine is ever chosen.
  control<QRadioButton>("单选框3")->setChecked(true);
  EXPECT_FALSE(more_->isChecked());
  EXPECT_EQ(window_->checked_engine(), window_->engines().by_number(3));
}

TEST_F(MoreEnginesTest, AChosenDefinitionSearchesPagesUntilAShortOneWithItsColumnsAndMenu) {
  ASSERT_TRUE(choose_defined_engine(window_->work_page(), window_->engines(),
                                    window_->engines().defined().front()));
  control<QLineEdit>("编辑框2")->setText(QStringLiteral("ubuntu20"));
  search_button_->click();
  // The search button becomes usable again when the search ends. The long timeout covers the
  // simulator fetching every detail page.
  ASSERT_TRUE(wait_until([this] { return search_button_->isEnabled(); }, 30000));
  window_->flush_views();
  const MemoryResultsList& list = window_->results();
  // Fifteen hits on page 1, five on the short page 2: every hit once.
  ASSERT_EQ(list.row_count(), 20);
  ASSERT_EQ(list.column_count(), 6);
  EXPECT_EQ(list.header_text(1), gbk("标题（右击下载）"));
  EXPECT_EQ(list.header_text(5), gbk("磁力链接"));
  // Rows 0, 14 and 19 are the first and last of page 1 and the last of page 2, and IDs number from
  // 1 across pages.
  for (int row : {0, 14, 19}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(list.cell_text(row, 0), std::to_string(row + 1));
    EXPECT_NE(list.cell_text(row, 1).find("ubuntu20"), std::string::npos);  // <mark> cleaned
    EXPECT_EQ(list.cell_text(row, 1).find("<mark>"), std::string::npos);
    // rfind(prefix, 0) == 0 is a starts-with check: column 4 holds the detail page's address.
    EXPECT_EQ(list.cell_text(row, 4).rfind(http("/d1/torrent/"), 0), 0u);
    EXPECT_EQ(list.cell_text(row, 5).rfind("magnet:?xt=urn:btih:", 0), 0u);  // from its detail page
  }
  EXPECT_EQ(window_->results_model()->rowCount(), 20);
  // The context menu and the filter follow the defined engine.
  EXPECT_EQ(window_->result_actions()->context_menu(), window_->popup_menus().normal);
  control<QLineEdit>("编辑框10")->setText(QStringLiteral("-ubuntu20"));
  // The filter may apply after setText returns, so the test waits for every row to be hidden and
  // then for all 20 to come back.
  ASSERT_TRUE(wait_until([this] { return window_->results_model()->rowCount() == 0; }));
  control<QLineEdit>("编辑框10")->clear();
  ASSERT_TRUE(wait_until([this] { return window_->results_model()->rowCount() == 20; }));
}

TEST_F(MoreEnginesTest, EveryProblemOfAnUnofferedDefinitionIsOneLogLineAfterTheReadyLines) {
  Startup startup(*window_);
  // Stubs the update check to succeed, so the startup steps run to their ready line without a
  // network call.
  startup.steps().run_update_check = [] { return true; };
  ASSERT_TRUE(startup.run());
  // The definition problem lines are appended after startup, which is why they must come after the
  // ready line.
  for (const std::string& line : definition_log_lines(*loaded_)) window_->work_log().append(line);
  const std::string log = window_->work_log().text();
  const std::string broken = (folder_ / "b_broken.toml").string();
  const std::size_t ready = log.find(gbk("<<<程序初始化完成"));
  const std::size_t first = log.find(gbk("<<<引擎定义未启用：") + broken + ":");
  ASSERT_NE(ready, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(ready, first);
  // Two problems, two lines, each "FILE:LINE: message".
  EXPECT_NE(log.find(gbk("<<<引擎定义未启用：") + broken + ":", first + 1), std::string::npos);
  // The good definition is never named in the log.
  EXPECT_EQ(log.find("a_good.toml"), std::string::npos);
}

TEST_F(MoreEnginesTest, OpenTorrentReadsTheDefinedEnginesOwnDetailPageWithItsOwnMarkers) {
  write_definition("c_window.toml",
                   d1_definition("d1win", "种子站D1详情", http("/d1/"), D1Magnet::window));
  // Opens the window again so that it reads the third definition written just above.
  open_window();
  const EngineRow* engine = window_->engines().by_name("d1win");
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(choose_defined_engine(window_->work_page(), window_->engines(), engine));
  control<QLineEdit>("编辑框2")->setText(QStringLiteral("ubuntu3"));
  window_->search();
  ASSERT_TRUE(wait_until([this] { return !window_->controller().running(); }, 30000));
  MemoryResultsList& list = window_->results();
  ASSERT_EQ(list.row_count(), 3);
  EXPECT_EQ(window_->result_actions()->context_menu(), window_->popup_menus().torrent);
  list.select_row(1);
  const std::string detail = list.cell_text(1, engine->detail_column());
  // The hash is the 40 characters after the last '/' of the detail address, and the shown link
  // must begin with it.
  const std::string hash = detail.substr(detail.rfind('/') + 1, 40);
  QString shown;
  // open_torrent does not return while the magnet window is open, so this queued check runs inside
  // it. It waits for extraction to finish, reads the link and then closes the window.
  QTimer::singleShot(0, [&] {
    auto* magnet = window_->findChild<MagnetWindow*>();
    ASSERT_NE(magnet, nullptr);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return magnet->state() != MagnetWindow::State::extracting; }, 10000));
    shown = magnet->link_box()->text();
    magnet->close_button()->click();
  });
  window_->result_actions()->open_torrent();
  EXPECT_TRUE(shown.startsWith(QString::fromStdString("magnet:?xt=urn:btih:" + hash)))
      << shown.toStdString();
}

// Writes no definitions in SetUp, so each test writes its own file or none before open_window.
class NoDefinitionsTest : public DefinedEnginesWindowTest {};

TEST_F(NoDefinitionsTest, ALongCaptionIsCutInTheDropDownAndWholeInItsTip) {
  const std::string caption(4000, 'w');
  write_definition("long.toml", d1_definition("long", caption, "http://127.0.0.1:9/d1/"));
  open_window();
  auto* list = control<QComboBox>("更多引擎列表");
  ASSERT_EQ(list->count(), 1);
  // A 4000-character caption is cut below 200 characters with an ellipsis in the drop-down, while
  // the tooltip role keeps the whole caption.
  EXPECT_LT(list->itemText(0).size(), 200);
  EXPECT_TRUE(list->itemText(0).contains(QStringLiteral("…")));
  EXPECT_TRUE(
      list->itemData(0, Qt::ToolTipRole).toString().startsWith(QString::fromStdString(caption)));
}

TEST_F(NoDefinitionsTest, WithoutDefinitionsTheChoiceIsDisabledWithATip) {
  open_window();
  auto* more = control<QRadioButton>("更多引擎");
  auto* list = control<QComboBox>("更多引擎列表");
  ASSERT_NE(more, nullptr);
  EXPECT_FALSE(more->isEnabled());
  EXPECT_FALSE(list->isEnabled());
  EXPECT_EQ(list->count(), 0);
  // The tip names the --engines option, and engine 2 stays the starting choice.
  EXPECT_TRUE(more->toolTip().contains(QStringLiteral("--engines")));
  EXPECT_EQ(window_->checked_engine(), window_->engines().by_number(2));
}

}  // namespace
}  // namespace trovix::testing
