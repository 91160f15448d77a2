// The merged list of a search over several engines: every engine's hits as
// they arrive, one row per resource. Torrent hits with the same info-hash are
// one row, cloud-disk hits with the same share address are one row; a hit
// whose link is neither (a detail page not yet read, a magnet link without a
// readable info-hash) stands alone. A row's cells are those of its first
// listing in engine order (each engine's hits in its own order), a cell that
// listing leaves empty filled by the next, so a row reads the same however
// the engines' pages interleave; it names every engine that listed it, in
// engine order, and each of those sources keeps its own link. Qt-free and single-threaded: its
// owner serialises calls.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "search/engine_list.h"
#include "search/engine_row.h"
#include "search/results_list.h"

namespace trovix {

// The 40 lower-case hex digits of a magnet link's BitTorrent info-hash, read
// from "xt=urn:btih:" wherever it stands among the link's parameters (40 hex
// digits or 32 base32 characters, any letter case); empty when the link has
// none or it is malformed.
std::string info_hash_of(std::string_view magnet);

// The merged list's row: ID, 标题, 收录时间, 文件大小, 热度, 链接, 状态, 来源,
// each column with its role (链接 holds a magnet link, a detail page or a
// share address: role magnet_link; 来源 has role sources). Not offered, so it
// is no radio button and no --engine number; the result actions, the filter
// and the exports read it by role like any engine's row.
extern const EngineRow kMergedRow;

// The columns of kMergedRow, by index.
enum MergedColumn : int {
  kMergedId = 0,
  kMergedTitle,
  kMergedDate,
  kMergedSize,
  kMergedPopularity,
  kMergedLink,
  kMergedState,
  kMergedSources,
  kMergedColumnCount
};

// One hit as its engine listed it, read from the engine's own row by role
// (texts GBK, as the engine wrote them; empty where the engine has no such
// column).
struct EngineHit {
  int engine = 0;  // the engine's number in the EngineList (1, 2, …)
  int index = 0;   // the hit's row in the engine's own list (0, 1, …)
  std::string title;
  std::string date;
  std::string size;
  std::string popularity;
  std::string link;          // magnet link, share address, or detail page
  bool detail_page = false;  // `link` is a detail page (not resolved, or its page failed)
  std::string state;         // a share's state ("有效" / "无效")
};

// Reads a hit out of one row of `engine`'s own list (`cells` column by
// column, column 0 the row number) by the columns' roles.
EngineHit hit_of_row(const EngineRow& engine, int engine_number, int index,
                     const std::vector<std::string>& cells);

// One engine that listed a merged row, with its own link.
struct MergedSource {
  int engine = 0;    // EngineList number
  std::string link;  // GBK, this engine's link for the resource
};

// One row of the merged list.
struct MergedRow {
  int id = 0;  // stable while the search runs, 1, 2, … in order of first arrival
  std::string title, date, size, popularity, link,
      state;                          // GBK; the first listing's, gaps filled by the next
  std::vector<MergedSource> sources;  // engine order, one per engine
  int hits = 0;                       // hits grouped here (an engine may list a resource twice)
};

// What one arrival changed, for the list that shows the merged rows.
struct MergeChange {
  std::vector<int> added;  // ids of new rows, in order
  std::vector<int>
      updated;  // ids of rows whose cells changed in place (a new source, a filled gap)
  std::vector<int>
      removed;  // ids of rows that are gone (a resolved detail-page hit joined a group)
  bool empty() const { return added.empty() && updated.empty() && removed.empty(); }
  void merge(const MergeChange& later);  // this change followed by `later`, as one
};

class MergedResults {
 public:
  // `engines` numbers the sources and names them in the 来源 cells. With
  // `group` false every hit is a row of its own (the command line's --no-group).
  explicit MergedResults(const EngineList& engines, bool group = true);

  // Takes one hit: it joins the row of its resource or makes a new one. A
  // hit already taken (same engine and index) is taken again with its new
  // cells (the row it joined is updated).
  MergeChange add(const EngineHit& hit);
  // The detail-page hit (engine, index) turned out to hold `magnet`: it
  // leaves its own row and joins its resource's row (or its row becomes that
  // resource's). An empty or unreadable magnet leaves it standing alone.
  MergeChange resolve(int engine, int index, std::string_view magnet);

  // The rows, in order of first arrival (removed rows are gone).
  std::vector<MergedRow> rows() const;
  // The row with `id`, nullptr when there is none (removed or never made).
  const MergedRow* row(int id) const;
  // Every hit taken, in arrival order, with its engine (resolved links in place).
  const std::vector<EngineHit>& hits() const { return hits_; }
  int row_count() const { return live_; }

  // The cells of row `id` in kMergedRow's column order; the ID cell is `number`.
  std::vector<std::string> cells_of(int id, int number) const;
  // The 来源 cell: the sources' captions in engine order, joined by " / " (GBK).
  std::string sources_cell(const MergedRow& row) const;

  // Writes `change` into `list`, which holds kMergedRow's columns and this
  // merge's rows (item value = row id): new rows at the end, updated rows in
  // place wherever the user's sort has put them, removed rows taken out with
  // the others kept in their order and numbered again. One step of the list.
  void apply(const MergeChange& change, ResultsList& list) const;

 private:
  // What groups a hit: "btih:" + info-hash, "share:" + address, else "page:"
  // + the detail page (the same hit listed twice); empty: it stands alone.
  std::string key_of(const EngineHit& hit) const;
  MergeChange place(std::size_t hit);    // puts hits_[hit] into its row
  MergeChange unplace(std::size_t hit);  // takes hits_[hit] out of its row
  void rebuild(MergedRow& row) const;    // cells and sources from its hits
  // Where row `id` stands in `list` (the user may have sorted it), -1 when
  // it is not there; remembered between calls and read again when stale.
  int shown_row(const ResultsList& list, int id) const;

  const EngineList& engines_;
  bool group_ = true;
  std::vector<EngineHit> hits_;
  std::vector<int> row_of_hit_;                        // row id per hit
  std::map<std::pair<int, int>, std::size_t> hit_at_;  // (engine, index) -> hit
  std::vector<std::optional<MergedRow>> rows_;         // by id - 1; empty once removed
  std::vector<std::vector<std::size_t>> row_hits_;     // by id - 1: its hits in arrival order
  std::vector<std::string> row_keys_;                  // by id - 1: its grouping key
  std::unordered_map<std::string, int> row_of_key_;    // grouping key -> row id
  int live_ = 0;
  mutable std::vector<int> shown_at_;  // by id: its row in the list apply() last wrote
};

// The number of sources a 来源 cell names (0 for an empty cell): what the
// sort by 来源 orders by.
int source_count_of_cell(std::string_view cell);

}  // namespace trovix
