/*
 * A fixed-size dialog that starts extracting a magnet link as soon as it is built. The link box
 * shows first the extracting text, then either the link or the failure text with Retry. Copy and
 * Open both act on whatever text the box holds, through the desktop hooks. Retry reruns the same
 * extraction. Closing is refused while an extraction runs, and once allowed it stops the job
 * first.
 */
#include "app/results/magnet_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/common/form.h"
#include "app/common/gui_text.h"
#include "results/magnet_link.h"

namespace trovix {

namespace {

const QString kExtracting = QStringLiteral("正在提取磁力链接中，请稍后...");
const QString kMessageTitle = QStringLiteral("信息：");

}  // namespace

MagnetWindow::MagnetWindow(std::string selected_link, const EngineRow* engine, DesktopHooks hooks,
                           QWidget* parent)
    : QDialog(parent),
      selected_link_(std::move(selected_link)),
      engine_(engine),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("磁力链接窗口"));
  setWindowTitle(QStringLiteral("打开磁力链接需先安装迅雷软件！"));
  setFixedSize(639, 80);
  move(50, 50);

  label_ = place<QLabel>(this, u"透明标签1", {2, 6, 70, 40}, QStringLiteral("磁力链接"));
  link_box_ = place<QLineEdit>(this, u"编辑框2", {69, 8, 304, 40});
  // The box's text is the window's state; the user selects and copies from it.
  link_box_->setReadOnly(true);
  retry_ = place_button(this, u"按钮1", {296, 8, 80, 40}, QStringLiteral("重试"));
  retry_->raise();  // over the right end of the link box
  copy_ = place_button(this, u"按钮2", {391, 8, 72, 40}, QStringLiteral("复制磁力"));
  open_ = place_button(this, u"按钮3", {476, 8, 72, 40}, QStringLiteral("打开磁力"));
  close_ = place_button(this, u"按钮4", {560, 8, 72, 40}, QStringLiteral("关闭窗口"));

  connect(retry_, &QPushButton::clicked, this, &MagnetWindow::start_extraction);
  connect(copy_, &QPushButton::clicked, this, &MagnetWindow::copy_link);
  connect(open_, &QPushButton::clicked, this, &MagnetWindow::open_link);
  connect(close_, &QPushButton::clicked, this, &MagnetWindow::reject);

  // Started from the constructor, so the window is already extracting before exec() shows it.
  start_extraction();
}

// Resets state, text and Retry, then runs fetch_magnet_link on the worker with copies of the
// address and engine pointer. A null engine returns an empty string, which leads into the failure
// path.
void MagnetWindow::start_extraction() {
  state_ = State::extracting;
  link_box_->setText(kExtracting);
  retry_->hide();
  extraction_.start(
      [address = selected_link_, engine = engine_](const BackgroundJob::Context&) {
        return engine ? fetch_magnet_link(address, *engine) : std::string();
      },
      [this](std::string link) {
        link_box_->setText(from_gbk(link));
        // Found is judged on the decoded text, so a link that decodes to nothing counts as a
        // failure.
        const bool found = !link_box_->text().isEmpty();
        if (!found) {
          link_box_->setText(from_gbk(magnet_failure_text()));
          retry_->show();
        }
        // State is set after the box's final text, and before the signal.
        state_ = found ? State::found : State::failed;
        emit extraction_finished(found);
      });
}

void MagnetWindow::copy_link() {
  // Whatever the box shows, the extracting text included.
  if (hooks_.set_clipboard && hooks_.set_clipboard(link_box_->text())) {
    if (hooks_.message)
      hooks_.message(QMessageBox::Information, kMessageTitle,
                     QStringLiteral("下载链接已复制到剪辑版！"));
  } else if (hooks_.message) {
    hooks_.message(QMessageBox::Critical, kMessageTitle,
                   QStringLiteral("下载链接复制失败，请重试！"));
  }
}

void MagnetWindow::open_link() {
  const QString text = link_box_->text();
  // An empty box opens nothing and shows no tip.
  if (text.isEmpty()) return;
  if (hooks_.open_address) hooks_.open_address(text);
  // The tip window is parented to this dialog and runs after the address has been handed over.
  if (hooks_.run_tip_window) hooks_.run_tip_window(this);
}

void MagnetWindow::reject() {
  // While extracting this returns without closing, so Escape and the window's close button do
  // nothing.
  if (state_ == State::extracting) return;
  extraction_.stop();
  QDialog::reject();
}

}  // namespace trovix
