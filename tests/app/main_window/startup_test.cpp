// Start-up around the main window: the creation sequence and its order, the
// default folder, and the steps the server round trip fills (the exit link when
// the window is closed, the update window that ends the program).
#include "app/main_window/startup.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTimer>
#include <fstream>

#include "app/server/update_window.h"
#include "app/server_fixture.h"
#include "web/codec.h"

namespace trovix::testing {
namespace {

TEST_F(WindowTest, CreationSequenceRunsItsStepsInOrder) {
  std::vector<std::string> steps;
  CreationSteps hooks;
  hooks.add_tray_icon = [&] { steps.push_back("tray"); };
  hooks.hook_tray_events = [&] { steps.push_back("hook"); };
  hooks.apply_skin = [&] { steps.push_back("skin"); };
  hooks.run_update_check = [&] {
    steps.push_back("update:" + std::to_string(window_->work_log().size()));
    return true;
  };
  hooks.setup_notice = [&] {
    steps.push_back(std::string("notice:folder=") +
                    (std::filesystem::is_directory(temp_ / "Trovix") ? "yes" : "no"));
  };
  hooks.fill_usage_panel = [&] { steps.push_back("counter"); };

  ASSERT_TRUE(run_creation_sequence(*window_, hooks));
  EXPECT_EQ(steps, (std::vector<std::string>{"tray", "hook", "skin", "update:0",
                                             "notice:folder=yes", "counter"}));
  // No engine of the test window has a site yet: the ready lines are
  // followed by the hint that says where to set one.
  const char* hint = "<<<温馨提示：搜索引擎的站点都还没有设置，请先到“站点设置”页添加站点地址！";
  EXPECT_EQ(window_->work_log().text(),
            gbk("<<<程序初始化完成，等待搜索命令...\r\n<<<温馨提示：单机表头可按标题排序！\r\n") +
                gbk(hint) + "\r\n");
  window_->flush_views();
  EXPECT_EQ(
      control<QPlainTextEdit>("编辑框1")->toPlainText(),
      QStringLiteral("<<<程序初始化完成，等待搜索命令...\n<<<温馨提示：单机表头可按标题排序！\n") +
          QString::fromUtf8(hint) + QStringLiteral("\n"));
}

TEST_F(WindowTest, UpdateCheckThatEndsTheProgramSkipsTheLaterSteps) {
  bool later_step_ran = false;
  CreationSteps hooks;
  hooks.run_update_check = [] { return false; };
  hooks.setup_notice = [&] { later_step_ran = true; };
  EXPECT_FALSE(run_creation_sequence(*window_, hooks));
  EXPECT_FALSE(later_step_ran);
  EXPECT_EQ(window_->work_log().size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "Trovix"));
}

TEST_F(WindowTest, DefaultFolderIsCreatedOneLevelAndAFileInItsPlaceIsLeftAlone) {
  // A file of that name: nothing is created, nothing is reported.
  { std::ofstream(temp_ / "Trovix") << "not a folder"; }
  EXPECT_TRUE(run_creation_sequence(*window_, {}));
  EXPECT_TRUE(std::filesystem::is_regular_file(temp_ / "Trovix"));
  EXPECT_TRUE(messages_.empty());

  // Only one level is made: a missing parent means no folder, and no complaint.
  ensure_default_folder((temp_ / "missing" / "Trovix").string());
  EXPECT_FALSE(std::filesystem::exists(temp_ / "missing"));
  ensure_default_folder((temp_ / "Fresh").string());
  EXPECT_TRUE(std::filesystem::is_directory(temp_ / "Fresh"));
}

class StartupTest : public ServerWindowTest {};

TEST_F(StartupTest, OnlyClosingTheMainWindowOpensTheExitLinkAndEndsTheProgram) {
  for (const std::string link : {"http://127.0.0.1:9/bye", ""}) {
    SCOPED_TRACE(link);
    make_window("/qnvt/qnvt.html");
    std::vector<int> endings;
    {
      Startup startup(*window_);
      startup.set_program_ender([&endings](int code) { endings.push_back(code); });
      startup.values()->exit_link = link;
      window_->show();
      // Another window closing (the popup, a dialog) ends nothing.
      QWidget other;
      other.show();
      other.close();
      QCoreApplication::processEvents();
      EXPECT_TRUE(endings.empty());
      EXPECT_TRUE(opened_.empty());

      window_->close();
      ASSERT_TRUE(wait_until([&endings] { return !endings.empty(); }));
      EXPECT_EQ(endings, std::vector<int>{0});
      // Handed to the shell unchanged, also when empty.
      EXPECT_EQ(opened_, std::vector<QString>{QString::fromStdString(link)});
    }
    // The window's destruction at the program's end opens nothing more.
    window_.reset();
    EXPECT_EQ(opened_.size(), 1u);
    opened_.clear();
  }
}

TEST_F(StartupTest, TheCreationSequenceEndsWhenTheUpdateWindowEndsTheProgram) {
  make_window("/scenario/newer/qnvt/qnvt.html");
  Startup startup(*window_);
  startup.set_update_window_hook([](UpdateWindow& update) {
    update.set_popup_opener({});
    // The user closes the window once the update is offered.
    QObject::connect(&update, &UpdateWindow::check_finished, &update,
                     [&update] { QTimer::singleShot(0, &update, &QDialog::reject); });
  });
  EXPECT_FALSE(startup.run());
  EXPECT_EQ(startup.exit_code(), 0);
  EXPECT_EQ(window_->work_log().text_from(0), "");  // the later steps never ran
  // Ended before the main window: the exit link is not opened.
  window_.reset();
  EXPECT_TRUE(opened_.empty());
}

// "退出软件" in the icon's menu works from the creation sequence's first step
// on: also while the update window checks or counts down, the program ends
// there and the main window never shows.
TEST_F(StartupTest, TheTrayMenusExitDuringTheUpdateWindowEndsTheProgram) {
  for (const char* page : {"/scenario/stall/qnvt/qnvt.html", "/qnvt/qnvt.html"}) {
    SCOPED_TRACE(page);
    make_window(page);
    Startup startup(*window_);
    QAction* exit = PopupMenus::item(window_->popup_menus().tray, QStringLiteral("退出软件"));
    ASSERT_NE(exit, nullptr);
    startup.set_update_window_hook([exit](UpdateWindow& update) {
      update.set_popup_opener({});
      // Whichever comes first; both go with the update window.
      QTimer::singleShot(300, &update, [exit] { exit->trigger(); });
      QObject::connect(
          &update, &UpdateWindow::check_finished, &update, [exit] { exit->trigger(); },
          Qt::QueuedConnection);
    });
    EXPECT_FALSE(startup.run());
    EXPECT_EQ(startup.exit_code(), 0);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(opened_.empty());
  }
}

}  // namespace
}  // namespace trovix::testing
