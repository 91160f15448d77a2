#include "app/main_window/startup.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/common/gui_text.h"
#include "app/main_window/main_window.h"
#include "app/main_window/status_driver.h"
#include "app/server/self_updater.h"
#include "app/server/update_window.h"
#include "search/engine_sites.h"
#include "web/codec.h"

namespace trovix {

void ensure_default_folder(const std::string& path) {
  if (path.empty()) return;
  std::error_code error;
  const std::filesystem::path folder(path);
  if (std::filesystem::is_directory(folder, error)) return;
  // create_directory makes one level only and fails when a file of that name
  // exists; either way nothing is reported.
  std::filesystem::create_directory(folder, error);
}

std::string missing_display_message() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return {};
  }
  return "trovix: the window needs a display (DISPLAY or WAYLAND_DISPLAY is not set); "
         "\"trovix search\" works without one (see trovix --help)";
}

bool run_creation_sequence(MainWindow& window, const CreationSteps& steps) {
  static const std::string ready_lines =
      gbk("<<<程序初始化完成，等待搜索命令...\r\n<<<温馨提示：单机表头可按标题排序！\r\n");
  if (steps.add_tray_icon) steps.add_tray_icon();
  if (steps.hook_tray_events) steps.hook_tray_events();
  if (steps.apply_skin) steps.apply_skin();
  // Clearing the stop flag has no counterpart here: every search gets a stop
  // token of its own when it starts, and none exists yet.
  if (steps.run_update_check && !steps.run_update_check()) return false;
  window.work_log().append(ready_lines);
  if (const std::string hint = no_sites_line(window.engines(), window.addresses()); !hint.empty())
    window.work_log().append(hint);
  ensure_default_folder(window.addresses().default_folder);
  if (steps.setup_notice) steps.setup_notice();
  if (steps.fill_usage_panel) steps.fill_usage_panel();
  return true;
}

Startup::Startup(MainWindow& window)
    : window_(window),
      values_(std::make_shared<ServerValues>()),
      ender_([](int code) { QCoreApplication::exit(code); }) {
  StatusDriver::Parts parts;
  parts.notice = window.notice_bar();
  parts.status_bar = window.status_bar();
  parts.counter = window.addresses().counter;
  parts.counter_id = window.addresses().counter_id;
  parts.hooks = &window.hooks();
  status_ = new StatusDriver(std::move(parts), values_, &window);
  window_.installEventFilter(this);

  steps_.run_update_check = [this] {
    UpdateWindow update(values_, window_.addresses(),
                        {&window_, window_.about_page().update_history, &window_.hooks()});
    attach_self_update(update, own_program_path(), window_.hooks());
    if (update_window_hook_) update_window_hook_(update);
    const bool go_on = update.run();
    exit_code_ = update.exit_code();
    return go_on;
  };
  steps_.setup_notice = [this] { status_->setup_notice(); };
  steps_.fill_usage_panel = [this] { status_->fill_usage_panel(); };
}

Startup::~Startup() = default;  // Qt drops the window's filter with this object

bool Startup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Close) {
    // Looked at once the close has been handled: a window that is still
    // there was not closed. Closed with its title-bar button, the main window
    // hands the exit link to the shell unchanged, also when it is empty, and
    // the program ends; another window (the popup, a dialog) going away ends
    // nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (window_.isVisible()) return;
          window_.hooks().open_address(from_gbk(values_->exit_link));
          ender_(0);
        },
        Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace trovix
