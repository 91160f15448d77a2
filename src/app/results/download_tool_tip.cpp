/*
 * A fixed-size dialog whose two buttons open installer addresses through the desktop hooks. The
 * first time it is shown, a one-shot timer waits check_delay_ms_, then a background job looks for
 * any of the tool names among running processes. The result is emitted through checked, and the
 * dialog accepts itself when a tool was found. run_download_tool_tip builds one on the stack and
 * runs it modally.
 */
#include "app/results/download_tool_tip.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/common/form.h"
#include "app/common/gui_text.h"
#include "results/process_check.h"

namespace trovix {

DownloadToolTip::DownloadToolTip(std::vector<std::string> tool_names, std::string thunder_installer,
                                 std::string xuanfeng_installer, DesktopHooks hooks,
                                 QWidget* parent, int check_delay_ms)
    : QDialog(parent), tool_names_(std::move(tool_names)), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("下载工具提示"));
  setWindowTitle(QStringLiteral("温馨提示："));
  setFixedSize(453, 88);
  move(50, 50);

  message_ = place<QLabel>(this, u"透明标签1", {6, 3, 208, 58},
                           QStringLiteral("下载资源需迅雷等磁力下载工具"));
  message_->setWordWrap(true);
  thunder_ = place_button(this, u"按钮1", {226, 13, 94, 40}, QStringLiteral("下载迅雷"));
  xuanfeng_ = place_button(this, u"按钮2", {336, 13, 94, 40}, QStringLiteral("下载QQ旋风"));

  // The window stays open after either button.
  connect(thunder_, &QPushButton::clicked, this, [this, address = std::move(thunder_installer)] {
    // Each lambda owns its own moved-in address. When open_address is not set, the click does
    // nothing.
    if (hooks_.open_address) hooks_.open_address(from_gbk(address));
  });
  connect(xuanfeng_, &QPushButton::clicked, this, [this, address = std::move(xuanfeng_installer)] {
    if (hooks_.open_address) hooks_.open_address(from_gbk(address));
  });

  check_delay_ms_ = check_delay_ms;
}

void DownloadToolTip::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A second show, after hiding, does not start another check.
  if (check_started_) return;
  check_started_ = true;
  // Events go on being handled during the wait; the check itself reads /proc
  // on a worker so the window never waits on it.
  QTimer::singleShot(check_delay_ms_, Qt::PreciseTimer, this, [this] {
    // The worker gets its own copy of the names, so it never reads the dialog's member from
    // another thread.
    check_.start(
        [names = tool_names_](const BackgroundJob::Context&) { return any_process_running(names); },
        [this](bool found) {
          emit checked(found);
          // accept ends exec() with Accepted; when no tool is found, the dialog stays open.
          if (found) accept();
        });
  });
}

void run_download_tool_tip(const ServiceAddresses& addresses, const DesktopHooks& hooks,
                           QWidget* parent) {
  DownloadToolTip tip(download_tool_names(addresses.download_tools), addresses.thunder_installer,
                      addresses.xuanfeng_installer, hooks, parent);
  // This blocks until the dialog is closed; the dialog is destroyed on return.
  tip.exec();
}

}  // namespace trovix
