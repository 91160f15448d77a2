// The secondary filter over 2 000 rows, the most a search lists per engine.
// Target: one key press in the filter box re-filters the table in under 16 ms
// (one frame at 60 Hz); the work runs on the UI thread, so that time is also
// the longest the event loop waits for it.
//
//   BM_ShownRows/...       the core alone: which rows a filter shows
//   BM_LongTitles/...      the core over 4 000-byte titles and a 100-byte
//                          phrase that almost matches: mixed text, one ASCII
//                          letter in the other case, one Chinese character
//   BM_KeyPressInWindow    the main window (offscreen): one key press in the
//                          box, rows hidden and shown, the count line updated
//   BM_KeyPressLongTitles  the same with the 4 000-byte mixed titles, typing
//                          the 100-byte phrase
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
#include <functional>
#include <string>
#include <vector>

#include "results/result_filter.h"
#include "search/engines/engines.h"
#include "search/results_list.h"
#include "web/codec.h"
#include "web/gbk_scan.h"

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
constexpr std::size_t kLongTitle = 4000;
constexpr std::size_t kPhrase = 100;

// Titles of mixed Chinese and ASCII of the usual length.
std::string usual_title(int r) {
  const std::vector<std::string> words{trovix::gbk("权力的游戏"),
                                       trovix::gbk("纪录片"),
                                       "Ubuntu.Desktop",
                                       trovix::gbk("高清合集"),
                                       "S01E0",
                                       trovix::gbk("中英双字")};
  const std::vector<std::string> quality{"720p", "1080p", "2160p.HDR", "WEB-DL"};
  // Appended piece by piece: GCC 12 warns falsely on a chain of "+" here.
  std::string title = "[";
  title += trovix::gbk("字幕组");
  title += "] ";
  title += words[static_cast<std::size_t>(r) % words.size()];
  title += ' ';
  title += words[static_cast<std::size_t>(r / 7) % words.size()];
  title += std::to_string(r % 10);
  title += ' ';
  title += quality[static_cast<std::size_t>(r) % quality.size()];
  title += " x264.AAC-";
  title += std::to_string(r);
  return title;
}

// The long titles and the phrase typed against them. The phrase is the
// title's own text with its last character changed, so it is found nowhere
// but nearly matches wherever its first characters stand.
enum class LongKind { mixed, one_letter, one_character };

// `text` cut to at most `limit` bytes without splitting a character.
void cut_at_character(std::string& text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size() && end + trovix::scan::character_size(text, end) <= limit)
    end += trovix::scan::character_size(text, end);
  text.resize(end);
}

std::string long_title(LongKind kind, int r) {
  std::string title;
  switch (kind) {
    case LongKind::mixed:
      // The usual titles one after another, cut at a character boundary.
      for (int k = r; title.size() < kLongTitle; k += 7) title += usual_title(k) + ' ';
      cut_at_character(title, kLongTitle);
      break;
    case LongKind::one_letter:
      title.assign(kLongTitle, 'A');
      break;
    case LongKind::one_character:
      while (title.size() < kLongTitle) title += trovix::gbk("啊");
      break;
  }
  return title;
}

std::string long_phrase(LongKind kind) {
  std::string phrase;
  switch (kind) {
    case LongKind::mixed:
      phrase = long_title(kind, 0);
      cut_at_character(phrase, kPhrase - 1);
      while (phrase.size() < kPhrase) phrase += '#';
      break;
    case LongKind::one_letter:
      phrase.assign(kPhrase - 1, 'a');
      phrase += 'b';
      break;
    case LongKind::one_character:
      while (phrase.size() < kPhrase - 2) phrase += trovix::gbk("啊");
      phrase += trovix::gbk("吧");
      break;
  }
  return '"' + phrase + '"';  // one word, blanks and all
}

// Rows as engine 1 lists them, every tenth one a duplicate of an earlier hash.
void fill(trovix::ResultsList& list,
          const std::function<std::string(int)>& title_of = usual_title) {
  const trovix::EngineRow& engine = trovix::kEngine1Row;
  list.delete_all_rows();
  while (list.column_count() > 0) list.delete_column(list.column_count() - 1);
  for (int c = 0; c < engine.column_count(); ++c)
    list.insert_column(c, trovix::gbk(engine.columns[static_cast<std::size_t>(c)].title), 60);
  for (int r = 0; r < kRows; ++r) {
    const std::string title = title_of(r);
    char hash[41];
    std::snprintf(hash, sizeof hash, "%040x", r % 10 == 9 ? r - 9 : r);
    list.append_row({std::to_string(r + 1), title, "2024-05-01",
                     std::to_string(r % 4000 + 100) + (r % 3 ? ".5 MB" : " GB"),
                     std::to_string(r * 7 % 1000),
                     std::string("magnet:?xt=urn:btih:") + hash + "&dn=x&tr=udp://t.example:80"});
  }
}

// What the box holds after each key press of a user typing a filter (UTF-8,
// a character a key).
std::vector<std::string> keystrokes(const std::string& text) {
  std::vector<std::string> prefixes;
  for (std::size_t n = 1; n <= text.size(); ++n)
    if (n == text.size() || (static_cast<unsigned char>(text[n]) & 0xC0) != 0x80)
      prefixes.push_back(text.substr(0, n));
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

void BM_LongTitles(benchmark::State& state) {
  const auto kind = static_cast<LongKind>(state.range(0));
  trovix::MemoryResultsList list;
  fill(list, [kind](int r) { return long_title(kind, r); });
  const trovix::CompiledFilter filter = trovix::compile_filter({.words = long_phrase(kind)});
  const trovix::FilterColumns columns = trovix::filter_columns_of(list);
  for (auto _ : state) benchmark::DoNotOptimize(trovix::shown_rows(list, filter, columns));
  state.SetLabel(std::to_string(trovix::shown_rows(list, filter, columns).size()) + " of 2000");
}
BENCHMARK(BM_LongTitles)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

#ifdef TROVIX_FILTER_BENCH_WINDOW

struct Window {
  explicit Window(const std::function<std::string(int)>& title_of = usual_title)
      : window(trovix::default_service_addresses()) {
    window.work_page().side_tabs->show_page(QStringLiteral("二次处理"));
    window.show();
    fill(window.results(), title_of);
    window.flush_views();
    box = window.work_page().secondary_keyword_box;
  }
  trovix::MainWindow window;
  QLineEdit* box = nullptr;
};

// Typing `text` one key at a time, then deleting it again: each iteration is
// one key press and the events it causes.
void type_and_delete(benchmark::State& state, Window& w, const std::string& text) {
  std::vector<std::string> texts = keystrokes(text);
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

void BM_KeyPressInWindow(benchmark::State& state) {
  Window w;
  type_and_delete(state, w, "1080p -s01e05");
}
BENCHMARK(BM_KeyPressInWindow)->Unit(benchmark::kMillisecond);

void BM_KeyPressLongTitles(benchmark::State& state) {
  Window w([](int r) { return long_title(LongKind::mixed, r); });
  type_and_delete(state, w, trovix::gbk_to_utf8(long_phrase(LongKind::mixed)));
}
BENCHMARK(BM_KeyPressLongTitles)->Unit(benchmark::kMillisecond);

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
