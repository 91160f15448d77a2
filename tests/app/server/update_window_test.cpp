// The update window against the simulator's information page: up to date,
// update available, unreadable pages and no connection.
#include "app/server/update_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "app/server_fixture.h"
#include "web/codec.h"
#include "web/network_settings.h"

namespace trovix::testing {
namespace {

using UpdateWindowTest = UpdateWindowFixture;

// Builds the window by hand on a stalled page so that nothing has answered yet. The first half
// checks the layout before start(); the second checks what start() shows while the page is still
// being read.
TEST_F(UpdateWindowTest, StartsWithTheFormsControlsAndTheProgressAreaHidden) {
  make_window("/scenario/stall/qnvt/qnvt.html");
  UpdateWindow update(nullptr, window_->addresses(), update_host());
  EXPECT_EQ(update.windowTitle(), QStringLiteral("更新检测系统"));
  EXPECT_EQ(update.current_version_box()->text(), QStringLiteral("1.1.5"));
  EXPECT_EQ(update.current_version_box()->geometry(), QRect(80, 8, 72, 32));
  EXPECT_EQ(update.newest_version_box()->text(), QString());
  EXPECT_EQ(update.history_caption()->text(), QStringLiteral("历史更新内容："));
  EXPECT_EQ(update.update_button()->text(), QStringLiteral("立即更新"));
  EXPECT_EQ(update.manual_button()->text(), QStringLiteral("不能更新点我"));
  EXPECT_EQ(update.progress_bar()->geometry(), QRect(0, 263, 360, 24));
  EXPECT_EQ(update.size_label()->text(), QStringLiteral("文件尺寸"));
  EXPECT_EQ(update.progress_label()->text(), QStringLiteral("下载进度"));
  EXPECT_EQ(update.speed_label()->text(), QStringLiteral("下载速度"));
  // The four progress widgets stay hidden until an update is offered. The offer test below expects
  // all four to be shown.
  for (QWidget* hidden :
       {static_cast<QWidget*>(update.progress_bar()), static_cast<QWidget*>(update.size_label()),
        static_cast<QWidget*>(update.progress_label()),
        static_cast<QWidget*>(update.speed_label())}) {
    EXPECT_TRUE(hidden->isHidden());
  }
  // While the page is read the window stays hidden: no empty boxes. From the
  // start, its notice of its own says what the program is doing, in the
  // window's place, and cannot be closed.
  update.start();
  EXPECT_EQ(update.state(), UpdateWindow::State::checking);
  EXPECT_FALSE(update.isVisible());
  EXPECT_FALSE(update.update_button()->isEnabled());
  QWidget* notice = update.checking_notice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(notice->isWindow());
  EXPECT_EQ(notice->windowTitle(), QStringLiteral("正在检测更新"));
  EXPECT_EQ(notice->pos(), QPoint(50, 50));
  const QLabel* text = notice->findChild<QLabel*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("正在检测更新，请稍候..."));
  // close() returning false means the notice turned down its close event, so the notice can only
  // go away once the check answers.
  EXPECT_FALSE(notice->close());
  EXPECT_TRUE(notice->isVisible());
}

// The notice stands until the check answers, then gives way to the window, or
// to the stop box alone. A page that comes steadily for hours still answers
// at its deadline (four time-outs, one second each here).
TEST_F(UpdateWindowTest, TheCheckingNoticeStandsUntilTheCheckAnswers) {
  // Each case pairs an information page with a connectivity address and gives the state the check
  // must settle in.
  struct Case {
    const char* path;
    const char* connectivity;
    UpdateWindow::State state;
  };
  // The network settings are global, so they are saved here and restored after the loop. Otherwise
  // the one-second time-out would carry over into later tests.
  const NetworkSettings saved = current_network_settings();
  apply_network_settings({.timeout_seconds = 1, .ca_file = {}});
  for (const Case& c :
       {Case{"/qnvt/qnvt.html", "/connectivity", UpdateWindow::State::up_to_date},
        Case{"/faulty/steady/qnvt/qnvt.html", "/connectivity", UpdateWindow::State::up_to_date},
        Case{"/qnvt/qnvt.html", "/connectivity/offline", UpdateWindow::State::no_connection}}) {
    SCOPED_TRACE(std::string(c.path) + c.connectivity);
    // The old update window is dropped before make_window, because make_window replaces the main
    // window it belongs to.
    update_.reset();
    make_window(c.path, c.connectivity);
    update_ = std::make_unique<UpdateWindow>(nullptr, window_->addresses(), update_host());
    update_->set_popup_opener([](const PopupParameters&) {});
    std::vector<bool> notice_at_message;
    // Records, for each stop box raised, whether the checking notice was still showing at that
    // moment.
    window_->hooks().message = [&](QMessageBox::Icon, const QString&, const QString&) {
      notice_at_message.push_back(update_->checking_notice()->isVisible());
    };
    const auto began = std::chrono::steady_clock::now();
    update_->start();
    EXPECT_TRUE(update_->checking_notice()->isVisible());
    ASSERT_TRUE(wait_until([&] { return update_->state() != UpdateWindow::State::checking; }));
    // Four one-second time-outs make about four seconds. The 6500 ms bound leaves slack but still
    // fails if a steadily streaming page were waited on to its end.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(6500));
    EXPECT_EQ(update_->state(), c.state);
    EXPECT_FALSE(update_->checking_notice()->isVisible());
    // Only no_connection leaves the window hidden; in that case the stop box stands in its place.
    EXPECT_EQ(update_->isVisible(), c.state != UpdateWindow::State::no_connection);
    // For no_connection the expected vector is {false}: one box, raised after the notice was gone.
    // For the other states it is empty, because no box is raised.
    EXPECT_EQ(notice_at_message,
              std::vector<bool>(c.state == UpdateWindow::State::no_connection ? 1 : 0, false));
  }
  apply_network_settings(saved);
}

// A reject() made while the check is running is held back: finished only fires after the answer
// arrives. ends_program then follows that answer, as the cases show. An offered update or no
// connection ends the program; being up to date does not.
TEST_F(UpdateWindowTest, AClosingDuringTheCheckWaitsForItsAnswer) {
  struct Case {
    const char* path;
    const char* connectivity;
    bool ends_program;
  };
  for (const Case& c : {Case{"/scenario/newer/qnvt/qnvt.html", "/connectivity", true},
                        Case{"/qnvt/qnvt.html", "/connectivity", false},
                        Case{"/qnvt/qnvt.html", "/connectivity/offline", true}}) {
    SCOPED_TRACE(std::string(c.path) + c.connectivity);
    update_.reset();
    make_window(c.path, c.connectivity);
    update_ = std::make_unique<UpdateWindow>(nullptr, window_->addresses(), update_host());
    // Popups are recorded rather than opened, so the newer-version case can reach its offer
    // without a real window.
    update_->set_popup_opener([this](const PopupParameters& p) { popups_.push_back(p); });
    bool finished = false;
    QObject::connect(update_.get(), &QDialog::finished, [&finished] { finished = true; });
    update_->start();
    update_->reject();  // before the answer can have arrived
    EXPECT_FALSE(finished);
    ASSERT_TRUE(wait_until([&] { return finished; }));
    EXPECT_NE(update_->state(), UpdateWindow::State::checking);
    EXPECT_EQ(update_->ends_program(), c.ends_program);
    EXPECT_FALSE(update_->isVisible());
  }
}

// The countdown timer runs at one-second steps. The test calls countdown_tick() itself instead of
// waiting eight real seconds.
TEST_F(UpdateWindowTest, UpToDateCountsDownAndShowsTheMainWindowOnTheEighthTick) {
  UpdateWindow& update = open("/qnvt/qnvt.html");
  ASSERT_EQ(update.state(), UpdateWindow::State::up_to_date);
  EXPECT_EQ(update.newest_version_box()->text(), QStringLiteral("1.1.5"));
  EXPECT_FALSE(update.update_button()->isEnabled());
  EXPECT_TRUE(update.countdown_timer()->isActive());
  EXPECT_EQ(update.countdown_timer()->interval(), 1000);
  const QString history = QStringLiteral("修复搜索结果重复的问题\n新增网页表格导出\n");
  EXPECT_EQ(update.history_box()->toPlainText(), history);
  // The same history text also reaches the main window's about page, through the host's
  // update_history box.
  EXPECT_EQ(window_->about_page().update_history->toPlainText(), history);
  EXPECT_EQ(sounds_, std::vector<Sound>{Sound::up_to_date});

  ASSERT_EQ(popups_.size(), 1u);
  EXPECT_EQ(popups_[0].title, QStringLiteral("感谢使用："));
  EXPECT_EQ(popups_[0].body_title, QStringLiteral("至广大用户"));
  EXPECT_EQ(popups_[0].text, QStringLiteral("欢迎使用本软件！本地模拟服务器为你提供数据。"));
  EXPECT_EQ(popups_[0].link, QString::fromStdString(http("/site")));
  EXPECT_EQ(popups_[0].play_sound, 1);
  // values_ is shared with the window, so the fields parsed from the page can be read here
  // directly.
  EXPECT_EQ(values_->new_program_file, "Trovix.exe");
  EXPECT_EQ(values_->notice_link, http("/notice"));
  EXPECT_EQ(values_->exit_link, http("/thx"));

  // Ticks one to seven rewrite the button caption from 7 down to 1, and the main window stays
  // hidden the whole time. The eighth tick shows the main window and accepts the dialog.
  for (int seconds = 7; seconds >= 1; --seconds) {
    update.countdown_tick();
    EXPECT_EQ(update.update_button()->text(), QStringLiteral("%1秒后自动关闭").arg(seconds));
    EXPECT_FALSE(window_->isVisible());
  }
  update.countdown_tick();
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(update.isVisible());
  EXPECT_EQ(update.result(), QDialog::Accepted);
  EXPECT_FALSE(update.ends_program());

  // The manual button still works after the dialog has closed. It opens the manual-download
  // address that make_window set.
  update.manual_button()->click();
  EXPECT_EQ(opened_.back(), QString::fromStdString(http("/manual")));
}

// A lower version on the page counts as an offered update just as a newer one does.
TEST_F(UpdateWindowTest, AnotherVersionOffersTheUpdateAndClosingEndsTheProgram) {
  for (const char* path : {"/scenario/newer/qnvt/qnvt.html", "/scenario/lower/qnvt/qnvt.html"}) {
    SCOPED_TRACE(path);
    sounds_.clear();
    UpdateWindow& update = open(path);
    ASSERT_EQ(update.state(), UpdateWindow::State::update_available);
    EXPECT_TRUE(update.isVisible());  // once the check has answered
    EXPECT_EQ(update.history_caption()->text(), QStringLiteral("本次更新内容："));
    EXPECT_EQ(update.history_box()->toPlainText(),
              QStringLiteral("修复搜索结果重复的问题\n新增网页表格导出\n"));
    EXPECT_TRUE(update.update_button()->isEnabled());
    EXPECT_FALSE(update.countdown_timer()->isActive());
    EXPECT_FALSE(update.progress_bar()->isHidden());
    EXPECT_FALSE(update.size_label()->isHidden());
    EXPECT_FALSE(update.progress_label()->isHidden());
    EXPECT_FALSE(update.speed_label()->isHidden());
    EXPECT_EQ(sounds_, std::vector<Sound>{Sound::update_available});
    EXPECT_EQ(popups_.size(), 1u);
    popups_.clear();

    // The maker counts presses and returns nullptr. This checks only that the click reaches the
    // maker, and no download is started.
    int pressed = 0;
    update.set_updater_maker([&pressed](UpdateWindow&) -> SelfUpdater* {
      ++pressed;
      return nullptr;
    });
    update.update_button()->click();
    EXPECT_EQ(pressed, 1);

    // Turning down an offered update ends the program with exit code 0, and the main window is
    // never shown.
    update.reject();
    EXPECT_TRUE(update.ends_program());
    EXPECT_EQ(update.exit_code(), 0);
    EXPECT_FALSE(window_->isVisible());
  }
}

// Pages that are unreadable, empty, cut off by a reset, without markers or missing all settle in
// up_to_date with empty boxes. The countdown runs as usual, and closing does not end the program.
TEST_F(UpdateWindowTest, APageThatCannotBeReadOffersNothingAndTheProgramStaysUsable) {
  for (const char* path : {"/scenario/unreadable/qnvt/qnvt.html", "/scenario/empty/qnvt/qnvt.html",
                           "/scenario/reset/qnvt/qnvt.html", "/scenario/no-markers/qnvt/qnvt.html",
                           "/scenario/missing/qnvt/qnvt.html"}) {
    SCOPED_TRACE(path);
    UpdateWindow& update = open(path);
    // up_to_date is the fallback here, not no_connection: the connectivity check still succeeds.
    ASSERT_EQ(update.state(), UpdateWindow::State::up_to_date);
    EXPECT_EQ(update.newest_version_box()->text(), QString());
    EXPECT_EQ(update.history_box()->toPlainText(), QString());
    EXPECT_FALSE(update.update_button()->isEnabled());
    EXPECT_TRUE(update.countdown_timer()->isActive());
    EXPECT_TRUE(update.progress_bar()->isHidden());
    EXPECT_EQ(values_->scroll_notice, "");
    // The popup opens all the same, with an empty text.
    ASSERT_EQ(popups_.size(), 1u);
    EXPECT_EQ(popups_[0].text, QString());
    popups_.clear();
    update.reject();
    EXPECT_FALSE(update.ends_program());
  }
}

// Each scenario lays out the page differently. The test checks only the values each layout must
// still fill in, closing each window before the next open().
TEST_F(UpdateWindowTest, PageShapesFillTheirValues) {
  UpdateWindow& caps = open("/scenario/caps/qnvt/qnvt.html");
  EXPECT_EQ(caps.history_box()->toPlainText(), QStringLiteral("第一项\n第二项\n"));
  // popup_content holds the page's GBK bytes, so it is compared with gbk() rather than with a
  // QString.
  EXPECT_EQ(values_->popup_content, gbk("大写标签"));
  caps.reject();

  UpdateWindow& twice = open("/scenario/twice/qnvt/qnvt.html");
  EXPECT_EQ(twice.newest_version_box()->text(), QStringLiteral("1.1.5"));
  EXPECT_EQ(twice.state(), UpdateWindow::State::up_to_date);
  twice.reject();

  UpdateWindow& zero = open("/scenario/zero/qnvt/qnvt.html");
  EXPECT_EQ(zero.history_box()->toPlainText(), QStringLiteral("零字节之前\n"));
  EXPECT_EQ(values_->scroll_notice, "");
  zero.reject();

  UpdateWindow& big = open("/scenario/big/qnvt/qnvt.html");
  EXPECT_EQ(big.newest_version_box()->text(), QStringLiteral("1.1.5"));
  EXPECT_EQ(big.history_box()->toPlainText(), QStringLiteral("大页面\n"));
  big.reject();
}

// An offline connectivity check and one answered with 404 are both treated as no connection. Each
// gives exactly one critical box, ends the program and opens no popup.
TEST_F(UpdateWindowTest, NoConnectionShowsTheStopMessageAndEndsTheProgram) {
  for (std::string_view connectivity : {"/connectivity/offline", "/status/404"}) {
    UpdateWindow& update = open("/qnvt/qnvt.html", connectivity);
    ASSERT_EQ(update.state(), UpdateWindow::State::no_connection);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
    EXPECT_EQ(messages_[0].title, QStringLiteral("信息："));
    EXPECT_EQ(messages_[0].text, QStringLiteral("与服务器连接失败，请关闭后重试！"));
    EXPECT_TRUE(update.ends_program());
    EXPECT_FALSE(update.isVisible());
    EXPECT_TRUE(popups_.empty());
    // messages_ lives in the fixture across iterations, so it is cleared to keep the count of
    // exactly one box per case.
    messages_.clear();
  }
}

}  // namespace
}  // namespace trovix::testing
