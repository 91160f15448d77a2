// Start-up: the command-line mode when the arguments ask for it, else the
// window on the service addresses (defaults, user file, --services FILE) and
// the engines (built in, then those defined in the per-user engines folder
// and --engines DIR).
#include <QApplication>
#include <iostream>

#include "app/common/interface_font.h"
#include "app/common/program_icon.h"
#include "app/common/qt_translations.h"
#include "app/main_window/defined_engines_notes.h"
#include "app/main_window/main_window.h"
#include "app/main_window/startup.h"
#include "app/resources/skin.h"
#include "app/server/announcement_popup.h"
#include "app/sites/sites_page.h"
#include "app/tray/tray_residency.h"
#include "app/tray/tray_shell.h"
#include "cli/cli.h"
#include "cli/options.h"
#include "search/engine_list.h"
#include "search/engine_sites.h"
#include "sites/services_file.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = trovix::run_command_line(argc, argv)) return *code;

  if (const std::string message = trovix::missing_display_message(); !message.empty()) {
    std::cerr << message << '\n';
    return 1;
  }
  QApplication app(argc, argv);
  // The program ends only at its own endings: the main window closed, "退出软件",
  // the update window's endings and the self-update's script. The popup, a
  // dialog or the main window hidden in the notification area being the last
  // window left ends nothing.
  app.setQuitOnLastWindowClosed(false);
  trovix::apply_interface_font(app);
  // Qt's own buttons and menus speak the user's language (Chinese by default).
  trovix::install_qt_translations(app);
  const trovix::WindowArguments arguments = trovix::read_window_arguments(argc, argv);
  const std::optional<std::string>& services_file = arguments.services_file;
  // The engines defined as data files, read at start as the services file
  // is (a few small files): the per-user engines folder, then --engines DIR.
  const trovix::LoadedEngines loaded =
      trovix::load_window_engines(trovix::engine_folders(arguments.engines_folder.value_or("")));
  const trovix::EngineList& engines = loaded.engines();
  trovix::LoadedServices services =
      trovix::load_services(services_file, trovix::site_defaults(engines));
  trovix::apply_network_settings(trovix::network_settings_of(services));
  for (const trovix::ConfigProblem& problem : services.problems) {
    std::cerr << trovix::describe(problem) << '\n';
  }

  app.setWindowIcon(trovix::program_icon());
  // Declared before the window: the window's tray hook goes before the shell.
  trovix::QtTrayShell tray_shell;
  trovix::MainWindow window(std::move(services.addresses), engines);
  window.sites_page()->set_services_file(services_file);
  // The search history and the search panel's settings of the last run.
  window.remember(trovix::user_remembered_files(),
                  [](const std::string& line) { std::cerr << line + '\n'; });
  window.sites_page()->set_unoffered(trovix::unoffered_definitions(loaded));
  trovix::TrayResidency* residency =
      trovix::attach_tray_residency(window, window.popup_menus().tray, tray_shell);
  // The update window (with the self-update), the notice and the visit counter
  // come with the start-up; the tray and the skin are filled in here.
  trovix::Startup startup(window);
  trovix::CreationSteps& steps = startup.steps();
  steps.add_tray_icon = [residency] { residency->add_icon(); };
  steps.hook_tray_events = [residency] { residency->hook_events(); };
  // Neutral tone; a skin that cannot be loaded leaves the platform's look.
  steps.apply_skin = [&app] { trovix::apply_skin(app, trovix::SkinTone{}); };
  if (!startup.run()) {
    // Ended before the main window was shown: no exit link.
    trovix::close_announcement_popup();
    return startup.exit_code();
  }
  // After the ready lines: what keeps a definition from being offered.
  for (const std::string& line : trovix::definition_log_lines(loaded))
    window.work_log().append(line);
  window.show();
  const int code = app.exec();
  trovix::close_announcement_popup();
  return code;
}
