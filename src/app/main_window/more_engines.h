// "更多引擎": the search panel's choice of the engines defined as data files.
// A radio button in the same group as the built-in engines' buttons (so one
// choice is checked at a time) and a drop-down of the defined engines'
// captions, on the strip above the results list beside the side panel, where
// it moves none of the panel's controls. With no defined engine both are
// disabled and their tip says where definitions go.
#pragma once

#include "app/main_window/work_page.h"
#include "search/engine_list.h"

namespace trovix {

// Places the choice on the work page `page` (positions relative to the main
// tab control) and joins the engine buttons' group.
void build_more_engines(QWidget* page, const EngineList& engines, WorkPage& work);

// The defined engine picked in the drop-down when "更多引擎" is checked,
// nullptr otherwise.
const EngineRow* checked_defined_engine(const WorkPage& page, const EngineList& engines);

// Checks "更多引擎" with the defined engine `row` picked; false (nothing
// changes) when `row` is not one of the defined engines.
bool choose_defined_engine(const WorkPage& page, const EngineList& engines, const EngineRow* row);

}  // namespace trovix
