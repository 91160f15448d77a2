// The work page ("工作面板"): the results table, the side panel with the
// search page and the secondary page, and the work-log group.
#pragma once

#include <array>
#include <vector>

#include "search/engine_list.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QWidget;

namespace trovix {

class ClickLabel;
class TabControl;

struct WorkPage {
  QTableView* results = nullptr;      // 超级列表框1
  TabControl* side_tabs = nullptr;    // 高级选择夹2
  QPlainTextEdit* log_box = nullptr;  // 编辑框1
  QLineEdit* keyword_box = nullptr;   // 编辑框2
  ClickLabel* usage_note = nullptr;   // 透明标签4
  // 单选框1 …: button i is offered()[i] of the list the page was built with.
  std::vector<QRadioButton*> engines;
  // "全部引擎": every engine at once, one merged list. In the engines' group,
  // so exactly one choice is checked; it sits in the side panel's tab strip,
  // the one free place beside the six, so none of them moves.
  QRadioButton* all_engines = nullptr;
  // "更多引擎": a choice in the same group as the buttons above that runs the
  // defined engine picked in its drop-down (more_engines.h).
  QRadioButton* more_engines = nullptr;
  QComboBox* defined_engines = nullptr;
  std::array<ClickLabel*, 2> website_pictures{};  // 图片框1, 图片框3
  QPushButton* search_button = nullptr;           // 按钮1
  QPushButton* pause_button = nullptr;            // 按钮2
  // The secondary page: the filter over the results (filter_panel.h).
  QLineEdit* secondary_keyword_box = nullptr;  // 编辑框10
  ClickLabel* secondary_usage_note = nullptr;  // its "使用说明"
  QLineEdit* min_size_box = nullptr;
  QLineEdit* max_size_box = nullptr;
  QCheckBox* valid_only_box = nullptr;  // "只看有效"
  QCheckBox* unique_box = nullptr;      // "去除重复"
  QLabel* filter_count = nullptr;       // "显示 X / 共 Y 条"
  QLabel* filter_hint = nullptr;        // what of the input is left unused, and why
};

// Builds the page's controls inside `page` (positions relative to the tab
// control), with one radio button per offered engine of `engines`.
WorkPage build_work_page(QWidget* page, const EngineList& engines);

// The engine of `engines` whose radio button is checked (the first, should
// several be), or the defined engine picked under "更多引擎" when that is
// checked; nullptr when none is; `engines` is the list the page was built with.
const EngineRow* checked_engine(const WorkPage& page, const EngineList& engines);

// Whether "全部引擎" is the checked choice.
bool all_engines_checked(const WorkPage& page);

}  // namespace trovix
