#include "search/all_engines_search.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <system_error>
#include <utility>

#include "search/engine_common.h"
#include "search/engine_sites.h"
#include "search/search_controller.h"
#include "web/codec.h"
#include "web/fetch_pool.h"
#include "web/stoppable_thread.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kRewriteInterval{100};
// A detail-page hit is shown once its page is read (joined to its group, or
// alone when the page fails), or alone after this long, whichever comes first:
// a hit shown alone and read later leaves its row, which rewrites the list.
constexpr std::chrono::milliseconds kShowUnreadAfter{2000};

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// "2.3秒": tenths of a second, rounded.
std::string seconds_text(std::chrono::milliseconds elapsed) {
  const long long tenths = (elapsed.count() + 50) / 100;
  return number_to_text(static_cast<std::int64_t>(tenths / 10)) + "." +
         number_to_text(static_cast<int>(tenths % 10)) + gbk("秒");
}

// A line the engine wrote, without its "<<<" and its line ends.
std::string bare_line(std::string_view line) {
  if (line.starts_with("<<<")) line.remove_prefix(3);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // Only the last line of a piece that carries several.
  if (const std::size_t at = line.rfind('\n'); at != std::string_view::npos) {
    line.remove_prefix(at + 1);
    if (line.starts_with("<<<")) line.remove_prefix(3);
  }
  return std::string(line);
}

std::string captions(const std::vector<const EngineRow*>& rows) {
  std::string text;
  for (const EngineRow* row : rows) {
    if (!text.empty()) text += gbk("、");
    text += gbk(row->caption);
  }
  return text;
}

bool failed(const EngineReport& report) {
  return !report.skipped && (report.outcome.ending == SearchEnding::site_lost ||
                             report.outcome.ending == SearchEnding::failed);
}

}  // namespace

bool EngineReport::answered() const {
  if (skipped) return false;
  switch (outcome.ending) {
    case SearchEnding::all_loaded:
    case SearchEnding::nothing_found:
      return true;
    case SearchEnding::paused:
      return pages > 0 || hits > 0;
    default:
      return false;
  }
}

bool AllEnginesOutcome::any_answered() const {
  return std::any_of(engines.begin(), engines.end(),
                     [](const EngineReport& report) { return report.answered(); });
}

namespace {

struct Run;

// One engine of the search: its own list, log and controller, and for an
// engine whose rows link to detail pages the reader of those pages.
struct EngineRun {
  EngineRun(int number, const EngineRow& row, const ServiceAddresses& addresses)
      : number(number), row(row), controller(list, log, addresses) {}

  const int number;
  const EngineRow& row;
  MemoryResultsList list;
  SearchLog log;

  // Guarded by the run's mutex.
  EngineReport report;
  int rows = 0;                  // rows its list holds
  std::size_t log_read = 0;      // bytes of its log already read for progress lines
  int progress_lines = 0;        // pages it announced
  int rows_at_progress = 0;      // rows when it last announced one
  bool announces_after = false;  // it announces a page after the page's rows
  bool search_done = false;      // its page loop has returned
  bool reading_done = true;      // its detail pages are read (or it reads none)
  bool finished = false;         // its outcome line is written
  // Detail-page hits not yet read, by row: each waits, not shown, until its
  // page is read or kShowUnreadAfter has passed.
  struct Waiting {
    EngineHit hit;
    Clock::time_point since;
    bool shown = false;
  };
  std::map<int, Waiting> waiting;
  std::deque<int> pending;  // rows whose detail page waits to be read, in arrival order
  std::deque<int> hidden;   // rows of `waiting` perhaps not shown yet, in arrival order
  int reading = 0;          // detail pages being read
  std::condition_variable_any wake;

  // Declared last: stopped and joined before the rest goes.
  SearchController controller;
  StoppableThread reader;
};

struct Run {
  Run(ResultsList& list, SearchLog& log, const EngineList& engines, AllEnginesHooks hooks,
      bool group)
      : list(list), log(log), engines(engines), hooks(std::move(hooks)), merged(engines, group) {}
  ~Run() { stop(); }

  // Shuts every path into the shared list and log, then stops every worker.
  void stop() {
    {
      std::lock_guard lock(mutex);
      closed = true;
      done = true;
    }
    done_changed.notify_all();
    for (const std::unique_ptr<EngineRun>& engine : runs) {
      engine->controller.supersede();
      engine->reader.stop();
      engine->wake.notify_all();
    }
  }

  void on_row(EngineRun& engine, int row);
  void on_log(EngineRun& engine);
  void on_search_ended(EngineRun& engine, const SearchOutcome& outcome);
  void read_detail_pages(EngineRun& engine, int parallel);
  void detail_page_read(EngineRun& engine, int row, const std::string& magnet);
  std::optional<Clock::time_point> show_overdue(EngineRun& engine, bool all);
  void finish_if_done(EngineRun& engine);

  ResultsList& list;
  SearchLog& log;
  const EngineList& engines;
  const AllEnginesHooks hooks;
  Clock::time_point started = Clock::now();

  // Guards everything below, the engines' reports and the shared list's rows
  // as the merge writes them. Recursive: the hooks may read the rows.
  std::recursive_mutex mutex;
  std::condition_variable_any done_changed;
  bool closed = false;  // superseded: nothing lands any more
  bool done = false;    // `ended` was called, or the search was superseded
  bool paused = false;
  MergedResults merged;
  // Detail-page hits that joined a group take their own rows out, which
  // rewrites the list: those changes are gathered and written at most every
  // kRewriteInterval (and when reading ends), not once per page read.
  MergeChange pending_rewrite;
  Clock::time_point last_rewrite{};
  void flush_rewrite() {
    if (!pending_rewrite.empty() && !closed) merged.apply(pending_rewrite, list);
    pending_rewrite = {};
    last_rewrite = Clock::now();
  }
  int remaining = 0;  // engines not finished
  AllEnginesOutcome outcome;

  // Declared last: their workers are stopped (in ~Run) and joined first.
  std::vector<std::unique_ptr<EngineRun>> runs;
};

void Run::on_row(EngineRun& engine, int row) {
  std::vector<std::string> cells;
  const int columns = engine.list.column_count();
  cells.reserve(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) cells.push_back(engine.list.cell_text(row, c));
  EngineHit hit = hit_of_row(engine.row, engine.number, row, cells);

  std::lock_guard lock(mutex);
  if (closed) return;
  engine.rows = std::max(engine.rows, row + 1);
  if (engine.waiting.contains(row)) return;  // its detail page is being read
  if (hit.detail_page && !hit.link.empty() && engine.reader.joinable() && !engine.reading_done) {
    engine.waiting.emplace(row, EngineRun::Waiting{std::move(hit), Clock::now()});
    engine.pending.push_back(row);
    engine.hidden.push_back(row);
    engine.wake.notify_all();
    return;
  }
  merged.apply(merged.add(hit), list);
}

// Counts the pages the engine announces. Some engines announce a page before
// its rows, some after; a last page of fewer rows may go unannounced.
void Run::on_log(EngineRun& engine) {
  const std::string text = engine.log.text_from(engine.log_read);
  std::lock_guard lock(mutex);
  engine.log_read += text.size();
  const std::string marker = gbk(engine.row.progress_label) + gbk("正在加载");
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + marker.size())) {
    if (engine.progress_lines == 0) engine.announces_after = engine.rows > 0;
    ++engine.progress_lines;
    engine.rows_at_progress = engine.rows;
  }
}

void Run::on_search_ended(EngineRun& engine, const SearchOutcome& search_outcome) {
  std::lock_guard lock(mutex);
  if (closed) return;
  engine.report.outcome = search_outcome;
  engine.search_done = true;
  engine.wake.notify_all();
  finish_if_done(engine);
}

void Run::finish_if_done(EngineRun& engine) {
  if (engine.finished || !engine.search_done || !engine.reading_done || closed) return;
  engine.finished = true;
  EngineReport& report = engine.report;
  report.elapsed = since(started);
  report.hits = engine.rows;
  report.pages = engine.progress_lines +
                 (engine.announces_after && engine.rows > engine.rows_at_progress ? 1 : 0);
  if (engine.progress_lines == 0 && engine.rows > 0) report.pages = 1;
  int detail_hits = 0;
  for (const EngineHit& hit : merged.hits())
    if (hit.engine == engine.number && hit.detail_page) ++detail_hits;
  report.unresolved = detail_hits;
  log.append(engine_outcome_line(report));
  if (hooks.engine_ended) hooks.engine_ended(report);

  if (--remaining > 0) return;
  outcome.engines.clear();
  outcome.hits = 0;
  for (const std::unique_ptr<EngineRun>& run : runs) {
    outcome.engines.push_back(run->report);
    outcome.hits += run->report.hits;
  }
  std::sort(outcome.engines.begin(), outcome.engines.end(),
            [](const EngineReport& a, const EngineReport& b) { return a.engine < b.engine; });
  outcome.rows = merged.row_count();
  outcome.elapsed = since(started);
  outcome.paused = paused;
  log.append(summary_line(outcome));
  if (hooks.ended) hooks.ended(outcome);
  done = true;
  done_changed.notify_all();
}

// Shows the waiting hits whose time is up (every one with `all`), alone with
// their detail pages; gives when the next one's time is up.
std::optional<Clock::time_point> Run::show_overdue(EngineRun& engine, bool all) {
  const Clock::time_point now = Clock::now();
  while (!engine.hidden.empty()) {
    const auto at = engine.waiting.find(engine.hidden.front());
    if (at == engine.waiting.end() || at->second.shown) {
      engine.hidden.pop_front();
      continue;
    }
    const Clock::time_point due = at->second.since + kShowUnreadAfter;
    if (!all && due > now) return due;
    merged.apply(merged.add(at->second.hit), list);
    at->second.shown = true;
    engine.hidden.pop_front();
  }
  return std::nullopt;
}

// A detail page read (an empty or unreadable magnet: it failed). A hit not
// shown yet appears with its magnet link, joined to its group, or alone with
// its detail page; a hit shown alone meanwhile joins its group.
void Run::detail_page_read(EngineRun& engine, int row, const std::string& magnet) {
  --engine.reading;
  engine.wake.notify_all();
  const auto at = engine.waiting.find(row);
  if (closed || at == engine.waiting.end()) return;
  EngineRun::Waiting waiting = std::move(at->second);
  engine.waiting.erase(at);
  const bool readable = !paused && !info_hash_of(magnet).empty();
  if (readable) ++engine.report.resolved;
  if (!waiting.shown) {
    if (readable) {
      waiting.hit.link = magnet;
      waiting.hit.detail_page = false;
    }
    merged.apply(merged.add(waiting.hit), list);
    return;
  }
  if (!readable) return;
  MergeChange change = merged.resolve(engine.number, row, magnet);
  if (change.removed.empty()) {
    merged.apply(change, list);
    return;
  }
  pending_rewrite.merge(change);
  if (Clock::now() - last_rewrite >= kRewriteInterval) flush_rewrite();
}

// The reader of one engine's detail pages: at most `parallel` at once, each
// within the request time-out. Pause drops the rest: their hits are shown
// alone, linking to their detail pages.
void Run::read_detail_pages(EngineRun& engine, int parallel) {
  {
    FetchPool pool(parallel);
    std::unique_lock lock(mutex);
    const std::stop_token stop = current_request_scope().cancel;
    while (!stop.stop_requested()) {
      const auto ready = [&] {
        return paused || closed || (!engine.pending.empty() && engine.reading < parallel) ||
               (engine.search_done && engine.pending.empty() && engine.reading == 0);
      };
      std::optional<Clock::time_point> due = show_overdue(engine, false);
      if (!pending_rewrite.empty()) {
        const Clock::time_point rewrite = last_rewrite + kRewriteInterval;
        due = due ? std::min(*due, rewrite) : rewrite;
      }
      if (due)
        engine.wake.wait_until(lock, stop, *due, ready);
      else
        engine.wake.wait(lock, stop, ready);
      if (!pending_rewrite.empty() && Clock::now() - last_rewrite >= kRewriteInterval)
        flush_rewrite();
      if (paused || closed || stop.stop_requested()) break;
      if (engine.pending.empty() || engine.reading >= parallel) {
        if (engine.search_done && engine.pending.empty() && engine.reading == 0) break;
        continue;
      }
      const int row = engine.pending.front();
      engine.pending.pop_front();
      const auto at = engine.waiting.find(row);
      if (at == engine.waiting.end()) continue;
      ++engine.reading;
      pool.submit([this, &engine, row, address = at->second.hit.link] {
        const std::string magnet = detail_page_magnet(web_request(address), engine.row);
        std::lock_guard job_lock(mutex);
        detail_page_read(engine, row, magnet);
      });
    }
    lock.unlock();
    // Leaving the block abandons the requests still in flight.
  }
  std::lock_guard lock(mutex);
  if (!closed) show_overdue(engine, true);  // nothing is lost: unread hits stand alone
  flush_rewrite();
  engine.pending.clear();
  engine.waiting.clear();
  engine.reading_done = true;
  finish_if_done(engine);
}

}  // namespace

struct AllEnginesSearch::Impl {
  Impl(ResultsList& list, SearchLog& log, ServiceAddresses addresses, const EngineList& engines)
      : list(list), log(log), addresses(std::move(addresses)), engines(engines) {}

  std::shared_ptr<Run> current_run() const {
    std::lock_guard lock(mutex);
    return current;
  }

  ResultsList& list;
  SearchLog& log;
  const ServiceAddresses addresses;
  const EngineList& engines;

  mutable std::mutex mutex;  // guards `current` and `retired`
  std::shared_ptr<Run> current;
  std::vector<std::shared_ptr<Run>> retired;  // superseded runs, joined at the next start
};

AllEnginesSearch::AllEnginesSearch(ResultsList& list, SearchLog& log, ServiceAddresses addresses,
                                   const EngineList& engines)
    : impl_(std::make_unique<Impl>(list, log, std::move(addresses), engines)) {}

AllEnginesSearch::~AllEnginesSearch() {
  supersede();
  std::vector<std::shared_ptr<Run>> retired;
  {
    std::lock_guard lock(impl_->mutex);
    retired.swap(impl_->retired);
  }
  // Every worker was stopped: each ends within one page pass, and is joined
  // as `retired` goes.
}

void AllEnginesSearch::supersede() {
  std::shared_ptr<Run> old;
  {
    std::lock_guard lock(impl_->mutex);
    old = std::move(impl_->current);
    if (old) impl_->retired.push_back(old);
  }
  if (old) old->stop();
}

bool AllEnginesSearch::start(const AllEnginesOptions& options, AllEnginesHooks hooks) {
  supersede();
  const EngineList& engines = impl_->engines;
  std::set<int> numbers(options.engines.begin(), options.engines.end());
  if (options.engines.empty())  // every engine searchable: the built-in ones, then the defined
    for (std::size_t i = 0; i < engines.searchable().size(); ++i)
      numbers.insert(static_cast<int>(i) + 1);
  std::vector<std::pair<int, const EngineRow*>> chosen;
  for (const int number : numbers)
    if (const EngineRow* row = engines.by_number(number); row != nullptr && row->offered)
      chosen.emplace_back(number, row);
  if (chosen.empty()) return false;

  // The old rows and columns go; the merged list's columns come.
  ResultsList& list = impl_->list;
  const int columns = list.column_count();
  for (int i = 1; i <= columns; ++i) list.delete_column(columns - i);
  insert_engine_columns(list, kMergedRow);

  auto run = std::make_shared<Run>(list, impl_->log, engines, std::move(hooks), options.group);
  std::vector<const EngineRow*> skipped;
  std::vector<EngineReport> skipped_reports;
  for (const auto& [number, row] : chosen) {
    if (engine_unconfigured(impl_->addresses, *row)) {
      skipped.push_back(row);
      EngineReport report;
      report.engine = number;
      report.row = row;
      report.skipped = true;
      report.outcome.ending = SearchEnding::site_not_set;
      skipped_reports.push_back(report);
      continue;
    }
    auto engine = std::make_unique<EngineRun>(number, *row, impl_->addresses);
    engine->report.engine = number;
    engine->report.row = row;
    run->runs.push_back(std::move(engine));
  }
  if (!skipped.empty()) impl_->log.append(skipped_engines_line(skipped));

  {
    std::lock_guard lock(impl_->mutex);
    impl_->current = run;
  }
  std::lock_guard run_lock(run->mutex);
  run->remaining = static_cast<int>(run->runs.size());
  run->outcome.engines = skipped_reports;
  if (run->runs.empty()) {
    // Nothing to run: the one line above says why.
    run->outcome.elapsed = since(run->started);
    if (run->hooks.ended) run->hooks.ended(run->outcome);
    run->done = true;
    run->done_changed.notify_all();
    return true;
  }
  // The skipped engines are part of the outcome, in engine order.
  for (EngineReport& report : skipped_reports) {
    auto placeholder = std::make_unique<EngineRun>(report.engine, *report.row, impl_->addresses);
    placeholder->report = report;
    placeholder->finished = true;
    run->runs.push_back(std::move(placeholder));
  }

  const int parallel = std::clamp(impl_->addresses.parallel_requests, 1, kMaxParallelRequests);
  Run* const shared = run.get();
  for (const std::unique_ptr<EngineRun>& engine_run : run->runs) {
    EngineRun& engine = *engine_run;
    if (engine.finished) continue;  // skipped
    engine.list.set_listener([shared, &engine](ListChange change, int row) {
      if (change == ListChange::rows_appended || change == ListChange::cells)
        shared->on_row(engine, row);
    });
    engine.log.set_listener([shared, &engine](bool cleared) {
      if (!cleared) shared->on_log(engine);
    });
    if (engine.row.detail_column() >= 0 && !engine.row.magnet_left_marker.empty() &&
        !engine.row.magnet_right_marker.empty()) {
      RequestScope scope;
      scope.default_timeout_seconds = impl_->addresses.timeout_seconds;
      if (shared->hooks.request_observer)
        scope.observer =
            std::make_shared<const RequestObserver>([shared](const RequestRecord& record) {
              std::lock_guard lock(shared->mutex);
              if (!shared->closed) shared->hooks.request_observer(record);
            });
      engine.reading_done = false;
      try {
        engine.reader = StoppableThread(
            [shared, &engine, parallel](const StoppableThread::Context&) {
              shared->read_detail_pages(engine, parallel);
            },
            std::move(scope));
      } catch (const std::system_error&) {
        engine.reading_done = true;  // its hits stand alone, linking to their pages
      }
    }
    SearchHooks engine_hooks;
    engine_hooks.keyword = [shared] {
      return shared->hooks.keyword ? shared->hooks.keyword() : std::string();
    };
    engine_hooks.ended = [shared, &engine](const SearchOutcome& outcome) {
      shared->on_search_ended(engine, outcome);
    };
    if (shared->hooks.request_observer)
      engine_hooks.request_observer = [shared](const RequestRecord& record) {
        std::lock_guard lock(shared->mutex);
        if (!shared->closed) shared->hooks.request_observer(record);
      };
    if (!engine.controller.start(engine.row, std::move(engine_hooks))) {
      engine.search_done = true;
      engine.report.outcome = {
          .ending = SearchEnding::failed, .closing_line = {}, .reason = "no thread could be made"};
      engine.reader.stop();
    }
  }
  // Engines that could not start end here (the run's lock is held, so the
  // others wait to report until every engine has been started).
  for (const std::unique_ptr<EngineRun>& engine_run : run->runs)
    if (engine_run->search_done && !engine_run->finished) {
      engine_run->reading_done = true;
      run->finish_if_done(*engine_run);
    }

  // Superseded runs have been stopped; they are joined here, after the new
  // search is under way.
  std::vector<std::shared_ptr<Run>> retired;
  {
    std::lock_guard lock(impl_->mutex);
    retired.swap(impl_->retired);
  }
  return true;
}

void AllEnginesSearch::pause() {
  const std::shared_ptr<Run> run = impl_->current_run();
  if (!run) return;
  std::lock_guard lock(run->mutex);
  run->paused = true;
  for (const std::unique_ptr<EngineRun>& engine : run->runs) {
    engine->controller.pause();
    engine->wake.notify_all();
  }
}

bool AllEnginesSearch::running() const {
  const std::shared_ptr<Run> run = impl_->current_run();
  if (!run) return false;
  std::lock_guard lock(run->mutex);
  return !run->done;
}

void AllEnginesSearch::wait() {
  const std::shared_ptr<Run> run = impl_->current_run();
  if (!run) return;
  std::unique_lock lock(run->mutex);
  run->done_changed.wait(lock, [&] { return run->done; });
}

std::vector<MergedRow> AllEnginesSearch::rows() const {
  const std::shared_ptr<Run> run = impl_->current_run();
  if (!run) return {};
  std::lock_guard lock(run->mutex);
  return run->merged.rows();
}

std::vector<EngineHit> AllEnginesSearch::hits() const {
  const std::shared_ptr<Run> run = impl_->current_run();
  if (!run) return {};
  std::lock_guard lock(run->mutex);
  return run->merged.hits();
}

std::vector<MergedSource> AllEnginesSearch::sources_of(int row_id) const {
  const std::shared_ptr<Run> run = impl_->current_run();
  if (!run) return {};
  std::lock_guard lock(run->mutex);
  const MergedRow* row = run->merged.row(row_id);
  return row != nullptr ? row->sources : std::vector<MergedSource>{};
}

const ServiceAddresses& AllEnginesSearch::addresses() const { return impl_->addresses; }
const EngineList& AllEnginesSearch::engines() const { return impl_->engines; }

SearchCommandResult all_engines_command(AllEnginesSearch& search, ResultsList& list, SearchLog& log,
                                        const AllEnginesCommandUi& ui) {
  static const std::string connecting_line = gbk("<<<连接服务器中，请稍后...\r\n");
  static const std::string placeholder = gbk(kKeywordPlaceholder);
  search.supersede();
  log.clear();
  log.append(connecting_line);
  list.delete_all_rows();
  if (ui.keyword_box_text.empty() || ui.keyword_box_text == placeholder)
    return SearchCommandResult::keyword_missing;
  if (ui.disable_search_button) ui.disable_search_button();
  AllEnginesHooks hooks = ui.hooks;
  if (!hooks.keyword) hooks.keyword = [keyword = ui.keyword_box_text] { return keyword; };
  return search.start(ui.options, std::move(hooks)) ? SearchCommandResult::started
                                                    : SearchCommandResult::no_engine;
}

std::string skipped_engines_line(const std::vector<const EngineRow*>& skipped) {
  if (skipped.empty()) return {};
  return gbk("<<<") + captions(skipped) +
         gbk("的站点还没有设置，已跳过；请到“站点设置”页添加它们的站点地址！\r\n");
}

std::string engine_outcome_line(const EngineReport& report) {
  if (report.row == nullptr) return {};
  std::string line = gbk("<<<") + gbk(report.row->caption) + gbk("：");
  const std::string engine_text = bare_line(report.outcome.closing_line);
  const auto with_text = [&](std::string_view fallback_utf8) {
    std::string text = engine_text.empty() ? gbk(fallback_utf8) : engine_text;
    if (!report.outcome.reason.empty()) text += gbk("：") + utf8_to_gbk(report.outcome.reason);
    return text;
  };
  switch (report.outcome.ending) {
    case SearchEnding::all_loaded:
      line += number_to_text(report.hits) + gbk("条结果，加载") + number_to_text(report.pages) +
              gbk("页");
      break;
    case SearchEnding::nothing_found:
      line += gbk("没有找到结果（") + with_text("没有找到") + gbk("）");
      break;
    case SearchEnding::paused:
      line += gbk("已暂停，") + number_to_text(report.hits) + gbk("条结果，加载") +
              number_to_text(report.pages) + gbk("页");
      break;
    case SearchEnding::site_not_set:
      line += gbk("站点还没有设置，已跳过");
      break;
    case SearchEnding::site_lost:
      line += gbk("失败（") + with_text("连接站点失败") + gbk("），已列出") +
              number_to_text(report.hits) + gbk("条");
      break;
    case SearchEnding::failed:
      line += gbk("失败（") + with_text("出错") + gbk("），已列出") + number_to_text(report.hits) +
              gbk("条");
      break;
  }
  if (report.resolved > 0 || report.unresolved > 0)
    line +=
        gbk("，详情页读出") + number_to_text(report.resolved) + gbk("条磁力链接") +
        (report.unresolved > 0 ? gbk("，") + number_to_text(report.unresolved) + gbk("条仍为详情页")
                               : std::string());
  return line + gbk("，用时") + seconds_text(report.elapsed) + "\r\n";
}

std::string summary_line(const AllEnginesOutcome& outcome) {
  std::vector<const EngineRow*> failures;
  for (const EngineReport& report : outcome.engines)
    if (failed(report) && report.row != nullptr) failures.push_back(report.row);
  std::string line = gbk("<<<全部引擎") + (outcome.paused ? gbk("已暂停") : gbk("搜索完毕")) +
                     gbk("：共") + number_to_text(outcome.hits) + gbk("条结果，合并为") +
                     number_to_text(outcome.rows) + gbk("行，用时") + seconds_text(outcome.elapsed);
  line += failures.empty() ? gbk("，没有引擎失败") : gbk("，失败的引擎：") + captions(failures);
  return line + "\r\n";
}

std::vector<int> parse_engine_numbers(std::string_view text, const EngineList& engines) {
  const int offered = static_cast<int>(engines.searchable().size());
  std::vector<int> numbers;
  if (text == "all") {
    for (int i = 1; i <= offered; ++i) numbers.push_back(i);
    return numbers;
  }
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(at, end - at);
    if (item.empty() || item.size() > 3) return {};
    int number = 0;
    for (const char c : item) {
      if (c < '0' || c > '9') return {};
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > offered ||
        std::find(numbers.begin(), numbers.end(), number) != numbers.end())
      return {};
    numbers.push_back(number);
    at = end + 1;
  }
  return numbers;
}

}  // namespace trovix
