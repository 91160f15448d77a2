// Fills the main window's results table from a worker thread while the window
// runs (offscreen unless a platform is named) and prints how long the table
// took to show every row and the longest gap of the UI event loop, measured
// with a 5 ms timer. Targets: 2 000 rows of 6 columns shown in under 0.5 s, no
// gap over 50 ms.
//
// It then runs engine 1 for real against the site simulator (5 000 hits: 100
// result pages, 2 000 rows) in the same window and prints its wall time and
// the longest event-loop gap while it ran, with `parallel` requests in flight
// (the services file's parallel_requests, default 4).
//
// Last, "全部引擎" as the Search button runs it: all six engines at once,
// 2 000 hits each (12 000 hits merged into the table as their pages land),
// its wall time and the longest event-loop gap while it ran.
//
//   gui_fill_bench [rows] [runs] [parallel] [latency ms of the all-engines runs, default 50]
//                  [keyword of the all-engines runs, default t2000]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window/main_window.h"
#include "app/main_window/results_view.h"
#include "search/engine_list.h"
#include "search/engine_sites.h"
#include "support/sitesim_process.h"
#include "web/codec.h"
#include "web/web_request.h"

namespace {

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Times every event the UI thread handles (the outermost call only): the
// longest one in wall time and in the thread's own processor time, and the
// processor time of them all. A long wall time with little processor time is
// the thread waiting (a lock, or a busy machine), not working.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0 || !recording_) {
      const bool handled = QApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    QElapsedTimer wall;
    wall.start();
    const double cpu = thread_cpu_ms();
    const bool handled = QApplication::notify(receiver, event);
    const double spent = thread_cpu_ms() - cpu;
    longest_wall_ms_ = std::max(longest_wall_ms_, wall.nsecsElapsed() / 1e6);
    if (spent > longest_cpu_ms_)
      longest_what_ = QString::fromLatin1(receiver->metaObject()->className()) +
                      QStringLiteral(" event ") + QString::number(event->type());
    longest_cpu_ms_ = std::max(longest_cpu_ms_, spent);
    total_cpu_ms_ += spent;
    --depth_;
    return handled;
  }
  void record(bool on) {
    recording_ = on;
    if (on) longest_wall_ms_ = longest_cpu_ms_ = total_cpu_ms_ = 0;
  }
  double longest_wall_ms() const { return longest_wall_ms_; }
  double longest_cpu_ms() const { return longest_cpu_ms_; }
  double total_cpu_ms() const { return total_cpu_ms_; }
  QString longest_what() const { return longest_what_; }

 private:
  int depth_ = 0;
  bool recording_ = false;
  double longest_wall_ms_ = 0;
  double longest_cpu_ms_ = 0;
  double total_cpu_ms_ = 0;
  QString longest_what_;
};

struct Figures {
  double fill_ms = 0;
  double longest_gap_ms = 0;
  double start_ms = 0;  // the start's own work on the UI thread, within the first gap
};

enum class WriteStyle { cell_by_cell, whole_rows };

// One search's worth of writes, as an engine makes them: its columns, then a
// page of rows at a time with a progress line per page.
void write_rows(trovix::ResultsList& list, trovix::SearchLog& log, int rows, WriteStyle style) {
  static const std::array<std::pair<const char*, int>, 6> columns{{{"ID", 30},
                                                                   {"标题（右击下载）", 350},
                                                                   {"收录时间", 90},
                                                                   {"文件大小", 65},
                                                                   {"人气值", 65},
                                                                   {"磁力链接", 210}}};
  list.delete_all_rows();
  for (int c = 0; c < 6; ++c)
    list.insert_column(c, trovix::gbk(columns[c].first), columns[c].second);
  const std::string title = trovix::gbk("测试资源 高清 合集 第");
  for (int r = 1; r <= rows; ++r) {
    if (r % 20 == 1) log.append("<<<page " + std::to_string(r / 20 + 1) + "\r\n");
    std::vector<std::string> cells{
        std::to_string(r),
        title + std::to_string(r),
        "2024-01-02",
        std::to_string(r % 900 + 100) + ".5 MB",
        std::to_string(r * 7 % 1000),
        "magnet:?xt=urn:btih:" + std::string(40, static_cast<char>('a' + r % 6))};
    if (style == WriteStyle::whole_rows) {
      list.append_row(cells);
    } else {
      const int row = list.insert_row();
      for (int c = 0; c < 6; ++c) list.set_cell_text(row, c, cells[c]);
    }
  }
}

// Starts the work, then spins the UI event loop with a 5 ms timer that
// records the longest gap between its ticks, until `done` says the work shows.
template <typename Start, typename Done>
Figures measure(Start start, Done done) {
  Figures figures;
  QElapsedTimer clock;
  QElapsedTimer since_tick;
  QEventLoop loop;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    figures.longest_gap_ms = std::max(figures.longest_gap_ms, since_tick.nsecsElapsed() / 1e6);
    since_tick.restart();
    if (done()) {
      figures.fill_ms = clock.nsecsElapsed() / 1e6;
      loop.quit();
    }
  });
  since_tick.start();
  ticker.start();
  clock.start();
  start();
  figures.start_ms = clock.nsecsElapsed() / 1e6;
  loop.exec();
  ticker.stop();
  return figures;
}

Figures run_once(trovix::MainWindow& window, int rows, WriteStyle style) {
  std::thread worker;
  auto* model = window.results_model();
  const Figures figures = measure(
      [&] {
        worker = std::thread([&] { write_rows(window.results(), window.work_log(), rows, style); });
      },
      [&] {
        return model->rowCount() == rows && !model->index(rows - 1, 5).data().toString().isEmpty();
      });
  worker.join();
  return figures;
}

// Engine 1 through the window's own controller, as the Search button runs it.
Figures run_engine1(trovix::MainWindow& window) {
  return measure(
      [&] {
        window.controller().start(*window.engines().by_number(1),
                                  {.keyword = [] { return std::string("t5000"); },
                                   .ended = [](const trovix::SearchOutcome&) {}});
      },
      [&] { return !window.controller().running(); });
}

// Every engine at once through the window's own runner.
Figures run_all_engines(trovix::MainWindow& window, const std::string& keyword) {
  return measure(
      [&] {
        window.work_log().clear();
        window.results().delete_all_rows();
        window.all_engines_search().start({}, {.keyword = [keyword] { return keyword; },
                                               .ended = [](const trovix::AllEnginesOutcome&) {}});
      },
      [&] { return !window.all_engines_search().running(); });
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int parallel = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 16) : 4;
  const int latency = argc > 4 ? std::clamp(std::atoi(argv[4]), 0, 1000) : 50;
  // "t2000": every site lists the same 2 000 resources; "overlap12000": the
  // sites list overlapping parts of 12 000, so the table gets 12 000 rows.
  const std::string keyword = argc > 5 ? argv[5] : "t2000";
  TimedApplication app(argc, argv);

  trovix::ServiceAddresses addresses = trovix::default_service_addresses();
  addresses.default_folder.clear();
  trovix::MainWindow window(addresses, trovix::program_engines());
  window.show();
  QApplication::processEvents();

  for (const auto& [style, name] : {std::pair{WriteStyle::cell_by_cell, "cell by cell"},
                                    std::pair{WriteStyle::whole_rows, "whole rows"}}) {
    std::vector<Figures> all;
    for (int i = 0; i < runs; ++i) all.push_back(run_once(window, rows, style));
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.fill_ms < b.fill_ms; });
    double longest_gap = 0;
    for (const Figures& f : all) longest_gap = std::max(longest_gap, f.longest_gap_ms);
    std::printf(
        "%d rows x 6 columns, %s, %d runs: fill median %.1f ms, worst %.1f ms; "
        "longest event-loop gap %.1f ms\n",
        rows, name, runs, all[all.size() / 2].fill_ms, all.back().fill_ms, longest_gap);
  }

  trovix::testing::SiteSimulator sim;
  trovix::ServiceAddresses sim_addresses = trovix::default_service_addresses();
  trovix::load_service_addresses(sim.services_file(), sim_addresses);
  trovix::set_web_ca_file(sim.ca_file());
  sim_addresses.default_folder.clear();
  sim_addresses.parallel_requests = parallel;
  trovix::MainWindow engine_window(sim_addresses, trovix::program_engines());
  engine_window.show();
  QApplication::processEvents();
  std::vector<Figures> all;
  for (int i = 0; i < runs; ++i) all.push_back(run_engine1(engine_window));
  std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.fill_ms < b.fill_ms; });
  double longest_gap = 0;
  for (const Figures& f : all) longest_gap = std::max(longest_gap, f.longest_gap_ms);
  std::printf(
      "engine 1, 5000 hits (100 pages, %d rows), parallel %d, %d runs: wall median %.1f ms; "
      "longest event-loop gap %.1f ms\n",
      engine_window.results().row_count(), parallel, runs, all[all.size() / 2].fill_ms,
      longest_gap);

  // Sites at `latency` ms an answer, as real ones are far away (0: as fast as
  // the machine serves them, the heaviest load on the UI thread).
  trovix::web_request(sim.http_base() + "/sim/latency?ms=" + std::to_string(latency));
  all.clear();
  app.record(true);
  for (int i = 0; i < runs; ++i) all.push_back(run_all_engines(engine_window, keyword));
  app.record(false);
  std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.fill_ms < b.fill_ms; });
  longest_gap = 0;
  double longest_start = 0;
  for (const Figures& f : all) {
    longest_gap = std::max(longest_gap, f.longest_gap_ms);
    longest_start = std::max(longest_start, f.start_ms);
  }
  engine_window.flush_views();
  std::printf(
      "all engines at once, %s (%d rows after grouping, %d shown), parallel %d, "
      "%d ms an answer, %d runs: wall median %.1f ms; longest event-loop gap %.1f ms (the start "
      "itself at most "
      "%.1f ms)\n",
      keyword.c_str(), engine_window.results().row_count(),
      engine_window.results_model()->rowCount(), parallel, latency, runs,
      all[all.size() / 2].fill_ms, longest_gap, longest_start);
  std::printf(
      "  UI thread over those runs: %.1f ms of processor time per run; its longest event "
      "%.1f ms of processor time (%.1f ms of wall time; %s)\n",
      app.total_cpu_ms() / runs, app.longest_cpu_ms(), app.longest_wall_ms(),
      qPrintable(app.longest_what()));
  return 0;
}
