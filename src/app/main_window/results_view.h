// The results table: a model that mirrors the results list for a QTableView.
// Workers write only to the list; its change notices are coalesced into one
// catch-up on the UI thread, where the model brings its counts in line. A row
// filter may pick which list rows the table shows: the list keeps every row,
// and the model maps its rows to the list's.
#pragma once

#include <QAbstractTableModel>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "search/results_list.h"

class QTableView;

namespace trovix {

class ResultsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  ResultsModel(ResultsList& store, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Any thread: records what changed and asks the UI thread for one catch-up,
  // unless one is already on its way.
  void note_change(ListChange change, int row);
  // UI thread: brings rows and columns in line with the list now.
  void catch_up();

  // The list rows the table shows, ascending, given the list in one
  // indivisible step; nullopt shows every row. Rows past the model's count
  // are left for the next catch-up.
  using RowFilter = std::function<std::optional<std::vector<int>>(const ResultsList& list)>;
  // UI thread. Set and refilter() with the filter's settings changed.
  void set_row_filter(RowFilter filter);
  void refilter();

  // The list's row behind a row of the table, and back (-1: none, not shown).
  int list_row(int table_row) const;
  int table_row(int list_row) const;
  // The list's rows the model mirrors, shown or not.
  int list_rows() const { return rows_; }

 signals:
  void columns_changed();
  void selection_requested(int row);
  void ensure_visible_requested(int row);
  // After each catch-up that changed anything: views over the rows (the
  // filter) look again.
  void caught_up();
  // The list was emptied since the last catch-up (a new search).
  void rows_emptied();

 private:
  using RowMap = std::optional<std::vector<int>>;
  RowMap filtered_rows(int rows) const;
  // Moves to `next` shown rows out of the list's first `rows`: rows added at
  // the end when the old ones stay, otherwise (or forced) a reset of the table.
  void show_rows(RowMap next, int rows, bool force_reset);

  ResultsList& store_;
  RowFilter filter_;
  RowMap shown_;  // the list rows shown; nullopt: all of them
  std::atomic<unsigned> pending_{0};
  std::atomic<int> visible_request_{-1};
  int rows_ = 0;
  int columns_ = 0;
};

// Binds a table view to the model: report style, whole-row selection, no
// sorting by the widget, column widths taken from the list, and selection kept
// in step both ways (the list is where the result actions read it).
class ResultsViewBinding : public QObject {
  Q_OBJECT
 public:
  ResultsViewBinding(ResultsList& store, ResultsModel* model, QTableView* view);

 private:
  void apply_widths();
  void apply_selection(int row);  // a list row
  void scroll_to(int row);        // a list row
  void selection_from_view();

  ResultsList& store_;
  ResultsModel* model_;
  QTableView* view_;
  bool applying_ = false;
};

}  // namespace trovix
