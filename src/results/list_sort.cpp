/*
 * Sorts the results list in place. Each sort runs inside run_atomically and marks the selected row
 * through its item value. It then computes an order of row numbers and hands it to apply_order,
 * which copies every row's cells, images and item value and writes them back in the new order
 * before reselecting the marked row. Text keys are placed one by one with a binary search; other
 * keys are read as numbers and stable-sorted, unreadable cells last. column_click_sort wraps
 * either sort in GBK log lines.
 */
#include "results/list_sort.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "results/result_filter.h"
#include "web/codec.h"
#include "web/text_ops.h"

namespace trovix {

namespace {

// find_insert_position over m keys read through `compare(position)`, which
// compares the key to be placed with the key at a 1-based position.
template <typename Compare>
int insert_position(int m, const Compare& compare) {
  if (m == 0) return 1;
  // A key equal to the last goes after it, one equal to the first goes before it, so ties at
  // either end skip the search.
  if (compare(m) >= 0) return m + 1;
  if (compare(1) <= 0) return 1;
  int low = 1;
  int high = m;
  // From here key > keys[low] and key < keys[high]; the loop halves the gap until they are
  // adjacent. Keys b,d,f with c: middle 2 gives c<d, high=2, result 2, before d.
  while (low < high - 1) {
    const int middle = (low + high) / 2;
    const int d = compare(middle);
    // An equal key stops at once, so it lands right after whichever equal key the middle hit, not
    // necessarily the last of them.
    if (d == 0) {
      low = middle;
      break;
    }
    if (d < 0) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return low + 1;
}

// Remembers the selection: the first selected row gets item value 1 unless
// it has one; its value is the mark looked for afterwards (0: none).
std::int32_t mark_selection(ResultsList& list) {
  const int selected = list.selected_row();
  if (selected < 0) return 0;
  // A nonzero value already there is kept as the mark; afterwards the first row carrying that
  // value is the one selected.
  if (list.item_value(selected) == 0) list.set_item_value(selected, 1);
  return list.item_value(selected);
}

// Rewrites the rows so that output row r is the row order[r] was: every cell
// is read before any is written; images and state images of -1 are not
// written; then the first row from the top carrying `mark` is selected.
void apply_order(ResultsList& list, const std::vector<int>& order, std::int32_t mark) {
  const int n = static_cast<int>(order.size());
  const int c = list.column_count();
  const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(c);
  std::vector<std::string> texts;
  std::vector<int> images;
  std::vector<std::int32_t> item_values;
  std::vector<int> state_images;
  texts.reserve(cells);
  images.reserve(cells);
  item_values.reserve(order.size());
  state_images.reserve(order.size());
  // Everything is read before any write, since rows are rewritten in place and a later read would
  // see data already moved.
  for (const int from : order) {
    item_values.push_back(list.item_value(from));
    state_images.push_back(list.state_image(from));
    for (int k = 0; k < c; ++k) {
      texts.push_back(list.cell_text(from, k));
      images.push_back(list.cell_image(from, k));
    }
  }
  std::size_t at = 0;
  for (int r = 0; r < n; ++r) {
    const auto source = static_cast<std::size_t>(r);
    for (int k = 0; k < c; ++k, ++at) {
      list.set_cell_text(r, k, texts[at]);
      list.set_item_value(r, item_values[source]);
      // A -1 image is not written, so that cell keeps the image the target row had.
      if (images[at] != -1) list.set_cell_image(r, k, images[at]);
      if (state_images[source] != -1) list.set_state_image(r, state_images[source]);
    }
  }
  // Mark 0 means no row was selected, and none is selected afterwards.
  if (mark != 0) {
    for (int r = 0; r < n; ++r) {
      if (list.item_value(r) == mark) {
        list.select_row(r);
        list.ensure_visible(r);
        break;
      }
    }
  }
}

void sort_rows_now(ResultsList& list, int key_column, bool ascending, bool case_sensitive) {
  const std::int32_t mark = mark_selection(list);
  const int n = list.row_count();
  // The keys stay where they were read; the placement holds row numbers in
  // ascending key order, so an insertion moves integers, not texts.
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(n));
  std::vector<int> placed;
  placed.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    keys.push_back(trim_text(list.cell_text(i, key_column)));
    const std::string& key = keys.back();
    // Positions are 1-based, so the comparison reads placed[position - 1] and the insert uses p -
    // 1.
    const int p = insert_position(static_cast<int>(placed.size()), [&](int position) {
      return compare_text(key, keys[static_cast<std::size_t>(placed[position - 1])],
                          case_sensitive);
    });
    placed.insert(placed.begin() + (p - 1), i);
  }
  // Descending reverses the whole placement, so ties come out reversed as well.
  if (!ascending) std::reverse(placed.begin(), placed.end());
  apply_order(list, placed, mark);
}

std::optional<double> key_value(SortKey key, std::string_view text, WallSeconds now) {
  switch (key) {
    case SortKey::number:
      return number_key(text);
    case SortKey::date:
      return date_key(text, now);
    case SortKey::size:
      return parse_size(text);
    case SortKey::sources:
      return source_count(text);
    case SortKey::text:
      break;
  }
  return std::nullopt;
}

void sort_by_value_now(ResultsList& list, int column, SortKey key, bool ascending,
                       WallSeconds now) {
  const std::int32_t mark = mark_selection(list);
  const int n = list.row_count();
  std::vector<std::optional<double>> values;
  values.reserve(static_cast<std::size_t>(n));
  // Each cell is parsed once; nullopt marks an unreadable cell.
  for (int i = 0; i < n; ++i) values.push_back(key_value(key, list.cell_text(i, column), now));
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const std::optional<double>& x = values[static_cast<std::size_t>(a)];
    const std::optional<double>& y = values[static_cast<std::size_t>(b)];
    // Two unreadable cells compare equal, so stable_sort keeps their order; `ascending` is not
    // consulted, so they stay last both ways.
    if (!x || !y) return x.has_value() && !y.has_value();  // unreadable last
    // Descending swaps the operands rather than reversing, so equal values keep their present
    // order in both directions, unlike the text sort.
    return ascending ? *x < *y : *y < *x;
  });
  apply_order(list, order, mark);
}

}  // namespace

int find_insert_position(const std::vector<std::string>& keys, std::string_view key,
                         bool case_sensitive) {
  return insert_position(static_cast<int>(keys.size()), [&](int position) {
    return compare_text(key, keys[static_cast<std::size_t>(position - 1)], case_sensitive);
  });
}

void sort_list_rows(ResultsList& list, int key_column, bool ascending, bool case_sensitive) {
  list.run_atomically(
      [&](ResultsList& rows) { sort_rows_now(rows, key_column, ascending, case_sensitive); });
}

void header_click_sort(ResultsList& list, SearchLog& log) {
  // Always column 1 as a title, descending, whichever header was clicked.
  column_click_sort(list, log, 1, ColumnRole::title, false);
}

SortKey sort_key_of(ColumnRole role) {
  switch (role) {
    case ColumnRole::row_number:
    case ColumnRole::popularity:
      return SortKey::number;
    case ColumnRole::date:
      return SortKey::date;
    case ColumnRole::size:
      return SortKey::size;
    case ColumnRole::sources:
      return SortKey::sources;
    case ColumnRole::title:
    case ColumnRole::magnet_link:
    case ColumnRole::detail_page:
    case ColumnRole::share_address:
    case ColumnRole::share_state:
      break;
  }
  return SortKey::text;
}

void sort_by_column(ResultsList& list, int column, SortKey key, bool ascending, WallSeconds now) {
  if (key == SortKey::text) {
    sort_list_rows(list, column, ascending, true);
    return;
  }
  list.run_atomically(
      [&](ResultsList& rows) { sort_by_value_now(rows, column, key, ascending, now); });
}

std::vector<ColumnRole> column_roles_of(const ResultsList& list, const EngineList& engines) {
  const int count = list.column_count();
  // Without a matching engine every column defaults to title, so it sorts as text with the
  // header-click log lines.
  std::vector<ColumnRole> roles(static_cast<std::size_t>(count), ColumnRole::title);
  if (const EngineRow* engine = engine_laid_out(list, engines)) {
    for (int c = 0; c < count; ++c)
      roles[static_cast<std::size_t>(c)] = engine->columns[static_cast<std::size_t>(c)].role;
  }
  return roles;
}

ColumnSort next_column_sort(const std::optional<ColumnSort>& last, int clicked) {
  // Last {2, descending} and a click on 2 give {2, ascending}; a click on 3 gives {3, descending}.
  if (last && last->column == clicked) return {clicked, !last->ascending};
  return {clicked, false};
}

void column_click_sort(ResultsList& list, SearchLog& log, int column, ColumnRole role,
                       bool ascending) {
  if (role == ColumnRole::title) {
    // Static, so the GBK conversion runs once, on first use.
    static const std::string before = gbk("<<<正在进行时间排序，请稍后...\r\n");
    static const std::string after =
        gbk("<<<按时间排序成功！\r\n<<<温馨提示：点击发布时间表头即可快速排序\r\n");
    log.append(before);
    sort_list_rows(list, column, ascending, true);
    log.append(after);
    return;
  }
  const std::string name = trim_text(list.header_text(column));
  log.append(gbk("<<<正在进行") + name + gbk("排序，请稍后...\r\n"));
  // Relies on the default `now` (local_now()) for relative dates.
  sort_by_column(list, column, sort_key_of(role), ascending);
  log.append(gbk("<<<按") + name + gbk("排序成功！\r\n"));
}

}  // namespace trovix
