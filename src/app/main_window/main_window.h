// The main window: two tab pages, the notice bar and the status bar, the
// search and pause commands, and the handlers that belong to no other
// subsystem (placeholder, usage note, links, donation). It owns the results
// list, the work log and the search controller that the engines write to.
#pragma once

#include <QMessageBox>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/common/desktop_hooks.h"
#include "app/main_window/about_page.h"
#include "app/main_window/bottom_bars.h"
#include "app/main_window/popup_menus.h"
#include "app/main_window/remembered_state.h"
#include "app/main_window/work_page.h"
#include "search/all_engines_search.h"
#include "search/engine_list.h"
#include "search/results_list.h"
#include "search/search_controller.h"
#include "search/search_log.h"
#include "sites/service_addresses.h"

namespace trovix {

class FeedbackForm;
class LogMirror;
class ResultActions;
class ResultsModel;
class SitesPage;
class TabControl;

// The keyword box's text as GBK, readable from any thread (engines read the
// keyword on their worker thread whenever they need it).
class KeywordCopy {
 public:
  void set(std::string gbk);
  std::string get() const;

 private:
  mutable std::mutex mutex_;
  std::string gbk_;
};

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  using ListObserver = std::function<void(ListChange change, int row)>;

  // `engines`: the engines the window offers (its radio buttons, in order)
  // and the test engine (number 0) set_test_engine runs.
  explicit MainWindow(ServiceAddresses addresses, const EngineList& engines = program_engines(),
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  // The commands of the Search and Pause buttons.
  void search();
  void pause();
  // The engine of the first checked radio button, nullptr when none is
  // checked or the choice is "全部引擎".
  const EngineRow* checked_engine() const;
  // Whether the choice is "全部引擎".
  bool all_engines_checked() const;
  // What the result actions read the list by: the checked engine's row, or
  // the merged list's row with "全部引擎" checked.
  const EngineRow* checked_layout() const;
  // Tests: run the built-in test engine instead of the checked engine.
  void set_test_engine(bool on) { test_engine_ = on; }

  // The desktop every window of the program uses: message boxes, the shell's
  // "open", the clipboard, the dialogs (tests replace them here).
  DesktopHooks& hooks() { return hooks_; }
  // Called with every change of the results list, on the thread that made it.
  void set_list_observer(ListObserver observer);
  void open_donation_window();

  MemoryResultsList& results() { return *results_; }
  SearchLog& work_log() { return *log_; }
  SearchController& controller() { return *controller_; }
  AllEnginesSearch& all_engines_search() { return *all_search_; }
  const ServiceAddresses& addresses() const { return addresses_; }
  const EngineList& engines() const { return engines_; }
  // From now on the window remembers: the search history and the search
  // panel's settings are read from `files` (damaged ones give a line to
  // `log`) and written after each change. Without this call it keeps nothing.
  void remember(RememberedFiles files, RememberedState::Log log);
  RememberedState* remembered() const { return remembered_; }
  // The addresses every later search uses (a search already running keeps
  // its own); the sites page calls it after a save.
  void replace_addresses(ServiceAddresses addresses);
  std::string keyword_gbk() const { return keyword_->get(); }
  void flush_views();  // UI thread: apply every pending list and log change now

  const WorkPage& work_page() const { return work_; }
  const AboutPage& about_page() const { return about_; }
  FeedbackForm* feedback_form() const { return feedback_; }
  const PopupMenus& popup_menus() const { return menus_; }
  TabControl* main_tabs() const { return tabs_; }
  StatusBar* status_bar() const { return status_bar_; }
  const NoticeBar& notice_bar() const { return notice_; }
  ResultsModel* results_model() const { return model_; }
  ResultActions* result_actions() const { return actions_; }
  SitesPage* sites_page() const { return sites_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void wire_handlers();
  void open_address(const std::string& gbk_address);

  ServiceAddresses addresses_;
  const EngineList engines_;
  // The offered engines and every layout the list can have (the merged
  // list's too): the filter, the sort and the actions read columns by it.
  const EngineList layouts_;
  DesktopHooks hooks_;
  std::unique_ptr<MemoryResultsList> results_;
  std::unique_ptr<SearchLog> log_;
  std::unique_ptr<SearchController> controller_;
  std::unique_ptr<AllEnginesSearch> all_search_;
  std::shared_ptr<KeywordCopy> keyword_;
  std::mutex observer_mutex_;
  std::shared_ptr<const ListObserver> list_observer_;  // copied under the mutex, called after

  TabControl* tabs_ = nullptr;
  WorkPage work_;
  AboutPage about_;
  NoticeBar notice_;
  StatusBar* status_bar_ = nullptr;
  PopupMenus menus_;
  ResultsModel* model_ = nullptr;
  LogMirror* log_mirror_ = nullptr;
  FeedbackForm* feedback_ = nullptr;
  ResultActions* actions_ = nullptr;
  SitesPage* sites_ = nullptr;
  RememberedState* remembered_ = nullptr;
  bool controller_stale_ = false;  // the addresses changed since it was made

  std::uint64_t search_generation_ = 0;  // which search may give the button back
  bool test_engine_ = false;
};

}  // namespace trovix
