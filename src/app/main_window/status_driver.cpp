#include "app/main_window/status_driver.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "app/common/click_label.h"
#include "app/common/gui_text.h"
#include "server/url_reader.h"

namespace trovix {

namespace {

// The form's 1 ms period ran at its platform's timer resolution, about
// 15.6 ms: the notice moved about 64 pixels a second, a readable speed. A
// period the timer really keeps would race the text across the bar and spend a
// core's tenth on it.
constexpr int kNoticePeriodMs = 16;

}  // namespace

StatusDriver::StatusDriver(Parts parts, std::shared_ptr<const ServerValues> values, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      values_(values ? std::move(values) : std::make_shared<const ServerValues>()) {
  // Server texts go in as plain text, never as markup or links.
  parts_.notice.label->setTextFormat(Qt::PlainText);
  if (QLabel* usage = parts_.status_bar->panel(1)) usage->setTextFormat(Qt::PlainText);

  run_time_timer_ = new QTimer(this);
  run_time_timer_->setObjectName(QStringLiteral("时钟1"));
  connect(run_time_timer_, &QTimer::timeout, this, &StatusDriver::run_time_tick);
  run_time_timer_->start(1000);
  // The notice moves only while someone can see it: the timer waits while
  // the window is hidden (the tray included) or minimised.
  notice_timer_ = new QTimer(this);
  notice_timer_->setObjectName(QStringLiteral("时钟2"));
  notice_timer_->setTimerType(Qt::PreciseTimer);
  notice_timer_->setInterval(kNoticePeriodMs);
  connect(notice_timer_, &QTimer::timeout, this, &StatusDriver::notice_tick);
  window_ = parts_.notice.bar->window();
  window_->installEventFilter(this);
  follow_window();

  const NoticeBar& notice = parts_.notice;
  connect(notice.label, &ClickLabel::pressed, this,
          [this] { parts_.hooks->open_address(from_gbk(values_->notice_link)); });
  notice.bar->installEventFilter(this);
}

StatusDriver::~StatusDriver() { job_.stop(); }

void StatusDriver::run_time_tick() {
  uptime_.tick();
  if (QLabel* panel = parts_.status_bar->panel(0)) panel->setText(from_gbk(uptime_.text()));
}

void StatusDriver::notice_tick() {
  QLabel* label = parts_.notice.label;
  const int left = next_notice_left(label->x(), label->width(), parts_.notice.bar->width());
  label->move(left, label->y());
}

void StatusDriver::setup_notice() {
  QLabel* label = parts_.notice.label;
  label->resize(notice_width(values_->scroll_notice), label->height());
  label->setText(from_gbk(values_->scroll_notice));
}

void StatusDriver::fill_usage_panel() {
  const std::string address = counter_address(parts_.counter, parts_.counter_id);
  job_.start([address](const BackgroundJob::Context&) { return usage_line(read_url(address)); },
             [this](std::string line) {
               if (QLabel* panel = parts_.status_bar->panel(1)) panel->setText(from_gbk(line));
               emit usage_filled();
             });
}

void StatusDriver::follow_window() {
  const bool seen = window_->isVisible() && !window_->isMinimized();
  if (!seen) {
    notice_timer_->stop();
  } else if (!notice_timer_->isActive()) {
    notice_timer_->start();
  }
}

bool StatusDriver::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        follow_window();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }
  if (watched == parts_.notice.bar && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    parts_.hooks->open_address(from_gbk(values_->notice_link));
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace trovix
