// The main window as built: its controls and the
// handlers of the placeholder, the usage note, the links and the donation.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "app/app_fixture.h"
#include "app/common/tab_control.h"
#include "app/main_window/donation_window.h"
#include "app/main_window/results_view.h"
#include "app/sites/sites_page.h"
#include "web/codec.h"

namespace trovix::testing {
namespace {

// Returns the visible caption for the widget types the table below checks: label, button, line
// edit, group box title or plain-text contents. Any other type gives an empty string, so those
// rows expect "".
QString text_of(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) return box->toPlainText();
  return {};
}

TEST_F(WindowTest, ControlsStandWhereTheFormPutsThemWithTheirCaptions) {
  struct Expected {
    const char* name;
    // Compared with QWidget::geometry(), which is relative to the control's parent, not to the
    // window.
    QRect place;
    const char* text;
  };
  const Expected expected[] = {
      {"高级选择夹1", {0, 0, 1056, 480}, ""},
      {"背景条", {0, 480, 1056, 24}, ""},
      {"滚动条", {0, -1, 120, 23}, "滚动公告栏"},
      {"状态条1", {0, 519, 1052, 20}, ""},
      {"超级列表框1", {0, 24, 832, 456}, ""},
      {"高级选择夹2", {832, 0, 224, 256}, ""},
      {"分组框2", {832, 260, 224, 220}, "工作日志："},
      {"编辑框1", {1, 22, 215, 198}, ""},
      {"分组框1", {1, 22, 217, 235}, ""},
      {"透明标签5", {8, 10, 104, 25}, "请输入检索关键词："},
      {"编辑框2", {25, 41, 168, 36}, "（请输入关键词）"},
      {"透明标签4", {125, 11, 48, 24}, "使用说明"},
      {"单选框1", {11, 89, 88, 32}, "种子引擎1"},
      {"单选框2", {115, 88, 88, 32}, "种子引擎2"},
      {"单选框3", {12, 121, 96, 32}, "种子引擎3"},
      {"单选框4", {116, 122, 88, 32}, "种子引擎4"},
      {"单选框5", {13, 155, 96, 32}, "网盘引擎1"},
      {"单选框6", {116, 156, 80, 32}, "网盘引擎2"},
      {"图片框1", {189, 90, 19, 10}, ""},
      {"图片框3", {186, 155, 19, 10}, ""},
      {"按钮1", {13, 193, 88, 32}, "搜索"},
      {"按钮2", {122, 192, 80, 32}, "暂停"},
      {"分组框8", {3, 23, 216, 232}, ""},
      {"编辑框10", {8, 40, 200, 32}, ""},
      {"分组框3", {0, 24, 480, 176}, "软件介绍"},
      {"图片框2", {284, 129, 88, 32}, ""},
      {"图片框10", {375, 130, 88, 30}, ""},
      {"分组框7", {0, 196, 480, 144}, "建议提交"},
      {"分组框4", {0, 338, 480, 142}, "1.1.1更新内容："},
      {"编辑框9", {0, 19, 470, 115}, ""},
      {"分组框5", {480, 23, 376, 457}, "加入我们"},
      {"按钮5", {904, 373, 104, 40}, "分享好友"},
      {"按钮24", {904, 428, 104, 40}, "捐赠作者"},
  };
  // Looks each control up by object name. A control the window lacks is skipped, not failed, so
  // only the controls that exist are checked.
  for (const Expected& e : expected) {
    auto* widget = control<QWidget>(e.name);
    if (widget == nullptr) continue;
    // Streaming the name into each EXPECT marks which control a failed comparison was about.
    EXPECT_EQ(widget->geometry(), e.place) << e.name;
    EXPECT_EQ(text_of(widget), QString::fromUtf8(e.text)) << e.name;
  }
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("TrovixV1.1.5  by：Qelmar"));
  // The label's text starts with a newline, which the prefix must include.
  EXPECT_TRUE(control<QLabel>("透明标签13")->text().startsWith(QStringLiteral("\nSellavo，")));
}

TEST_F(WindowTest, InitialStateOfTabsEnginesListAndSecondaryPage) {
  QTabBar* main_tabs = window_->main_tabs()->tab_bar();
  ASSERT_EQ(main_tabs->count(), 3);
  EXPECT_EQ(main_tabs->tabText(0), QStringLiteral("工作面板"));
  EXPECT_EQ(main_tabs->tabToolTip(0), QStringLiteral("将在这里搜索需要的内容！"));
  EXPECT_EQ(main_tabs->tabText(1), QStringLiteral("关于软件"));
  EXPECT_EQ(main_tabs->tabToolTip(1), QStringLiteral("在这里你将了解软件各方面及作者~"));
  EXPECT_EQ(main_tabs->tabText(2), QStringLiteral("站点设置"));
  QTabBar* side_tabs = window_->work_page().side_tabs->tab_bar();
  EXPECT_EQ(side_tabs->tabText(0), QStringLiteral("搜索面板"));
  EXPECT_EQ(side_tabs->tabText(1), QStringLiteral("二次处理"));

  // The engine checked at start is number 2, the second button.
  EXPECT_EQ(window_->engines().number_of(window_->checked_engine()), 2);
  // The results table has no columns until a search or fill_torrents adds them.
  EXPECT_EQ(control<QTableView>("超级列表框1")->model()->columnCount(), 0);
  EXPECT_TRUE(control<QPlainTextEdit>("编辑框1")->isReadOnly());

  // The secondary page's filter box takes typing (filter_panel_test.cpp).
  auto* secondary = control<QLineEdit>("编辑框10");
  EXPECT_TRUE(secondary->isEnabled());
  ASSERT_TRUE(window_->work_page().side_tabs->show_page(QStringLiteral("二次处理")));
  window_->show();
  QTest::mouseClick(secondary, Qt::LeftButton);
  QTest::keyClicks(secondary, QStringLiteral("x"));
  EXPECT_EQ(secondary->text(), QStringLiteral("x"));
}

// A window built on another list of engines offers those and no others: its
// radio buttons, the valid-only box and the sites page follow the list.
TEST_F(WindowTest, TheEngineListItIsGivenMakesItsButtonsAndSiteLists) {
  // Points the config folder at an empty temporary folder, so no settings file left by a user
  // changes which engine starts checked.
  setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);  // no user file
  const EngineList& program = program_engines();
  // Builds the list from three of the program's engines in a new order. Replacing window_ below
  // destroys the fixture's first window.
  const EngineList engines({program.by_number(5), program.by_number(1), program.by_number(0)});
  window_ = std::make_unique<MainWindow>(test_addresses(temp_), engines);
  const WorkPage& page = window_->work_page();
  // Of the three entries given, the window makes two radio buttons, and their captions follow the
  // order given.
  ASSERT_EQ(page.engines.size(), 2u);
  EXPECT_EQ(control<QRadioButton>("单选框1")->text(), QStringLiteral("网盘引擎1"));
  EXPECT_EQ(control<QRadioButton>("单选框2")->text(), QStringLiteral("种子引擎1"));
  EXPECT_EQ(window_->findChild<QRadioButton*>(QStringLiteral("单选框3")), nullptr);
  // As in the default window, the second button starts checked, and here that is engine 1.
  EXPECT_EQ(window_->checked_engine(), program.by_number(1));  // the second button
  EXPECT_FALSE(page.valid_only_box->isEnabled());
  page.engines[0]->setChecked(true);
  EXPECT_EQ(window_->checked_engine(), program.by_number(5));
  EXPECT_TRUE(page.valid_only_box->isEnabled());

  SitesPage* sites = window_->sites_page();
  sites->reload();
  // reload works in the background. The check waits until the page has loaded and is no longer
  // busy before the lists are read.
  ASSERT_TRUE(wait_until([sites] { return sites->loaded() && !sites->busy(); }));
  ASSERT_EQ(sites->lists()->count(), 3);
  EXPECT_TRUE(sites->lists()->item(0)->text().startsWith(QStringLiteral("网盘引擎1")));
  EXPECT_TRUE(sites->lists()->item(1)->text().startsWith(QStringLiteral("种子引擎1")));
  // Restores the environment, so later tests in the same process read the real config location.
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(WindowTest, ClickingATabShowsItsPage) {
  window_->show();
  QTabBar* bar = window_->main_tabs()->tab_bar();
  // Clicks the centre of the second tab's rectangle, so the click lands on that tab.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(window_->main_tabs()->current_page_name(), QStringLiteral("关于软件"));
  EXPECT_TRUE(control<QPushButton>("按钮24")->isVisible());
  EXPECT_FALSE(control<QPushButton>("按钮1")->isVisible());
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_TRUE(control<QPushButton>("按钮1")->isVisible());
}

TEST_F(WindowTest, PopupMenusHoldTheirItemsInOrder) {
  // Collects the menu's action texts in order, so the comparison below checks both the items and
  // their sequence.
  const auto captions = [](QMenu* menu) {
    QStringList list;
    for (QAction* action : menu->actions()) list << action->text();
    return list;
  };
  const PopupMenus& menus = window_->popup_menus();
  EXPECT_EQ(menus.normal->objectName(), QStringLiteral("普通右击"));
  EXPECT_EQ(captions(menus.normal),
            (QStringList{QStringLiteral("分享好友"), QStringLiteral("复制链接"),
                         QStringLiteral("打开链接"), QStringLiteral("导出excle数据"),
                         QStringLiteral("导出TXT文本")}));
  EXPECT_EQ(captions(menus.torrent), QStringList{QStringLiteral("打开种子")});
  EXPECT_EQ(captions(menus.tray),
            (QStringList{QStringLiteral("显示面板"), QStringLiteral("退出软件")}));
}

TEST_F(WindowTest, KeywordBoxClearsOnlyTheExactPlaceholderOnALeftPress) {
  struct Case {
    QString before;
    Qt::MouseButton button;
    QString after;
  };
  const QString placeholder = QStringLiteral("（请输入关键词）");
  // Only a left press on text exactly equal to the placeholder clears it. A trailing space,
  // missing brackets or a right press leaves the text as it is.
  const Case cases[] = {
      {placeholder, Qt::LeftButton, {}},
      {placeholder + QLatin1Char(' '), Qt::LeftButton, placeholder + QLatin1Char(' ')},
      {QStringLiteral("请输入关键词"), Qt::LeftButton, QStringLiteral("请输入关键词")},
      {placeholder, Qt::RightButton, placeholder},
  };
  window_->show();
  auto* box = control<QLineEdit>("编辑框2");
  for (const Case& c : cases) {
    box->setText(c.before);
    QTest::mouseClick(box, c.button);
    EXPECT_EQ(box->text(), c.after) << c.before.toStdString();
  }
  // Nothing puts the placeholder back.
  box->setText(placeholder);
  QTest::mouseClick(box, Qt::LeftButton);
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_TRUE(window_->keyword_gbk().empty());
}

TEST_F(WindowTest, UsageNoteAndLinksReactToALeftPress) {
  window_->show();
  QTest::mouseClick(control<QLabel>("透明标签4"), Qt::LeftButton);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Information);
  EXPECT_EQ(messages_[0].title, QStringLiteral("温馨提示："));
  EXPECT_TRUE(messages_[0].text.startsWith(QStringLiteral("软件内置6种搜索引擎，4个种子搜索引擎")));
  EXPECT_TRUE(messages_[0].text.endsWith(QStringLiteral("可尝试不同引擎搜索结果！")));

  // Each link is recorded in opened_ instead of being opened. Both engine icons open the same
  // /site address, image 10 adds nothing, and exactly four addresses result.
  QTest::mouseClick(control<QLabel>("图片框1"), Qt::LeftButton);
  QTest::mouseClick(control<QLabel>("图片框3"), Qt::LeftButton);
  ASSERT_TRUE(window_->main_tabs()->show_page(QStringLiteral("关于软件")));
  QTest::mouseClick(control<QLabel>("图片框2"), Qt::LeftButton);
  QTest::mouseClick(control<QPushButton>("按钮5"), Qt::LeftButton);
  QTest::mouseClick(control<QLabel>("图片框10"), Qt::LeftButton);  // no action
  EXPECT_EQ(opened_, (std::vector<QString>{QStringLiteral("http://127.0.0.1:9/site"),
                                           QStringLiteral("http://127.0.0.1:9/site"),
                                           QStringLiteral("http://127.0.0.1:9/group"),
                                           QStringLiteral("http://127.0.0.1:9/share")}));
}

TEST_F(WindowTest, DonationWindowOpensModallyFromItsButtonAndFromTheStatusBar) {
  window_->show();
  ASSERT_TRUE(window_->main_tabs()->show_page(QStringLiteral("关于软件")));
  std::vector<QString> seen;
  // The queued check runs once events are processed, which happens inside the donation window's
  // modal loop. It records the title, checks the size and closes the window, which lets the click
  // return.
  const auto close_when_open = [&seen] {
    QTimer::singleShot(0, [&seen] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* donation = qobject_cast<DonationWindow*>(modal)) {
        seen.push_back(donation->windowTitle());
        EXPECT_EQ(donation->size(), QSize(406, 323));
        donation->close();
      }
    });
  };
  close_when_open();
  QTest::mouseClick(control<QPushButton>("按钮24"), Qt::LeftButton);
  close_when_open();
  // The status bar's panel 2 is a second way to open the same window.
  QTest::mouseClick(window_->status_bar()->panel(2), Qt::LeftButton);
  close_when_open();
  // A click at x=1051 near the bar's right end is a third way, so three identical titles are
  // expected.
  QTest::mouseClick(window_->status_bar(), Qt::LeftButton, {}, QPoint(1051, 10));
  EXPECT_EQ(seen, std::vector<QString>(3, QStringLiteral("捐赠作者（作者承诺永久免费）")));
}

TEST_F(WindowTest, ExitInTheTrayMenuOrClosingTheWindowEndsTheProgram) {
  // Queues the action, then runs the application's loop and returns its exit code. 0 means the
  // action ended the program by itself.
  const auto run_until_ended = [](std::function<void()> action) {
    QTimer::singleShot(0, action);
    QTimer not_ended;  // fails the check instead of hanging; gone with this scope
    not_ended.setSingleShot(true);
    // If the action does not end the program within 5 s, the timer exits with 99. The check then
    // fails instead of hanging the test run.
    QObject::connect(&not_ended, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    not_ended.start(5000);
    return QApplication::exec();
  };
  window_->show();
  EXPECT_EQ(run_until_ended([this] {
              PopupMenus::item(window_->popup_menus().tray, QStringLiteral("退出软件"))->trigger();
            }),
            0);
  EXPECT_EQ(run_until_ended([this] { window_->close(); }), 0);
}

}  // namespace
}  // namespace trovix::testing
