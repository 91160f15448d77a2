// Start-up of the window, in one place: the steps of the main window's
// creation sequence and the order they run in, the round trip to the
// program's server that fills three of them (the update window with the
// self-update, the notice, the usage panel), the ending by closing the main
// window (after the exit link), the default folder and the display check.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "server/server_values.h"

namespace trovix {

class MainWindow;
class StatusDriver;
class UpdateWindow;

// Creates the folder (one level) when no directory of that name exists. A
// failure, or a file of that name standing there, is ignored: start-up goes on.
void ensure_default_folder(const std::string& path);

// The line to print instead of starting the window when there is no display
// to show it on (no DISPLAY, no WAYLAND_DISPLAY and no platform chosen with
// QT_QPA_PLATFORM); empty when the window can start. Qt would abort there.
std::string missing_display_message();

// The steps of the creation sequence that belong to the tray, the update
// check and the status bar. An empty step does nothing.
struct CreationSteps {
  std::function<void()> add_tray_icon;
  std::function<void()> hook_tray_events;
  std::function<void()> apply_skin;
  // Opens the update window modally; false ends the program there (an update
  // is available and the user closed the window).
  std::function<bool()> run_update_check;
  std::function<void()> setup_notice;
  std::function<void()> fill_usage_panel;
};

// The creation sequence, in its order; false when the program ends in it
// (the update check says so). The window is shown by the caller afterwards.
bool run_creation_sequence(MainWindow& window, const CreationSteps& steps);

class Startup : public QObject {
 public:
  // Starts the status bar's timers at once and watches the window's closing:
  // closing the main window opens the exit link and ends the program. No
  // other window's closing ends it. `window` outlives this object.
  explicit Startup(MainWindow& window);
  ~Startup() override;

  // The steps, with the server's three filled in; the tray's and the skin's
  // are the caller's to fill.
  CreationSteps& steps() { return steps_; }
  // Runs the creation sequence on the steps; false when the program ends in it.
  bool run() { return run_creation_sequence(window_, steps_); }
  // Called with the update window after it was made (self-update attached)
  // and before it opens.
  void set_update_window_hook(std::function<void(UpdateWindow&)> hook) {
    update_window_hook_ = std::move(hook);
  }
  // The program's exit code when the update check ended it.
  int exit_code() const { return exit_code_; }
  // What ends the program with an exit code once the main window was closed
  // (default: the application's event loop ends with it).
  void set_program_ender(std::function<void(int)> ender) { ender_ = std::move(ender); }
  std::shared_ptr<ServerValues> values() const { return values_; }
  StatusDriver* status() const { return status_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindow& window_;
  std::shared_ptr<ServerValues> values_;
  StatusDriver* status_;  // owned by the main window
  CreationSteps steps_;
  std::function<void(UpdateWindow&)> update_window_hook_;
  std::function<void(int)> ender_;
  int exit_code_ = 0;
};

}  // namespace trovix
