// The engines a run offers, in their order: a value handed to what needs it
// (the search controller, the command line, the window, the sites page, the
// site check), so a test builds its own list instead of changing the
// program's. The offered built-in engines are numbered 1, 2, … in order (the
// radio buttons' order and the command line's --engine N); number 0 is the
// first row that is not offered, the built-in test engine. Defined engines
// (read from definition files) come after them: they have no radio button,
// are chosen by name (their services key), and are numbered on after the
// offered ones, in the list's order, for the code that counts engines.
#pragma once

#include <string_view>
#include <vector>

#include "search/engine_row.h"

namespace trovix {

class EngineList {
 public:
  EngineList() = default;
  explicit EngineList(std::vector<const EngineRow*> rows,
                      std::vector<const EngineRow*> defined = {});

  // Every row, offered or not, defined ones last, in order.
  const std::vector<const EngineRow*>& rows() const { return rows_; }
  // The built-in rows the window offers as radio buttons and the help lists
  // by number, in order: number i + 1 is offered()[i].
  const std::vector<const EngineRow*>& offered() const { return offered_; }
  // The defined rows, in order: number offered().size() + i + 1 is defined()[i].
  const std::vector<const EngineRow*>& defined() const { return defined_; }
  // Every engine a search can run, the sites page lists and the site check
  // checks: offered() then defined().
  const std::vector<const EngineRow*>& searchable() const { return searchable_; }

  // The row numbered `number`, nullptr when there is none.
  const EngineRow* by_number(int number) const;
  // The number of `row` (see above), -1 when the row is not in the list.
  int number_of(const EngineRow* row) const;
  // The row whose services key is `key`, nullptr when there is none.
  const EngineRow* by_key(std::string_view key) const;
  // The searchable row named `name` (its services key), nullptr when there is none.
  const EngineRow* by_name(std::string_view name) const;
  // True when `row` is one of defined().
  bool is_defined(const EngineRow* row) const;

 private:
  std::vector<const EngineRow*> rows_;
  std::vector<const EngineRow*> offered_;
  std::vector<const EngineRow*> defined_;
  std::vector<const EngineRow*> searchable_;
};

// The program's engines: the six sites and the built-in test engine.
const EngineList& program_engines();

}  // namespace trovix
