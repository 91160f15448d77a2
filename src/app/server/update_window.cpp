#include "app/server/update_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/common/form.h"
#include "app/common/gui_text.h"
#include "app/server/self_updater.h"
#include "app/server/sound_player.h"
#include "server/info_page.h"
#include "server/url_reader.h"

namespace trovix {

namespace {

QLabel* make_label(QWidget* parent, QStringView name, const QString& text, QRect rect) {
  auto* label = place<QLabel>(parent, name, rect, text);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A control's font a few pixels smaller than the interface's, where the text
// it shows is wider than its place at the interface's size.
void use_pixel_size(QWidget* control, int pixels) {
  QFont font = control->font();
  font.setPixelSize(pixels);
  control->setFont(font);
}

void open_default_popup(const PopupParameters& parameters) { open_announcement_popup(parameters); }

// What stands on the screen while the check runs: the update window is not
// shown before the check has answered, and the check may take several
// time-outs on a slow server. Closing it would skip nothing, so it is not
// closed: it goes when the check answers.
class CheckingNotice : public QWidget {
 public:
  CheckingNotice() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("检测提示窗口"));
    setWindowTitle(QStringLiteral("正在检测更新"));
    setFixedSize(300, 80);
    make_label(this, u"提示标签", QStringLiteral("正在检测更新，请稍候..."), {20, 24, 260, 32})
        ->setAlignment(Qt::AlignCenter);
  }

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

UpdateWindow::UpdateWindow(std::shared_ptr<ServerValues> values, const ServiceAddresses& addresses,
                           Host host)
    : QDialog(host.main_window),
      values_(values ? std::move(values) : std::make_shared<ServerValues>()),
      addresses_(addresses),
      host_(host),
      own_hooks_(host.hooks != nullptr ? DesktopHooks{} : real_desktop_hooks(this)),
      hooks_(host.hooks != nullptr ? *host.hooks : own_hooks_),
      popup_opener_(open_default_popup) {
  setObjectName(QStringLiteral("更新检测系统"));
  setWindowTitle(QStringLiteral("更新检测系统"));
  setFixedSize(369, 352);
  // Modal for the main window only: the announcement popup, a window of its
  // own, stays usable while this one waits.
  setWindowModality(Qt::WindowModal);

  make_label(this, u"透明标签1", QStringLiteral("当前版本号："), {0, 9, 80, 32});
  current_version_ =
      place<QLineEdit>(this, u"编辑框1", {80, 8, 72, 32},
                       QString::fromUtf8(kCurrentVersion.data(), kCurrentVersion.size()));
  make_label(this, u"透明标签2", QStringLiteral("最新版本号："), {172, 8, 80, 32});
  newest_version_ = place<QLineEdit>(this, u"编辑框2", {258, 8, 70, 32}, QString());
  history_caption_ =
      make_label(this, u"透明标签3", QStringLiteral("历史更新内容："), {0, 45, 104, 32});
  history_box_ = place<QPlainTextEdit>(this, u"编辑框3", {0, 80, 361, 128});
  update_button_ = place_button(this, u"按钮1", {54, 220, 93, 34}, QStringLiteral("立即更新"));
  manual_button_ = place_button(this, u"按钮2", {206, 220, 92, 34}, QStringLiteral("不能更新点我"));
  use_pixel_size(update_button_, 11);  // "7秒后自动关闭" inside the button's padding

  progress_bar_ = place<QProgressBar>(this, u"进度条1", {0, 263, 360, 24});
  progress_bar_->setRange(0, 100);
  progress_bar_->setValue(0);
  size_label_ = make_label(this, u"透明标签4", QStringLiteral("文件尺寸"), {0, 292, 112, 32});
  use_pixel_size(size_label_, 10);  // "文件尺寸：976.5625KB"
  progress_label_ = make_label(this, u"透明标签5", QStringLiteral("下载进度"), {122, 292, 104, 32});
  speed_label_ = make_label(this, u"透明标签6", QStringLiteral("下载速度"), {231, 292, 120, 32});
  for (QWidget* hidden :
       {static_cast<QWidget*>(progress_bar_), static_cast<QWidget*>(size_label_),
        static_cast<QWidget*>(progress_label_), static_cast<QWidget*>(speed_label_)}) {
    hidden->hide();
  }

  checking_notice_ = std::make_unique<CheckingNotice>();

  countdown_timer_ = new QTimer(this);
  countdown_timer_->setObjectName(QStringLiteral("时钟1"));
  connect(countdown_timer_, &QTimer::timeout, this, &UpdateWindow::countdown_tick);
  progress_timer_ = new QTimer(this);
  progress_timer_->setObjectName(QStringLiteral("时钟2"));

  connect(update_button_, &QPushButton::clicked, this, [this] {
    // One updater per window, made at the first press.
    if (updater_ == nullptr && make_updater_) updater_ = make_updater_(*this);
    if (updater_ != nullptr) updater_->start();
  });
  connect(manual_button_, &QPushButton::clicked, this,
          [this] { hooks_.open_address(from_gbk(addresses_.manual_download)); });
}

UpdateWindow::~UpdateWindow() { job_.stop(); }

void UpdateWindow::start() {
  move(50, 50);
  // Nothing to update to is known while the page is read.
  update_button_->setEnabled(false);
  // The window stays hidden while the connection and the page are checked
  // away from the user-interface thread: it cannot be closed before the check
  // has answered, and a missing connection shows the stop box alone. The
  // notice stands in for it meanwhile, in its place.
  checking_notice_->move(50, 50);
  checking_notice_->show();
  const std::string check = addresses_.connectivity_check;
  const std::string page = addresses_.info_page;
  job_.start(
      [check, page](const BackgroundJob::Context& context) {
        CheckResult result;
        result.connected = connectivity_check(check);
        if (result.connected && !context.stop_requested()) result.page = read_url(page);
        return result;
      },
      [this](CheckResult result) { deliver(std::move(result)); });
}

bool UpdateWindow::run() {
  start();
  if (state_ == State::checking) {
    QEventLoop wait;
    connect(this, &UpdateWindow::check_finished, &wait, &QEventLoop::quit);
    wait.exec();
  }
  if (state_ != State::checking && !closed_) exec();
  // A wait that ended without an answer or without a close: the application
  // was told to end meanwhile (the notification area's "退出软件"), and the
  // program ends here.
  if (!closed_) end_program(0);
  return !ends_program_;
}

void UpdateWindow::end_program(int code) {
  ends_program_ = true;
  exit_code_ = code;
}

void UpdateWindow::deliver(CheckResult result) {
  checking_notice_->hide();
  if (!result.connected) {
    state_ = State::no_connection;
    const QString text = QStringLiteral("与服务器连接失败，请关闭后重试！");
    hooks_.message(QMessageBox::Critical, QStringLiteral("信息："), text);
    end_program(1);
    emit check_finished(state_);
    closed_ = true;
    QDialog::done(QDialog::Rejected);
    return;
  }
  show_page(result.page);
  if (pending_close_) {
    // Closed while the check ran: the close takes effect on its answer.
    done(*pending_close_);
  } else if (!closed_) {
    show();
  }
}

void UpdateWindow::show_page(const std::string& page) {
  const InfoPage info = read_info_page(page);
  newest_version_->setText(from_gbk(info.newest_version));
  *values_ = info.values;

  PopupParameters popup;
  popup.title = QStringLiteral("感谢使用：");
  popup.text = from_gbk(values_->popup_content);
  popup.body_title = QStringLiteral("至广大用户");
  popup.link = from_gbk(addresses_.website);
  popup.play_sound = 1;
  if (popup_opener_) popup_opener_(popup);

  // The history box keeps each item on a line of its own; the box breaks lines
  // at LF, so the CR of each "\r\n" is dropped on the way in.
  QString history = from_gbk(history_text(info.history));
  history.remove(QLatin1Char('\r'));
  if (versions_differ()) {
    state_ = State::update_available;
    update_button_->setEnabled(true);
    history_caption_->setText(QStringLiteral("本次更新内容："));
    history_box_->setPlainText(history);
    progress_bar_->show();
    size_label_->show();
    progress_label_->show();
    speed_label_->show();
    play_sound(Sound::update_available);
  } else {
    // Also a page that could not be read: nothing is offered, the program
    // stays usable.
    state_ = State::up_to_date;
    update_button_->setEnabled(false);
    countdown_timer_->start(1000);
    countdown_ = Countdown();
    play_sound(Sound::up_to_date);
    history_box_->setPlainText(history);
  }
  if (host_.about_history != nullptr)
    host_.about_history->setPlainText(history_box_->toPlainText());
  emit check_finished(state_);
}

bool UpdateWindow::versions_differ() const {
  return update_offered(to_gbk(current_version_->text()), to_gbk(newest_version_->text()));
}

void UpdateWindow::countdown_tick() {
  if (state_ != State::up_to_date) return;
  if (!countdown_.tick()) {
    update_button_->setText(from_gbk(countdown_.caption()));
    return;
  }
  countdown_timer_->stop();
  if (host_.main_window != nullptr) host_.main_window->show();
  accept();
}

void UpdateWindow::done(int result) {
  if (state_ == State::checking) {
    // The check cannot be skipped: a close waits for its answer.
    pending_close_ = result;
    return;
  }
  pending_close_.reset();
  closed_ = true;
  job_.stop();
  countdown_timer_->stop();
  // Whenever the window goes, the boxes are compared again: with an update
  // offered, the program cannot be used without it.
  if (state_ == State::update_available && versions_differ()) end_program(0);
  QDialog::done(result);
}

}  // namespace trovix
