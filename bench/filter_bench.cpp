// The secondary filter over 2 000 rows, the most a search lists per engine.
// Target: one key press in the filter box re-filters the table in under 16 ms
// (one frame at 60 Hz); the work runs on the UI thread, so that time is also
// the longest the event loop waits for it.
//
//   BM_ShownRows/...       the core alone: which rows a filter shows
//   BM_KeyPressInWindow    the main window (offscreen): one key press in the
//                          box, rows hidden and shown, the count line updated
//   BM_RepaintOnly         the baseline: the window redrawn, nothing filtered
//   BM_RowsArriveFiltered  2 000 rows reaching the table while a filter is set
//
// Built with the release-with-benchmarks preset:
//   cmake --build --preset release-with-benchmarks --target filter_bench
//   build/release/bench/filter_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "results/result_filter.h"
#include "search/engines/engines.h"
#include "search/results_list.h"
#include "web/codec.h"

#ifdef TROVIX_FILTER_BENCH_WINDOW
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "app/common/tab_control.h"
#include "app/main_window/main_window.h"
#include "app/main_window/results_view.h"
#include "search/engine_sites.h"
#endif

namespace {

constexpr int kRows = 2000;

// Rows as engine 1 lists them, titles of mixed Chinese and ASCII of the usual
// length, every tenth one a duplicate of an earlier hash.
void fill(trovix::ResultsList& list) {
  const trovix::EngineRow& engine = trovix::kEngine1Row;
  list.delete_all_rows();
  while (list.column_count() > 0) list.delete_column(list.column_count() - 1);
  for (int c = 0; c < engine.column_count(); ++c)
    list.insert_column(c, trovix::gbk(engine.columns[static_cast<std::size_t>(c)].title), 60);
  const std::vector<std::string> words{trovix::gbk("权力的游戏"),
                                       trovix::gbk("纪录片"),
                                       "Ubuntu.Desktop",
                                       trovix::gbk("高清合集"),
                                       "S01E0",
                                       trovix::gbk("中英双字")};
  const std::vector<std::string> quality{"720p", "1080p", "2160p.HDR", "WEB-DL"};
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < kRows; ++r) {
    // Appended piece by piece: GCC 12 warns falsely on a chain of "+" here.
    std::string title = "[";
    title += trovix::gbk("字幕组");
    title += "] ";
    title += words[r % words.size()];
    title += ' ';
    title += words[(r / 7) % words.size()];
    title += std::to_string(r % 10);
    title += ' ';
    title += quality[r % quality.size()];
    title += " x264.AAC-";
    title += std::to_string(r);
    char hash[41];
    std::snprintf(hash, sizeof hash, "%040x", r % 10 == 9 ? r - 9 : r);
    list.append_row({std::to_string(r + 1), title, "2024-05-01",
                     std::to_string(r % 4000 + 100) + (r % 3 ? ".5 MB" : " GB"),
                     std::to_string(r * 7 % 1000),
                     std::string("magnet:?xt=urn:btih:") + hash + "&dn=x&tr=udp://t.example:80"});
  }
}

// What the box holds after each key press of a user typing a filter.
std::vector<std::string> keystrokes(const std::string& text) {
  std::vector<std::string> prefixes;
  for (std::size_t n = 1; n <= text.size(); ++n) prefixes.push_back(text.substr(0, n));
  return prefixes;
}

void BM_ShownRows(benchmark::State& state) {
  trovix::MemoryResultsList list;
  fill(list);
  const std::vector<trovix::FilterSettings> settings{
      {.words = "1080p"},
      {.words = trovix::gbk("权力的游戏 -720p \"x264.AAC\"")},
      {.words = "s01e0", .min_size = "700 MB", .max_size = "3 GB", .unique = true},
  };
  const trovix::CompiledFilter filter =
      trovix::compile_filter(settings[static_cast<std::size_t>(state.range(0))]);
  const trovix::FilterColumns columns = trovix::filter_columns_of(list);
  for (auto _ : state) benchmark::DoNotOptimize(trovix::shown_rows(list, filter, columns));
  state.SetLabel(std::to_string(trovix::shown_rows(list, filter, columns).size()) + " of 2000");
}
BENCHMARK(BM_ShownRows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

#ifdef TROVIX_FILTER_BENCH_WINDOW

struct Window {
  Window() : window(trovix::default_service_addresses()) {
    window.work_page().side_tabs->show_page(QStringLiteral("二次处理"));
    window.show();
    fill(window.results());
    window.flush_views();
    box = window.work_page().secondary_keyword_box;
  }
  trovix::MainWindow window;
  QLineEdit* box = nullptr;
};

// Typing "1080p -s01e05" one key at a time, then deleting it again: each
// iteration is one key press and the events it causes.
void BM_KeyPressInWindow(benchmark::State& state) {
  Window w;
  std::vector<std::string> texts = keystrokes("1080p -s01e05");
  const std::vector<std::string> typed = texts;
  texts.insert(texts.end(), typed.rbegin(), typed.rend());
  texts.push_back("");
  // One pass first: the first paint of each state loads fonts and caches.
  for (const std::string& text : texts) {
    w.box->setText(QString::fromStdString(text));
    QCoreApplication::processEvents();
  }
  std::size_t next = 0;
  double longest_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    w.box->setText(QString::fromStdString(texts[next]));
    QCoreApplication::processEvents();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    longest_ms = std::max(longest_ms, took.count());
    next = (next + 1) % texts.size();
  }
  // The longest the event loop waited for one key press.
  state.counters["longest_ms"] = longest_ms;
}
BENCHMARK(BM_KeyPressInWindow)->Unit(benchmark::kMillisecond);

// The baseline: the same window redrawing its table with nothing filtered,
// what any change of the visible rows costs.
void BM_RepaintOnly(benchmark::State& state) {
  Window w;
  QWidget* viewport = w.window.work_page().results->viewport();
  for (auto _ : state) {
    viewport->update();
    w.window.update();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMillisecond);

// A search's rows reaching a table whose filter is set: one catch-up of all
// of them (the worst case; a running search brings a page at a time).
void BM_RowsArriveFiltered(benchmark::State& state) {
  Window w;
  w.box->setText(QStringLiteral("1080p -s01e05"));
  for (auto _ : state) {
    state.PauseTiming();
    fill(w.window.results());
    state.ResumeTiming();
    w.window.flush_views();
  }
}
BENCHMARK(BM_RowsArriveFiltered)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef TROVIX_FILTER_BENCH_WINDOW
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
