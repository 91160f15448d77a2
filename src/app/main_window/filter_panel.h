// The secondary page at work: its boxes filter the results table as the user
// types. The list keeps every row (numbering, sort, selection by list row);
// the table's model shows the rows the filter picks, so a click or a menu
// always lands on a row the user sees. The logic is results/result_filter.h;
// this reads the boxes and gives the model its row filter.
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "results/result_filter.h"

namespace trovix {

class ResultsList;
class ResultsModel;
struct DesktopHooks;
struct WorkPage;

class FilterPanel : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    const WorkPage* page = nullptr;  // the secondary page's boxes, the table, the engine buttons
    const EngineList* engines = nullptr;  // the list the page's engine buttons were built with
    ResultsList* results = nullptr;
    ResultsModel* model = nullptr;  // the table's model; each catch-up filters again
    const DesktopHooks* hooks = nullptr;
  };
  FilterPanel(Parts parts, QObject* parent);
  ~FilterPanel() override;

  // The boxes as they stand, ready to pick rows (inactive when nothing is set).
  const CompiledFilter& filter() const { return filter_; }
  int shown_rows() const { return shown_; }
  int total_rows() const { return total_; }

  // After the model filtered: the count line, the hints, the selection.
  void apply();

 signals:
  void applied(int shown, int total);

 private:
  void read_boxes();
  void update_valid_only();
  void show_usage() const;

  Parts parts_;
  QPointer<ResultsModel> model_;  // its row filter calls back here
  CompiledFilter filter_;
  int shown_ = 0;
  int total_ = 0;
};

// "显示 X / 共 Y 条".
QString filter_count_text(int shown, int total);

}  // namespace trovix
