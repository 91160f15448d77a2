/*
 * Folds every engine's hits into the rows of one combined list, one row per resource. add stores
 * each hit under its engine and index, and place files it in the row its key names or in a new
 * row; unplace takes it out again, and resolve rekeys a detail-page hit once its magnet link is
 * known. Row ids are slots of rows_ that only grow, so an id keeps naming the same row after
 * others go; rebuild recomputes a row's cells from its hits after each change, and apply carries
 * the returned MergeChange into the shown list.
 */
#include "search/merged_results.h"

#include <algorithm>
#include <unordered_set>

#include "web/codec.h"
#include "web/gbk_scan.h"
#include "web/text_ops.h"

namespace trovix {

namespace {

// The base32 alphabet in either letter case: 'A' or 'a' is 0, '2' is 26, '7' is 31; any other
// character gives -1.
int base32_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '2' && c <= '7') return c - '2' + 26;
  return -1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = scan::fold(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// Every digit adds 5 bits and a hex digit leaves whenever 4 bits are waiting, so 32 digits (160
// bits) give exactly 40 hex digits; "AA" gives "00" with 2 bits left unused. The digits must all
// be valid, which the caller checks first.
std::string hex_of_base32(std::string_view digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : digits) {
    buffer = (buffer << 5) | static_cast<unsigned>(base32_value(c));
    bits += 5;
    while (bits >= 4) {
      bits -= 4;
      hex += kHex[(buffer >> bits) & 0xF];
    }
  }
  return hex;
}

// An address as the grouping compares it: without the blanks around it.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Maps a merged column to the hit's field; any column not named, the state column included, reads
// the state.
const std::string& cell_of(const EngineHit& hit, int column) {
  switch (column) {
    case kMergedTitle:
      return hit.title;
    case kMergedDate:
      return hit.date;
    case kMergedSize:
      return hit.size;
    case kMergedPopularity:
      return hit.popularity;
    case kMergedLink:
      return hit.link;
    default:
      return hit.state;
  }
}

std::string& cell_of(MergedRow& row, int column) {
  switch (column) {
    case kMergedTitle:
      return row.title;
    case kMergedDate:
      return row.date;
    case kMergedSize:
      return row.size;
    case kMergedPopularity:
      return row.popularity;
    case kMergedLink:
      return row.link;
    default:
      return row.state;
  }
}

}  // namespace

// A topic counts only where it starts a parameter, right after '?' or '&'; its value runs to the
// next '&'. Forty hex digits come back lowercased and 32 base32 digits are turned into the same 40
// hex digits, so both spellings of one hash give one key. A value of any other length or alphabet
// is skipped and the search goes on; with no usable topic the result is empty.
std::string info_hash_of(std::string_view magnet) {
  static constexpr std::string_view kTopic = "xt=urn:btih:";
  std::size_t at = 0;
  while ((at = scan::find_at_character(magnet, kTopic, at, true)) != scan::kNone) {
    // The topic starts the query or follows another parameter.
    const bool starts_parameter = at > 0 && (magnet[at - 1] == '?' || magnet[at - 1] == '&');
    // The search resumes past this topic whether or not it counted, so the same position is never
    // found twice.
    const std::size_t start = at + kTopic.size();
    at = start;
    if (!starts_parameter) continue;
    std::size_t end = start;
    while (end < magnet.size() && magnet[end] != '&') ++end;
    const std::string_view hash = magnet.substr(start, end - start);
    bool hex = hash.size() == 40;
    for (const char c : hash) hex = hex && hex_value(c) >= 0;
    if (hex) return to_lower(hash);
    bool base32 = hash.size() == 32;
    for (const char c : hash) base32 = base32 && base32_value(c) >= 0;
    if (base32) return hex_of_base32(hash);
  }
  return {};
}

// The combined list's row: not offered as an engine of its own, and its last column names the
// engines a row came from.
extern const EngineRow kMergedRow{.caption = "全部引擎",
                                  .kind = EngineKind::torrent,
                                  .columns = {{{"ID", 40, ColumnRole::row_number},
                                               {"标题", 250, ColumnRole::title},
                                               {"收录时间", 80, ColumnRole::date},
                                               {"文件大小", 70, ColumnRole::size},
                                               {"热度", 45, ColumnRole::popularity},
                                               {"链接", 160, ColumnRole::magnet_link},
                                               {"状态", 45, ColumnRole::share_state},
                                               {"来源", 100, ColumnRole::sources}}},
                                  .menu = EngineMenu::normal,
                                  .rows_per_page = 1,
                                  .progress_label = "全部引擎",
                                  .offered = false};

// Each cell is taken by the column the engine gives its role; a role the engine lacks, or a column
// past the cells given, leaves the text empty.
EngineHit hit_of_row(const EngineRow& engine, int engine_number, int index,
                     const std::vector<std::string>& cells) {
  const auto cell = [&](ColumnRole role) -> std::string {
    const int column = engine.column_of(role);
    if (column < 0 || static_cast<std::size_t>(column) >= cells.size()) return {};
    return cells[static_cast<std::size_t>(column)];
  };
  EngineHit hit;
  hit.engine = engine_number;
  hit.index = index;
  hit.title = cell(ColumnRole::title);
  hit.date = cell(ColumnRole::date);
  hit.size = cell(ColumnRole::size);
  hit.popularity = cell(ColumnRole::popularity);
  const int link = engine.link_column();
  if (link >= 0 && static_cast<std::size_t>(link) < cells.size())
    hit.link = cells[static_cast<std::size_t>(link)];
  // The link is a detail page, not a magnet link, when the engine's link column is also its detail
  // column.
  hit.detail_page = link >= 0 && link == engine.detail_column();
  hit.state = cell(ColumnRole::share_state);
  return hit;
}

// Appends the later change's ids after this one's; an id in both is kept twice.
void MergeChange::merge(const MergeChange& later) {
  added.insert(added.end(), later.added.begin(), later.added.end());
  updated.insert(updated.end(), later.updated.begin(), later.updated.end());
  removed.insert(removed.end(), later.removed.begin(), later.removed.end());
}

// Without grouping key_of is always empty, so every hit gets a row of its own.
MergedResults::MergedResults(const EngineList& engines, bool group)
    : engines_(engines), group_(group) {}

// Checked in order: a detail page groups by its address, a magnet link with a readable hash by
// that hash, a cloud-disk engine's link by the share address. An empty key means the hit is never
// grouped.
std::string MergedResults::key_of(const EngineHit& hit) const {
  if (!group_) return {};
  const std::string_view link = trimmed(hit.link);
  if (link.empty()) return {};
  if (hit.detail_page) return "page:" + std::string(link);
  if (std::string hash = info_hash_of(link); !hash.empty()) return "btih:" + hash;
  const EngineRow* engine = engines_.by_number(hit.engine);
  if (engine != nullptr && engine->kind == EngineKind::cloud_disk)
    return "share:" + std::string(link);
  return {};  // a download address or a magnet link without a readable hash
}

// With hits from engine 2 (index 5) and engine 1 (index 3), engine 1's cells come first.
void MergedResults::rebuild(MergedRow& row) const {
  // The row's hits in engine order, each engine's in its own order: the row
  // reads the same however the engines' pages interleaved.
  std::vector<std::size_t> members = row_hits_[static_cast<std::size_t>(row.id - 1)];
  std::sort(members.begin(), members.end(), [this](std::size_t a, std::size_t b) {
    return std::pair(hits_[a].engine, hits_[a].index) < std::pair(hits_[b].engine, hits_[b].index);
  });
  row.hits = static_cast<int>(members.size());
  for (int column = kMergedTitle; column < kMergedSources; ++column) {
    // The first listing's cell; a later one fills a cell the first left empty.
    std::string& cell = cell_of(row, column);
    cell.clear();
    for (const std::size_t member : members) {
      const std::string& text = cell_of(hits_[member], column);
      if (!text.empty()) {
        cell = text;
        break;
      }
    }
  }
  row.sources.clear();
  // The members are sorted by engine, so each engine is named once, with the link of its first
  // hit.
  for (const std::size_t member : members) {
    const EngineHit& hit = hits_[member];
    if (row.sources.empty() || row.sources.back().engine != hit.engine)
      row.sources.push_back({hit.engine, hit.link});
  }
}

// A hit with an empty key, or a key no row holds, opens a new row whose id is one past the last
// slot; removed slots stay empty, so ids are never reused.
MergeChange MergedResults::place(std::size_t hit) {
  MergeChange change;
  const std::string key = key_of(hits_[hit]);
  int id = 0;
  if (!key.empty()) {
    if (const auto found = row_of_key_.find(key); found != row_of_key_.end()) id = found->second;
  }
  if (id > 0) {
    row_hits_[static_cast<std::size_t>(id - 1)].push_back(hit);
    change.updated.push_back(id);
  } else {
    id = static_cast<int>(rows_.size()) + 1;
    MergedRow row;
    row.id = id;
    rows_.emplace_back(std::move(row));
    row_hits_.push_back({hit});
    row_keys_.push_back(key);
    if (!key.empty()) row_of_key_.emplace(key, id);
    ++live_;
    change.added.push_back(id);
  }
  row_of_hit_[hit] = id;
  rebuild(*rows_[static_cast<std::size_t>(id - 1)]);
  return change;
}

// An id of 0 means the hit is in no row and nothing changes.
MergeChange MergedResults::unplace(std::size_t hit) {
  MergeChange change;
  const int id = row_of_hit_[hit];
  if (id <= 0) return change;
  std::vector<std::size_t>& members = row_hits_[static_cast<std::size_t>(id - 1)];
  members.erase(std::remove(members.begin(), members.end(), hit), members.end());
  row_of_hit_[hit] = 0;
  // The last hit gone: the slot is emptied but kept so the other ids stay valid, and its key is
  // freed so a later hit with it opens a new row.
  if (members.empty()) {
    rows_[static_cast<std::size_t>(id - 1)].reset();
    if (const std::string& key = row_keys_[static_cast<std::size_t>(id - 1)]; !key.empty())
      row_of_key_.erase(key);
    --live_;
    change.removed.push_back(id);
  } else {
    rebuild(*rows_[static_cast<std::size_t>(id - 1)]);
    change.updated.push_back(id);
  }
  return change;
}

// A hit arriving again under the same engine and index replaces the stored one and is filed anew,
// so it may leave one row and join another in the same change.
MergeChange MergedResults::add(const EngineHit& hit) {
  const auto at = hit_at_.find({hit.engine, hit.index});
  if (at == hit_at_.end()) {
    hits_.push_back(hit);
    row_of_hit_.push_back(0);
    hit_at_.emplace(std::pair{hit.engine, hit.index}, hits_.size() - 1);
    return place(hits_.size() - 1);
  }
  const std::size_t index = at->second;
  MergeChange change = unplace(index);
  hits_[index] = hit;
  change.merge(place(index));
  return change;
}

MergeChange MergedResults::resolve(int engine, int index, std::string_view magnet) {
  const auto at = hit_at_.find({engine, index});
  if (at == hit_at_.end()) return {};
  const std::size_t hit = at->second;
  // Only a detail-page hit given a magnet link with a readable hash changes; anything else gives
  // an empty change.
  if (!hits_[hit].detail_page || info_hash_of(magnet).empty()) return {};
  EngineHit resolved = hits_[hit];
  resolved.link = std::string(magnet);
  resolved.detail_page = false;
  const int id = row_of_hit_[hit];
  const std::string key = key_of(resolved);
  const std::size_t slot = static_cast<std::size_t>(id - 1);
  // Alone in its row and first of its resource: the row stays where it is
  // and becomes the resource's.
  if (id > 0 && row_hits_[slot].size() == 1 && !row_of_key_.contains(key)) {
    hits_[hit] = std::move(resolved);
    if (const std::string& old_key = row_keys_[slot]; !old_key.empty()) row_of_key_.erase(old_key);
    row_keys_[slot] = key;
    if (!key.empty()) row_of_key_.emplace(key, id);
    rebuild(*rows_[slot]);
    return {.added = {}, .updated = {id}, .removed = {}};
  }
  // Otherwise the hit leaves its row and is filed again, and may join a row that already holds the
  // same hash.
  MergeChange change = unplace(hit);
  hits_[hit] = std::move(resolved);
  change.merge(place(hit));
  return change;
}

// The live rows, in id order.
std::vector<MergedRow> MergedResults::rows() const {
  std::vector<MergedRow> rows;
  rows.reserve(static_cast<std::size_t>(live_));
  for (const std::optional<MergedRow>& row : rows_)
    if (row) rows.push_back(*row);
  return rows;
}

// Null for an id out of range or a row that was removed.
const MergedRow* MergedResults::row(int id) const {
  if (id <= 0 || static_cast<std::size_t>(id) > rows_.size()) return nullptr;
  const std::optional<MergedRow>& row = rows_[static_cast<std::size_t>(id - 1)];
  return row ? &*row : nullptr;
}

std::string MergedResults::sources_cell(const MergedRow& row) const {
  std::string cell;
  for (const MergedSource& source : row.sources) {
    if (!cell.empty()) cell += kSourceSeparator;
    const EngineRow* engine = engines_.by_number(source.engine);
    // An engine number the list does not know is shown as the number itself.
    cell += engine != nullptr ? gbk(engine->caption) : number_to_text(source.engine);
  }
  return cell;
}

// The number is the row number shown, which need not equal the id.
std::vector<std::string> MergedResults::cells_of(int id, int number) const {
  const MergedRow* merged = row(id);
  if (merged == nullptr) return {};
  return {number_to_text(number), merged->title, merged->date,  merged->size,
          merged->popularity,     merged->link,  merged->state, sources_cell(*merged)};
}

// All edits happen in one atomic step on the list. With removals the list is refilled: surviving
// rows keep their shown order but are renumbered by id, so with ids 1, 2 and 3 shown and 2
// removed, ids 1 and 3 become 1 and 2, and the selection follows its id. Without removals only
// changed cells of shown rows are rewritten. New rows are appended last in both cases.
void MergedResults::apply(const MergeChange& change, ResultsList& list) const {
  if (change.empty()) return;
  list.run_atomically([&](ResultsList& target) {
    const std::unordered_set<int> added(change.added.begin(), change.added.end());
    if (!change.removed.empty()) {
      // Rows left keep the order they stand in (the user may have sorted
      // them) and are numbered again in order of arrival; new rows follow.
      std::vector<int> order;
      const int shown = target.row_count();
      order.reserve(static_cast<std::size_t>(shown));
      const int selected = target.selected_row();
      const std::int32_t selected_id = selected >= 0 ? target.item_value(selected) : 0;
      for (int r = 0; r < shown; ++r) {
        const int id = target.item_value(r);
        if (row(id) != nullptr && !added.contains(id)) order.push_back(id);
      }
      // Indexed by id; rows being added are left out because they are numbered as they are
      // appended below.
      std::vector<int> number(rows_.size() + 1, 0);
      int next = 1;
      for (const std::optional<MergedRow>& merged : rows_)
        if (merged && !added.contains(merged->id))
          number[static_cast<std::size_t>(merged->id)] = next++;
      target.delete_all_rows();
      shown_at_.assign(rows_.size() + 1, -1);
      for (const int id : order) {
        const int r = target.append_row(cells_of(id, number[static_cast<std::size_t>(id)]));
        target.set_item_value(r, id);
        shown_at_[static_cast<std::size_t>(id)] = r;
        if (id == selected_id) target.select_row(r);
      }
    } else {
      for (const int id : change.updated) {
        // An id that is also added is skipped here, since it is appended below with all its cells.
        if (added.contains(id) || row(id) == nullptr) continue;
        const int r = shown_row(target, id);
        if (r < 0) continue;
        const std::vector<std::string> cells = cells_of(id, 0);
        for (int column = kMergedTitle; column < kMergedColumnCount; ++column)
          if (target.cell_text(r, column) != cells[static_cast<std::size_t>(column)])
            target.set_cell_text(r, column, cells[static_cast<std::size_t>(column)]);
      }
    }
    for (const int id : change.added) {
      if (row(id) == nullptr) continue;
      // A new row takes the next number after the rows already shown.
      const int r = target.append_row(cells_of(id, target.row_count() + 1));
      target.set_item_value(r, id);
      // The map grows to cover ids newer than its last refill.
      if (shown_at_.size() <= static_cast<std::size_t>(id)) shown_at_.resize(rows_.size() + 1, -1);
      shown_at_[static_cast<std::size_t>(id)] = r;
    }
  });
}

// The cached position is trusted only while the list still holds that id there; otherwise the
// whole map is read again from the list's item values, and -1 means the id is not shown.
int MergedResults::shown_row(const ResultsList& list, int id) const {
  const auto known = [&] {
    if (static_cast<std::size_t>(id) >= shown_at_.size()) return -1;
    const int r = shown_at_[static_cast<std::size_t>(id)];
    return r >= 0 && r < list.row_count() && list.item_value(r) == id ? r : -1;
  };
  if (const int r = known(); r >= 0) return r;
  // The user sorted the rows, or another view changed them: read them again.
  shown_at_.assign(rows_.size() + 1, -1);
  const int shown = list.row_count();
  for (int r = 0; r < shown; ++r) {
    const std::int32_t value = list.item_value(r);
    if (value > 0 && static_cast<std::size_t>(value) < shown_at_.size())
      shown_at_[static_cast<std::size_t>(value)] = r;
  }
  return known();
}

}  // namespace trovix
