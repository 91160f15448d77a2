// The status bar and the scrolling notice on the main window.
#include "app/main_window/status_driver.h"

#include <QImage>
#include <QLabel>
#include <QTimer>
#include <optional>

#include "app/common/click_label.h"
#include "app/server_fixture.h"
#include "web/codec.h"

namespace trovix::testing {
namespace {

// Each call to make_driver builds a fresh window whose counter address points at the given path on
// the test server, and a StatusDriver fed by a ServerValues that the test writes into.
class StatusDriverTest : public ServerWindowTest {
 protected:
  StatusDriver& make_driver(std::string_view counter_path = "/count1/count.asp") {
    make_window("/qnvt/qnvt.html");
    ServiceAddresses addresses = window_->addresses();
    addresses.counter = http(counter_path);
    // Assigning the unique_ptr destroys the window made just above; only the new one, with the
    // changed counter address, is used from here.
    window_ = std::make_unique<MainWindow>(std::move(addresses));
    record_desktop();
    // Shared with the driver, so a test can change scroll_notice or notice_link after the driver
    // exists and the driver reads the new value on its next setup or click.
    values_ = std::make_shared<ServerValues>();
    StatusDriver::Parts parts;
    parts.notice = window_->notice_bar();
    parts.status_bar = window_->status_bar();
    parts.counter = window_->addresses().counter;
    parts.counter_id = window_->addresses().counter_id;
    parts.hooks = &window_->hooks();
    // Parented to the window, so it is destroyed with it; driver_ always points at the driver of
    // the newest window.
    driver_ = new StatusDriver(std::move(parts), values_, window_.get());
    return *driver_;
  }
  QLabel* panel(int index) const { return window_->status_bar()->panel(index); }

  std::shared_ptr<ServerValues> values_;
  StatusDriver* driver_ = nullptr;
};

// The run-time timer runs from construction at one second. Its panel keeps its placeholder until
// the first tick, which shows 00:00:01.
TEST_F(StatusDriverTest, TimersRunFromTheStartAndTheRunTimeTicks) {
  StatusDriver& driver = make_driver();
  EXPECT_TRUE(driver.run_time_timer()->isActive());
  EXPECT_EQ(driver.run_time_timer()->interval(), 1000);
  EXPECT_EQ(panel(0)->text(), QStringLiteral("运行状态"));
  driver.run_time_tick();
  EXPECT_EQ(panel(0)->text(), QStringLiteral("系统已运行：00:00:01"));
}

// About 64 pixels a second, and only while the window can be seen.
TEST_F(StatusDriverTest, TheNoticeMovesAPixelEvery16MsWhileTheWindowIsSeen) {
  // A 16 ms interval gives about 62 steps a second. The timer follows the window's visibility: off
  // before show, when minimized and when hidden, while the run-time timer keeps going.
  StatusDriver& driver = make_driver();
  QTimer* timer = driver.notice_timer();
  EXPECT_EQ(timer->interval(), 16);
  EXPECT_FALSE(timer->isActive()) << "the window is not shown yet";
  window_->show();
  EXPECT_TRUE(timer->isActive());
  window_->setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(timer->isActive());
  window_->setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(timer->isActive());
  window_->hide();
  EXPECT_FALSE(timer->isActive());
  EXPECT_TRUE(driver.run_time_timer()->isActive()) << "the run time counts on";
  window_->show();
  QLabel* label = window_->notice_bar().label;
  const int start = label->x();
  // Allows up to two seconds for at least three steps to the left.
  EXPECT_TRUE(QTest::qWaitFor([&] { return label->x() <= start - 3; }, 2000));
}

TEST_F(StatusDriverTest, TheNoticeTakesTheServerLineAndWrapsAtTheBar) {
  StatusDriver& driver = make_driver();
  // Stopped so that only the explicit ticks below move the label.
  driver.notice_timer()->stop();
  QLabel* label = window_->notice_bar().label;
  EXPECT_EQ(label->text(), QStringLiteral("滚动公告栏"));
  values_->scroll_notice = gbk("一二三四五六七八九十");
  driver.setup_notice();
  // Both texts checked here are 20 GBK bytes (ten two-byte characters, then twenty ASCII ones) and
  // both give 180 pixels, 9 per byte.
  EXPECT_EQ(label->width(), 180);
  EXPECT_EQ(label->text(), QStringLiteral("一二三四五六七八九十"));
  // At -179, one tick reaches -180, the label's full width off the left edge; the next tick wraps
  // it round to restart at 1055.
  label->move(-179, label->y());
  driver.notice_tick();
  EXPECT_EQ(label->x(), -180);
  driver.notice_tick();
  EXPECT_EQ(label->x(), 1055);

  // Markup from the server stays text.
  values_->scroll_notice = "<a href='x'>link</a>";
  driver.setup_notice();
  // Plain text format, so the tags show as characters rather than as a link.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->width(), 9 * 20);
}

// The notice keeps a picture of its text and covers the bar behind it; on
// screen it must be what a plain label on the bar shows, also after its text
// changes, under the skin and without it.
TEST_F(StatusDriverTest, TheNoticeLooksAsAPlainLabelOnTheBar) {
  StatusDriver& driver = make_driver();
  driver.notice_timer()->stop();
  const NoticeBar notice = window_->notice_bar();
  auto* plain = new QLabel(notice.bar);
  plain->setTextFormat(Qt::PlainText);
  plain->hide();
  window_->show();
  // Hides one label and shows the other, then grabs the bar's top-left 400 by 24 pixels, so both
  // pictures cover the same area.
  const auto rendered = [&](QLabel* shown, QLabel* hidden) {
    hidden->hide();
    shown->show();
    return notice.bar->grab(QRect(0, 0, 400, 24)).toImage();
  };
  for (const bool skinned : {false, true}) {
    SCOPED_TRACE(skinned ? "skin" : "no skin");
    std::optional<ScopedSkin> skin;
    // Held in an optional so the skin applies only in the second round and is removed when that
    // round's scope ends.
    if (skinned) skin.emplace();
    for (const char* line : {"欢迎使用 Trovix 1.1.5！", "短"}) {
      values_->scroll_notice = gbk(line);
      driver.setup_notice();
      // Moved away from its default place; the plain label copies its geometry and text, so only
      // the drawing can differ.
      notice.label->move(37, notice.label->y());
      plain->setGeometry(notice.label->geometry());
      plain->setText(notice.label->text());
      EXPECT_EQ(rendered(notice.label, plain), rendered(plain, notice.label)) << line;
    }
  }
}

TEST_F(StatusDriverTest, ClickingTheNoticeOrItsBarOpensTheNoticeLink) {
  make_driver();
  values_->notice_link = "http://127.0.0.1:9/notice";
  QTest::mouseClick(window_->notice_bar().label, Qt::LeftButton);
  // A click on the bar far from the label opens the same link as a click on the label, and each
  // click opens it once.
  QTest::mouseClick(window_->notice_bar().bar, Qt::LeftButton, {}, QPoint(1000, 10));
  EXPECT_EQ(opened_, (std::vector<QString>{QStringLiteral("http://127.0.0.1:9/notice"),
                                           QStringLiteral("http://127.0.0.1:9/notice")}));
}

TEST_F(StatusDriverTest, TheUsagePanelIsFilledOnceTheCounterAnswers) {
  struct Case {
    const char* path;
    QString line;
  };
  const Case cases[] = {
      {"/scenario/plain/count1/count.asp", QStringLiteral("今日使用：12          累计使用：3456")},
      {"/scenario/broken/count1/count.asp", QStringLiteral("今日使用：          累计使用：")},
      {"/scenario/gone/count1/count.asp", QStringLiteral("今日使用：          累计使用：")},
  };
  // Each case builds a new window and driver whose counter points at that scenario. A broken or
  // missing answer still fills the line, with empty counts around the same ten spaces.
  for (const Case& c : cases) {
    StatusDriver& driver = make_driver(c.path);
    EXPECT_EQ(panel(1)->text(), QStringLiteral("使用统计"));
    bool filled = false;
    QObject::connect(&driver, &StatusDriver::usage_filled, [&filled] { filled = true; });
    driver.fill_usage_panel();
    // The counter request is not waited for, so the panel keeps its placeholder until usage_filled
    // fires.
    EXPECT_EQ(panel(1)->text(), QStringLiteral("使用统计"));  // not waited for
    ASSERT_TRUE(wait_until([&filled] { return filled; })) << c.path;
    EXPECT_EQ(panel(1)->text(), c.line) << c.path;
  }
  // The real counter shape: percent-encoded markers, counts that grow.
  make_driver("/count1/count.asp");
  bool filled = false;
  QObject::connect(driver_, &StatusDriver::usage_filled, [&filled] { filled = true; });
  // make_driver's return value was not kept here, so driver_ reaches the newest driver.
  driver_->fill_usage_panel();
  ASSERT_TRUE(wait_until([&filled] { return filled; }));
  EXPECT_TRUE(panel(1)->text().startsWith(QStringLiteral("今日使用：")))
      << panel(1)->text().toStdString();
  // Only the total's leading digits are fixed, since the counts grow.
  EXPECT_TRUE(panel(1)->text().contains(QStringLiteral("          累计使用：34")));
}

}  // namespace
}  // namespace trovix::testing
