// What the user does with the results in the window: the context menu of the
// checked engine (or of "全部引擎", whose rows may offer several sources'
// links), copy and open of the selected row's link, the double-click,
// share, the magnet-link window, the sort by the clicked column and the two
// exports.
// The logic lives in src/results; this wires it to the results table and the
// menus it is given.
#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/common/background_job.h"
#include "app/common/desktop_hooks.h"
#include "results/list_sort.h"
#include "results/result_filter.h"
#include "results/source_links.h"

class QMenu;
class QTableView;

namespace trovix {

class MemoryResultsList;
class SearchLog;
struct ServiceAddresses;

class ResultActions : public QObject {
  Q_OBJECT
 public:
  enum class ExportKind { text, table };

  // What the actions work on; everything outlives the actions.
  struct Parts {
    QWidget* window = nullptr;  // the owner, and the parent of the windows opened
    QTableView* view = nullptr;
    QMenu* normal_menu = nullptr;
    QMenu* torrent_menu = nullptr;
    MemoryResultsList* results = nullptr;
    SearchLog* log = nullptr;
    const ServiceAddresses* addresses = nullptr;
    const DesktopHooks* hooks = nullptr;
    // The engines the window offers, and the one checked (nullptr when none is).
    const EngineList* engines = nullptr;
    std::function<const EngineRow*()> checked_engine;
    // The filter of the rows shown; an export writes those rows. Unset or
    // inactive: every row, as the list holds them.
    std::function<CompiledFilter()> shown_filter;
    // With "全部引擎" checked: its menu, and the sources of the merged row
    // whose item value is `row_id` (empty when the search has no such row).
    QMenu* merged_menu = nullptr;
    std::function<std::vector<MergedSource>(int row_id)> merged_sources;
  };

  // Connects to the results table, its header and the menus.
  explicit ResultActions(Parts parts);

  // The menu a right click shows for the checked engine, or nullptr.
  QMenu* context_menu() const;
  // Right click: shows that menu at the cursor (not waiting for a choice).
  void show_context_menu();
  void copy_link();
  void open_link();  // also the double-click
  // One source's link of a merged row, as its entry in the menu copies or opens it.
  void copy_source_link(const SourceLink& source);
  void open_source_link(const SourceLink& source);
  // The links of the selected row's sources; empty unless the list holds
  // merged rows and "全部引擎" is checked.
  std::vector<SourceLink> selected_sources() const;
  void share();
  void open_torrent();
  // A click on a column's header: the rows sorted by that column, descending,
  // or the reverse of the last sort when it was by that column; the header
  // shows the direction until the list is emptied or laid out anew.
  void header_clicked(int column);
  // Asks for the file name and writes the file on a worker; returns at once
  // after the dialog. With a filter active only the rows it shows are
  // written, and the log says how many.
  void start_export(ExportKind kind);
  bool export_running() const { return text_job_.running() || table_job_.running(); }

 signals:
  void export_finished(bool ok);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ExportOutcome {
    bool ok = false;
    bool filtered = false;
    int written = 0;  // rows, when filtered
    int total = 0;
  };
  void copy_text(const QString& link);
  void open_text(const std::string& link, bool torrent);
  // Open puts the link on the clipboard first; false (and said) when it cannot.
  bool clipboard_for_open(const QString& link);
  // Before "合并右击" shows: per-source entries for the selected row.
  void prepare_merged_menu();
  void finish_export(ExportKind kind, const std::filesystem::path& path, ExportOutcome outcome);
  void forget_sort();

  Parts parts_;
  const DesktopHooks& hooks_;
  BackgroundJob text_job_{this};
  BackgroundJob table_job_{this};
  std::optional<ColumnSort> last_sort_;
};

}  // namespace trovix
