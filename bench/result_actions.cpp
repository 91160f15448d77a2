// The sort by a clicked header and both exports through the main window, on
// 2 000 rows of 6 columns (engine 1's). Prints, over several runs, each
// column's sort time until the table shows the new order (the title, the
// date, the size, the popularity: the whole time the window's thread is
// busy), each export's time from the menu command to its question (the file
// written on a worker), and the longest gap of the UI event loop during the
// exports, measured with a 5 ms timer.
// Targets: a sort under 100 ms at 2 000 rows and under 100 ms at 12 000 rows
// (no visible freeze), each export under 50 ms, no gap over 50 ms.
//
//   result_actions_bench [rows] [runs]
#include "app/results/result_actions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window/main_window.h"
#include "app/main_window/results_view.h"
#include "search/engine_list.h"
#include "search/engine_sites.h"
#include "web/codec.h"

namespace {

void fill(trovix::MainWindow& window, int rows) {
  trovix::MemoryResultsList& list = window.results();
  list.delete_all_rows();
  while (list.column_count() > 0) list.delete_column(0);
  const char* titles[] = {"ID", "标题（右击下载）", "收录时间", "文件大小", "人气值", "磁力链接"};
  const int widths[] = {30, 350, 90, 65, 65, 210};
  for (int c = 0; c < 6; ++c) list.insert_column(c, trovix::gbk(titles[c]), widths[c]);
  const std::string title = trovix::gbk("测试资源 高清 合集 第");
  for (int r = 1; r <= rows; ++r) {
    // Titles in a scrambled order, with ties, so the sort has work to do.
    // Dates, sizes and popularity scrambled too, a few of each unreadable.
    const int day = r * 37 % 3650;
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2015 + day / 365, day % 12 + 1,
                  day % 28 + 1);
    list.append_row({std::to_string(r), title + std::to_string(r * 7919 % (rows / 2 + 1)),
                     r % 50 == 0 ? trovix::gbk("未知") : std::string(date),
                     r % 40 == 0
                         ? std::string("?")
                         : std::to_string(r * 131 % 900 + 100) + ".5 " + (r % 3 == 0 ? "GB" : "MB"),
                     std::to_string(r * 7 % 1000),
                     "magnet:?xt=urn:btih:" + std::string(40, static_cast<char>('a' + r % 6))});
  }
  list.select_row(rows / 3);
  window.flush_views();
  QApplication::processEvents();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rows = argc > 1 ? std::max(2, std::atoi(argv[1])) : 2000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  QApplication app(argc, argv);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("trovix_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  trovix::ServiceAddresses addresses = trovix::default_service_addresses();
  addresses.default_folder = folder.string();
  trovix::MainWindow window(addresses, trovix::program_engines());
  window.hooks().message = [](QMessageBox::Icon, const QString&, const QString&) {};
  window.show();
  QApplication::processEvents();
  trovix::ResultActions* actions = window.result_actions();
  QHeaderView* header = window.work_page().results->horizontalHeader();

  for (const auto& [section, name] : {std::pair{1, "title"}, std::pair{2, "date"},
                                      std::pair{3, "size"}, std::pair{4, "popularity"}}) {
    std::vector<double> sorts;
    for (int i = 0; i < runs; ++i) {
      fill(window, rows);  // a new list: the click sorts descending
      QElapsedTimer clock;
      clock.start();
      emit header->sectionClicked(section);
      window.flush_views();
      window.work_page().results->viewport()->repaint();
      sorts.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("sort by %s, %d rows x 6 columns, %d runs: median %.1f ms, worst %.1f ms\n", name,
                rows, runs, median(sorts), *std::max_element(sorts.begin(), sorts.end()));
  }

  fill(window, rows);
  for (auto [kind, name] : {std::pair{trovix::ResultActions::ExportKind::text, "text export"},
                            std::pair{trovix::ResultActions::ExportKind::table, "table export"}}) {
    std::vector<double> times;
    double longest_gap = 0;
    for (int i = 0; i < runs; ++i) {
      const QString stem = QString::fromStdString((folder / ("out" + std::to_string(i))).string());
      double elapsed = 0;
      QEventLoop loop;
      QElapsedTimer clock;
      QElapsedTimer since_tick;
      window.hooks().choose_save_file = [&](const QString&, const QString&) {
        clock.start();  // the dialog's own time is the user's
        return std::optional<QString>(stem);
      };
      window.hooks().question = [&](const QString&, const QString&) {
        elapsed = clock.nsecsElapsed() / 1e6;
        loop.quit();
        return false;
      };
      QTimer ticker;
      ticker.setInterval(5);
      QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest_gap = std::max(longest_gap, since_tick.nsecsElapsed() / 1e6);
        since_tick.restart();
      });
      since_tick.start();
      ticker.start();
      actions->start_export(kind);
      loop.exec();
      ticker.stop();
      times.push_back(elapsed);
    }
    std::printf(
        "%s, %d rows x 6 columns, %d runs: median %.1f ms, worst %.1f ms; "
        "longest event-loop gap %.1f ms\n",
        name, rows, runs, median(times), *std::max_element(times.begin(), times.end()),
        longest_gap);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
