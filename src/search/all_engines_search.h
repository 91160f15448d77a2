// One search over several engines at once. Every chosen engine whose site is
// set runs on a worker of its own with its own page loop, failover and
// parallel limit, into a private list and log; each page it lands is merged
// into the shared list (MergedResults) as it arrives, so one engine failing,
// stalling or finding nothing never holds back another. Hits of engines whose
// rows link to detail pages are read from those pages in the background (the
// magnet window's reading) so that they join their groups. The shared log
// gets one line when engines are skipped, one outcome line as each engine
// ends and one summary line at the end. Qt-free; the window and the command
// line drive it alike.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/engine_list.h"
#include "search/engine_row.h"
#include "search/merged_results.h"
#include "search/results_list.h"
#include "search/search_controller.h"
#include "search/search_log.h"
#include "sites/service_addresses.h"
#include "web/request_scope.h"

namespace trovix {

// How one engine of the search ended.
struct EngineReport {
  int engine = 0;                  // EngineList number
  const EngineRow* row = nullptr;  // its row
  SearchOutcome outcome;           // as its search ended (site_not_set for a skipped engine)
  int hits = 0;                    // rows it listed
  int pages = 0;                   // result pages it loaded
  int resolved = 0;                // detail pages read into magnet links
  int unresolved = 0;  // detail pages that failed or were not read (the hit stands alone)
  std::chrono::milliseconds elapsed{0};
  bool skipped = false;  // its site is not set: it never ran
  // It answered: it loaded at least one result page of its site (a search
  // that found nothing answered too).
  bool answered() const;
};

// How the whole search ended.
struct AllEnginesOutcome {
  std::vector<EngineReport> engines;  // every chosen engine, in engine order
  int hits = 0;                       // hits listed by all engines
  int rows = 0;                       // rows after grouping
  std::chrono::milliseconds elapsed{0};
  bool paused = false;
  // At least one engine answered (the command line's exit status).
  bool any_answered() const;
};

struct AllEnginesHooks {
  std::function<std::string()> keyword{};  // reads the keyword box (GBK); read by each engine
  // Called once, on a worker thread, when the last engine has ended (its
  // outcome and the summary lines already in the log), unless a newer search
  // superseded this one: give the Search button back here. As with
  // SearchController, it must not wait for the user-interface thread.
  std::function<void(const AllEnginesOutcome&)> ended{};
  // Called as each engine ends, after its outcome line (may be empty).
  std::function<void(const EngineReport&)> engine_ended{};
  // Told of every request of every engine (the command line's --verbose).
  RequestObserver request_observer{};
};

struct AllEnginesOptions {
  std::vector<int> engines{};  // EngineList numbers to search; empty: every offered engine
  // False: no grouping; every hit is its own row, 来源 naming its one engine
  // (the command line's --no-group).
  bool group = true;
};

class AllEnginesSearch {
 public:
  // `list` and `log` are the shared ones the window or the command line
  // shows; `engines` numbers the engines (program_engines() in the program).
  AllEnginesSearch(ResultsList& list, SearchLog& log, ServiceAddresses addresses,
                   const EngineList& engines);
  ~AllEnginesSearch();  // supersedes the running search and joins every worker
  AllEnginesSearch(const AllEnginesSearch&) = delete;
  AllEnginesSearch& operator=(const AllEnginesSearch&) = delete;

  // Replaces the list's columns with kMergedRow's and starts every chosen
  // engine whose site is set (supersedes first; the caller has emptied the
  // log and the list as for one engine). An engine number not in the list
  // is ignored. False when no engine was chosen or no thread could be made.
  // With every chosen engine's site unset, writes the one hint line, calls
  // `ended` and returns true.
  bool start(const AllEnginesOptions& options, AllEnginesHooks hooks);
  // After this returns nothing of an older search lands anywhere: not in the
  // list, the log, the merged rows, nor its hooks.
  void supersede();
  // Pause: every engine stops at its next page pass; pending detail pages are
  // dropped (their hits stand alone). `ended` follows once all have ended.
  void pause();
  bool running() const;
  // Blocks until the current search has called `ended` or was superseded
  // (command line, tests).
  void wait();

  // The current search's merged rows, in order of first arrival (a copy).
  std::vector<MergedRow> rows() const;
  // Every hit of the current search with its engine, in arrival order (--no-group).
  std::vector<EngineHit> hits() const;
  // The sources of the list row whose item value is `row_id` (a merged row's
  // id survives the user's sort): the user picks which link to copy or open.
  // Empty when the current search has no such row.
  std::vector<MergedSource> sources_of(int row_id) const;

  const ServiceAddresses& addresses() const;
  const EngineList& engines() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The search command for several engines, in the one-engine command's order:
// stop the previous search, reset the log (its first line), empty the list,
// check the keyword, disable Search, start. `no_engine` when no engine was
// chosen or none could start.
struct AllEnginesCommandUi {
  std::string keyword_box_text;  // GBK
  AllEnginesOptions options;
  std::function<void()> disable_search_button;
  AllEnginesHooks hooks;  // `keyword` defaults to the box's text
};
SearchCommandResult all_engines_command(AllEnginesSearch& search, ResultsList& list, SearchLog& log,
                                        const AllEnginesCommandUi& ui);

// The log lines (GBK, each ending with CR LF).
// The engines skipped because their site is not set, named in one line.
std::string skipped_engines_line(const std::vector<const EngineRow*>& skipped);
// One engine's outcome: caption, rows, pages loaded and time, or its ending
// text and time.
std::string engine_outcome_line(const EngineReport& report);
// The summary: hits, rows after grouping, time, and the engines that failed.
std::string summary_line(const AllEnginesOutcome& outcome);

// The engine numbers `text` names for --engine: "all" (every searchable
// engine, the built-in ones and then the defined ones) or a comma-separated
// list of their numbers ("1,3,4"), each named once; empty when the text is
// malformed.
std::vector<int> parse_engine_numbers(std::string_view text, const EngineList& engines);

}  // namespace trovix
