// The "站点设置" page: every engine's site list and the information page's
// address, edited in place, checked in the background with the site check of
// "trovix sites", and saved into the services file in use. The lists, their
// rules and the file rewrite are the core's (sites/sites_draft.h,
// sites/services_edit.h); this page only shows them.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/common/background_job.h"
#include "search/engine_list.h"
#include "search/engine_sites.h"
#include "sites/service_addresses.h"
#include "sites/services_file.h"
#include "sites/site_check.h"
#include "sites/sites_draft.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace trovix {

struct DesktopHooks;

// A definition file the run read but does not offer (a problem of its own,
// or a name taken twice): the page lists it after the engines, greyed, with
// its problems, and never edits or checks it.
struct UnofferedDefinition {
  std::string caption;                // UTF-8; the file's name when it gives none
  std::string file;                   // as the run named it
  std::vector<std::string> problems;  // "FILE:LINE: message", UTF-8
};

class SitesPage : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    QWidget* page = nullptr;  // the tab page the controls go on
    DesktopHooks* hooks = nullptr;
    const EngineList* engines = nullptr;       // whose sites the page lists and checks
    std::optional<std::string> services_file;  // --services, when given
    // The addresses the program uses now, and how a save hands it new ones.
    std::function<const ServiceAddresses&()> addresses_in_use;
    std::function<void(ServiceAddresses)> use_addresses;
    std::vector<UnofferedDefinition> unoffered;
  };
  explicit SitesPage(Parts parts, QObject* parent = nullptr);
  ~SitesPage() override;

  // The --services file the program was started with, before the page is
  // first shown.
  void set_services_file(std::optional<std::string> file) {
    parts_.services_file = std::move(file);
  }
  // The definitions the run does not offer, before the page is first shown.
  void set_unoffered(std::vector<UnofferedDefinition> unoffered) {
    parts_.unoffered = std::move(unoffered);
  }
  // Reads the services file in the background (also when the page is first
  // shown); the lists appear when it has been read.
  void reload();
  bool loaded() const { return draft_ != nullptr; }
  bool busy() const;  // reading, saving or checking
  // Checks every address of every list, or of list `index` only.
  void check_all();
  void check_list(std::size_t index);
  void stop_check();
  void save();
  // True when nothing is unsaved or the user agreed to drop it.
  bool may_leave(const QString& leaving_for);
  // After may_leave agreed: the lists go back to what was last saved.
  void drop_changes();

  // The page's controls, for the window and its tests.
  QListWidget* lists() const { return lists_; }
  QTableWidget* table() const { return table_; }
  QLineEdit* new_address() const { return new_address_; }
  QLabel* refusal() const { return refusal_; }
  QLabel* status() const { return status_; }
  QPlainTextEdit* problems() const { return problems_; }
  QPushButton* button(const QString& caption) const;
  const SitesDraft* draft() const { return draft_.get(); }
  std::size_t current_list() const;

 private:
  void build(QWidget* page);
  void take_loaded(ServicesForEditing editing);
  void fill_lists();
  void fill_table();
  void show_refusal(const std::optional<std::string>& why);
  void show_status(const QString& text, bool error = false);
  // After an edit of the current list: its mark goes and the status says
  // what was done. A refusal shows beside the box and in the status.
  void list_changed(const QString& what);
  bool refused(const QString& what, const std::optional<std::string>& why);
  void add_address();
  void remove_address();
  void move_address(int direction);
  void restore_default();
  void edited(QTableWidgetItem* item);
  void start_check(std::vector<SiteTarget> targets);
  void take_report(SiteReport report);
  void check_ended(const QString& status);
  QString list_text(std::size_t index) const;
  void show_list_entry(std::size_t index);
  void show_report(int row, const std::string& key, const std::string& address);
  int selected_row() const;
  void select_row(int row);

  Parts parts_;
  std::unique_ptr<SitesDraft> draft_;
  ServicesSnapshot file_;
  // The last check's report of each address, by list key and address.
  using AddressKey = std::pair<std::string, std::string>;
  std::map<AddressKey, SiteReport> reports_;
  std::set<AddressKey> checking_;  // asked by the running check, not yet reported
  // The lists whose mark shows: checked since they last changed.
  std::set<std::string> judged_;
  BackgroundJob file_job_;
  BackgroundJob check_job_;
  bool filling_ = false;

  QListWidget* lists_ = nullptr;
  QLabel* caption_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLineEdit* new_address_ = nullptr;
  QLabel* refusal_ = nullptr;
  QLabel* status_ = nullptr;
  QPlainTextEdit* problems_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace trovix
