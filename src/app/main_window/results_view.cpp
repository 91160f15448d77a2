#include "app/main_window/results_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QTableView>
#include <algorithm>

#include "app/common/gui_text.h"

namespace trovix {

namespace {

enum PendingBit : unsigned {
  kColumns = 1u << 0,
  kRowsReset = 1u << 1,
  kRows = 1u << 2,
  kCells = 1u << 3,
  kSelection = 1u << 4,
  kEnsureVisible = 1u << 5,
};

unsigned bit_for(ListChange change) {
  switch (change) {
    case ListChange::columns:
      return kColumns;
    case ListChange::rows_reset:
      return kRowsReset;
    case ListChange::rows_appended:
      return kRows;
    case ListChange::cells:
      return kCells;
    case ListChange::selection:
      return kSelection;
    case ListChange::ensure_visible:
      return kEnsureVisible;
  }
  return kCells;
}

}  // namespace

ResultsModel::ResultsModel(ResultsList& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store) {
  rows_ = store_.row_count();
  columns_ = store_.column_count();
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return shown_ ? static_cast<int>(shown_->size()) : rows_;
}

int ResultsModel::list_row(int table_row) const {
  if (table_row < 0 || table_row >= rowCount()) return -1;
  return shown_ ? (*shown_)[static_cast<std::size_t>(table_row)] : table_row;
}

int ResultsModel::table_row(int list_row) const {
  if (list_row < 0 || list_row >= rows_) return -1;
  if (!shown_) return list_row;
  const auto at = std::lower_bound(shown_->begin(), shown_->end(), list_row);
  return at != shown_->end() && *at == list_row ? static_cast<int>(at - shown_->begin()) : -1;
}

ResultsModel::RowMap ResultsModel::filtered_rows(int rows) const {
  if (!filter_) return std::nullopt;
  RowMap shown;
  store_.run_atomically([&](ResultsList& list) { shown = filter_(list); });
  if (shown) {
    const auto past = std::lower_bound(shown->begin(), shown->end(), rows);
    shown->erase(past, shown->end());
  }
  return shown;
}

void ResultsModel::show_rows(RowMap next, int rows, bool force_reset) {
  const bool same = next == shown_ && (next || rows == rows_);
  if (same && !force_reset) {
    rows_ = rows;  // rows the filter hides: nothing changes in the table
    return;
  }
  if (!force_reset && next && shown_ && next->size() > shown_->size() &&
      std::equal(shown_->begin(), shown_->end(), next->begin())) {
    // A running search's rows: the shown rows stay, some are added at the end.
    beginInsertRows({}, static_cast<int>(shown_->size()), static_cast<int>(next->size()) - 1);
    shown_ = std::move(next);
    rows_ = rows;
    endInsertRows();
    return;
  }
  beginResetModel();
  shown_ = std::move(next);
  rows_ = rows;
  endResetModel();
}

void ResultsModel::set_row_filter(RowFilter filter) {
  filter_ = std::move(filter);
  refilter();
}

void ResultsModel::refilter() {
  show_rows(filtered_rows(rows_), rows_, false);
  emit caught_up();
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) {
    // The list may already be shorter than what the view shows: a missing
    // row or column reads as empty text until the next catch-up.
    return from_gbk(store_.cell_text(list_row(index.row()), index.column()));
  }
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  }
  return {};
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return from_gbk(store_.header_text(section));
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  }
  return {};
}

void ResultsModel::note_change(ListChange change, int row) {
  if (change == ListChange::ensure_visible) visible_request_.store(row);
  const unsigned before = pending_.fetch_or(bit_for(change));
  if (before == 0) {
    QMetaObject::invokeMethod(this, &ResultsModel::catch_up, Qt::QueuedConnection);
  }
}

void ResultsModel::catch_up() {
  const unsigned bits = pending_.exchange(0);
  if (bits == 0) return;

  if (bits & kColumns) {
    const int now = store_.column_count();
    if (now < columns_) {
      beginRemoveColumns({}, now, columns_ - 1);
      columns_ = now;
      endRemoveColumns();
    } else if (now > columns_) {
      beginInsertColumns({}, columns_, now - 1);
      columns_ = now;
      endInsertColumns();
    }
    // Same count is no proof of same columns: titles and widths are read again.
    if (columns_ > 0) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    emit columns_changed();
  }

  const int now = store_.row_count();
  // Emptied and refilled under the same columns since the last catch-up: a
  // list rewritten in place (a merged list regrouping its rows as detail
  // pages are read, up to ten times a second). The table keeps its place and
  // shows the new cells; only a new search (new columns) starts from the top.
  const bool rewritten = (bits & kRowsReset) != 0 && (bits & kColumns) == 0 && rows_ > 0 && now > 0;
  RowMap next = filtered_rows(now);
  if (next || shown_) {
    // The filter decides what the table gains or loses; a list emptied and
    // refilled since the last catch-up has other rows under the same numbers.
    show_rows(std::move(next), now, ((bits & kRowsReset) != 0 && !rewritten) || now < rows_);
  } else {
    if ((bits & kRowsReset) && rows_ > 0 && !rewritten) {
      beginRemoveRows({}, 0, rows_ - 1);
      rows_ = 0;
      endRemoveRows();
    }
    if (now > rows_) {
      beginInsertRows({}, rows_, now - 1);
      rows_ = now;
      endInsertRows();
    } else if (now < rows_) {
      beginRemoveRows({}, now, rows_ - 1);
      rows_ = now;
      endRemoveRows();
    }
  }

  if ((bits & (kCells | kColumns) || rewritten) && rowCount() > 0 && columns_ > 0) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columns_ - 1), {Qt::DisplayRole});
  }
  if (bits & kRowsReset) emit rows_emptied();
  // A rewrite may have dropped the selected row without a notice of its own.
  if ((bits & kSelection) || rewritten) emit selection_requested(store_.selected_row());
  if (bits & kEnsureVisible) emit ensure_visible_requested(visible_request_.load());
  emit caught_up();
}

ResultsViewBinding::ResultsViewBinding(ResultsList& store, ResultsModel* model, QTableView* view)
    : QObject(view), store_(store), model_(model), view_(view) {
  view_->setModel(model_);
  view_->setSortingEnabled(false);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setShowGrid(false);
  view_->setWordWrap(false);
  view_->setTextElideMode(Qt::ElideRight);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(20);
  QHeaderView* header = view_->horizontalHeader();
  header->setSectionsClickable(true);  // a header click re-orders the rows elsewhere
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setSectionResizeMode(QHeaderView::Interactive);

  connect(model_, &ResultsModel::columns_changed, this, &ResultsViewBinding::apply_widths);
  connect(model_, &ResultsModel::selection_requested, this, &ResultsViewBinding::apply_selection);
  connect(model_, &ResultsModel::ensure_visible_requested, this, &ResultsViewBinding::scroll_to);
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ResultsViewBinding::selection_from_view);
  // Structural changes move the view's selection on their own; those moves
  // are not the user's and must not overwrite what the list holds.
  for (auto signal :
       {&QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::columnsAboutToBeRemoved}) {
    connect(model_, signal, this, [this] { applying_ = true; });
  }
  for (auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::columnsRemoved}) {
    connect(model_, signal, this, [this] { applying_ = false; });
  }
  // A reset (the filter changed) drops the view's selection: the list's comes back.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { applying_ = true; });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    applying_ = false;
    apply_selection(store_.selected_row());
  });
  apply_widths();
}

void ResultsViewBinding::apply_widths() {
  QHeaderView* header = view_->horizontalHeader();
  for (int c = 0; c < model_->columnCount(); ++c) {
    const int width = store_.column_width(c);
    if (width > 0) header->resizeSection(c, width);
  }
}

void ResultsViewBinding::apply_selection(int list_row) {
  applying_ = true;
  const int row = model_->table_row(list_row);
  if (row >= 0) {
    view_->selectRow(row);
  } else {
    view_->clearSelection();
  }
  applying_ = false;
}

void ResultsViewBinding::scroll_to(int list_row) {
  const int row = model_->table_row(list_row);
  if (row < 0 || model_->columnCount() == 0) return;
  view_->scrollTo(model_->index(row, 0), QAbstractItemView::EnsureVisible);
}

void ResultsViewBinding::selection_from_view() {
  if (applying_) return;
  const QModelIndexList rows = view_->selectionModel()->selectedRows();
  int first = -1;
  for (const QModelIndex& index : rows) {
    if (first < 0 || index.row() < first) first = index.row();
  }
  const int list_row = model_->list_row(first);
  if (list_row != store_.selected_row()) store_.select_row(list_row);
}

}  // namespace trovix
