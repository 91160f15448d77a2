// Every engine at once against sites 50 ms away: the simulator waits before
// every answer; each engine is searched alone, then all six at once over the
// same overlapping keyword. Prints each engine's time alone and its first
// row, the all-engines time against the slowest engine alone (target: within
// 1.25x) and the all-engines first row against the engines' first rows
// (target: within one round trip + 20 ms of the first engine's). Then the
// grouping alone: 6 x 2 000 rows arriving page by page, overlapping across
// engines, merged into a list on the consuming thread; prints the work per
// arriving page (target: under 16 ms) and per rewrite when detail-page hits
// join their groups.
//
//   build/release/bench/all_engines_bench [latency_ms] [keyword]
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/all_engines_search.h"
#include "search/engine_list.h"
#include "search/engine_sites.h"
#include "search/merged_results.h"
#include "search/results_list.h"
#include "search/search_controller.h"
#include "search/search_log.h"
#include "sites/service_addresses.h"
#include "support/sitesim_process.h"
#include "web/web_request.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start, Clock::time_point end = Clock::now()) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// The calling thread's processor time in ms: the work itself, not the time
// other processes on a busy machine took from it.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timing {
  double first_row_ms = -1;
  double total_ms = 0;
  int rows = 0;
};

// Watches a list for its first row.
void watch_first_row(trovix::MemoryResultsList& list, Clock::time_point start,
                     std::atomic<double>& first) {
  list.set_listener([start, &first](trovix::ListChange change, int) {
    double none = -1;
    if (change == trovix::ListChange::rows_appended)
      first.compare_exchange_strong(none, ms_since(start));
  });
}

Timing alone(const trovix::EngineRow& engine, const std::string& keyword,
             const trovix::ServiceAddresses& sites) {
  trovix::MemoryResultsList list;
  trovix::SearchLog log;
  std::atomic<double> first = -1;
  const auto start = Clock::now();
  watch_first_row(list, start, first);
  trovix::SearchController controller(list, log, sites);
  controller.start(engine, {.keyword = [keyword] { return keyword; }});
  controller.wait();
  return {first.load(), ms_since(start), list.row_count()};
}

Timing all_at_once(const std::string& keyword, const trovix::ServiceAddresses& sites) {
  trovix::MemoryResultsList list;
  trovix::SearchLog log;
  std::atomic<double> first = -1;
  const auto start = Clock::now();
  watch_first_row(list, start, first);
  trovix::AllEnginesSearch search(list, log, sites, trovix::program_engines());
  search.start({}, {.keyword = [keyword] { return keyword; }});
  search.wait();
  return {first.load(), ms_since(start), list.row_count()};
}

// 6 x 2 000 hits arriving a page at a time, engines interleaved; a third of
// the resources are listed by several engines, in hex and base32, either
// case; engine 3's hits are detail pages read into magnet links afterwards.
void grouping() {
  static constexpr char kHex[] = "0123456789abcdef";
  static constexpr char kBase32[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  const auto hash_of = [](int resource) {
    std::string hex;
    unsigned long long state =
        0x9E3779B97F4A7C15ULL * static_cast<unsigned long long>(resource + 1);
    for (int i = 0; i < 40; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      hex += kHex[(state >> 60) & 0xF];
    }
    return hex;
  };
  const auto base32_of = [](const std::string& hex) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : hex) {
      buffer = (buffer << 4) | static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
      bits += 4;
      if (bits >= 5) {
        bits -= 5;
        out += kBase32[(buffer >> bits) & 0x1F];
      }
    }
    return out;
  };
  const trovix::EngineList& engines = trovix::program_engines();
  constexpr int kHits = 2000;
  // Engine e's hit i is resource (i * 3 + e) / 4 for torrents: neighbours
  // share resources; the cloud engines share every other address.
  const auto hit_of = [&](int engine, int i) {
    trovix::EngineHit hit;
    hit.engine = engine;
    hit.index = i;
    hit.title = "resource " + std::to_string(i) + " listed by engine " + std::to_string(engine) +
                std::string(40, 'x');
    hit.date = "2024-05-17";
    hit.size = "1.37 GB";
    hit.popularity = std::to_string(i * 7 % 1000);
    if (engine >= 5) {
      hit.link = "http://disk/s/" + std::to_string(engine == 5 ? i : (i % 2 == 0 ? i : i + kHits));
      hit.state = "valid";
      return hit;
    }
    const std::string hash = hash_of((i * 3 + engine) / 4 + (i % 3 == 0 ? 100000 * engine : 0));
    if (engine == 3) {
      hit.link = "http://e3/wiki/" + hash + ".html";
      hit.detail_page = true;
    } else {
      std::string text = engine == 4 ? base32_of(hash) : hash;
      if (engine == 2) std::transform(text.begin(), text.end(), text.begin(), ::toupper);
      hit.link = "magnet:?xt=urn:btih:" + text;
    }
    return hit;
  };

  trovix::MergedResults merged(engines);
  trovix::MemoryResultsList list;
  list.set_listener([](trovix::ListChange, int) {});
  for (int c = 0; c < trovix::kMergedRow.column_count(); ++c) list.insert_column(c, "c", 10);
  std::vector<double> page_ms;
  for (int page = 0; page * 10 < kHits; ++page) {
    for (int engine = 1; engine <= 6; ++engine) {
      const int per_page = engines.by_number(engine)->rows_per_page;
      const int first = page * 10;  // every engine at the same pace
      const double start = thread_cpu_ms();
      for (int i = first; i < first + 10 && i < kHits; ++i)
        merged.apply(merged.add(hit_of(engine, i)), list);
      page_ms.push_back((thread_cpu_ms() - start) * per_page / 10.0);  // per page of its own size
    }
  }
  // Engine 3's detail pages read, gathered into rewrites as the runner does
  // (a rewrite per 100 ms: 20 reads at 4 at once, 50 ms each).
  std::vector<double> rewrite_ms;
  trovix::MergeChange gathered;
  for (int i = 0; i < kHits; ++i) {
    const std::string link = hit_of(1, i).link;  // the resource engine 1 lists at i
    const std::string hash = link.substr(link.size() - 40);
    trovix::MergeChange change = merged.resolve(3, i, "magnet:?xt=urn:btih:" + hash);
    gathered.merge(change);
    if (i % 20 == 19 || i == kHits - 1) {
      const double start = thread_cpu_ms();
      merged.apply(gathered, list);
      rewrite_ms.push_back(thread_cpu_ms() - start);
      gathered = {};
    }
  }
  std::sort(page_ms.begin(), page_ms.end());
  std::sort(rewrite_ms.begin(), rewrite_ms.end());
  double sum = 0;
  for (const double ms : page_ms) sum += ms;
  std::printf(
      "grouping 6 x %d rows (processor time of the consuming thread): %zu pages, per "
      "page mean %.3f ms, p99 %.3f ms, max %.3f ms (target under 16 ms)\n",
      kHits, page_ms.size(), sum / static_cast<double>(page_ms.size()),
      page_ms[page_ms.size() * 99 / 100], page_ms.back());
  std::printf(
      "  %d rows after grouping; %zu rewrites for detail pages joining groups: median "
      "%.3f ms, max %.3f ms\n",
      merged.row_count(), rewrite_ms.size(), rewrite_ms[rewrite_ms.size() / 2], rewrite_ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int latency = argc > 1 ? std::max(0, std::atoi(argv[1])) : 50;
  const std::string keyword = argc > 2 ? argv[2] : "overlap-x200";
  trovix::testing::SiteSimulator sim(latency);
  trovix::ServiceAddresses sites = trovix::default_service_addresses();
  trovix::load_service_addresses(sim.services_file(), sites);
  trovix::set_web_ca_file(sim.ca_file());

  std::printf("latency %d ms per answer, keyword %s, parallel_requests %d\n", latency,
              keyword.c_str(), sites.parallel_requests);
  std::printf("%-12s %10s %12s %6s\n", "engine", "total", "first row", "rows");
  double slowest = 0;
  double first_engine_row = 1e18;
  int hits = 0;
  for (const trovix::EngineRow* engine : trovix::program_engines().offered()) {
    const Timing t = alone(*engine, keyword, sites);
    std::printf("%-12.*s %7.0f ms %9.0f ms %6d\n", static_cast<int>(engine->caption.size()),
                engine->caption.data(), t.total_ms, t.first_row_ms, t.rows);
    slowest = std::max(slowest, t.total_ms);
    if (t.first_row_ms >= 0) first_engine_row = std::min(first_engine_row, t.first_row_ms);
    hits += t.rows;
  }
  const Timing all = all_at_once(keyword, sites);
  std::printf("%-12s %7.0f ms %9.0f ms %6d (of %d hits)\n", "all at once", all.total_ms,
              all.first_row_ms, all.rows, hits);
  const double ratio = all.total_ms / slowest;
  const double first_limit = first_engine_row + latency + 20;
  std::printf("all at once / slowest alone: %.2fx (target 1.25x) %s\n", ratio,
              ratio <= 1.25 ? "ok" : "MISSED");
  std::printf("first row %.0f ms, limit %.0f ms (first engine's first row + %d + 20) %s\n",
              all.first_row_ms, first_limit, latency,
              all.first_row_ms <= first_limit ? "ok" : "MISSED");
  grouping();
  return 0;
}
