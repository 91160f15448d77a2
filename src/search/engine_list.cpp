/*
 * The constructor drops unusable rows, then derives offered_ and searchable_ once, so numbers 1 …
 * N index searchable_ directly. Every lookup only reads these vectors.
 */
#include "search/engine_list.h"

#include <algorithm>
#include <utility>

namespace trovix {

EngineList::EngineList(std::vector<const EngineRow*> rows, std::vector<const EngineRow*> defined)
    : rows_(std::move(rows)), defined_(std::move(defined)) {
  const auto unusable = [](const EngineRow* row) { return row == nullptr || !well_formed(*row); };
  // Null or malformed rows are removed before any list is derived, so later lookups dereference
  // every pointer without a check.
  std::erase_if(rows_, unusable);
  // A defined row is offered by name only, and only when it can search.
  std::erase_if(defined_, [&](const EngineRow* row) { return unusable(row) || !row->offered; });
  for (const EngineRow* row : rows_)
    if (row->offered) offered_.push_back(row);
  // searchable_ is offered_ then defined_; e.g. 6 offered and 2 defined rows give numbers 1–6 and
  // 7–8.
  searchable_ = offered_;
  searchable_.insert(searchable_.end(), defined_.begin(), defined_.end());
  // Defined rows are appended to rows_ only after offered_ was taken from it, so they never enter
  // offered_ even though each one passed the offered check.
  rows_.insert(rows_.end(), defined_.begin(), defined_.end());
}

const EngineRow* EngineList::by_number(int number) const {
  if (number >= 1 && number <= static_cast<int>(searchable_.size()))
    return searchable_[static_cast<std::size_t>(number - 1)];
  if (number == 0) {
    const auto hidden = std::find_if(rows_.begin(), rows_.end(),
                                     [](const EngineRow* row) { return !row->offered; });
    if (hidden != rows_.end()) return *hidden;
  }
  return nullptr;
}

int EngineList::number_of(const EngineRow* row) const {
  if (row == nullptr) return -1;
  if (const auto at = std::find(searchable_.begin(), searchable_.end(), row);
      at != searchable_.end())
    return static_cast<int>(at - searchable_.begin()) + 1;
  return by_number(0) == row ? 0 : -1;
}

const EngineRow* EngineList::by_key(std::string_view key) const {
  for (const EngineRow* row : rows_)
    if (!key.empty() && row->services_key == key) return row;
  return nullptr;
}

const EngineRow* EngineList::by_name(std::string_view name) const {
  for (const EngineRow* row : searchable_)
    if (!name.empty() && row->services_key == name) return row;
  return nullptr;
}

bool EngineList::is_defined(const EngineRow* row) const {
  return row != nullptr && std::find(defined_.begin(), defined_.end(), row) != defined_.end();
}

}  // namespace trovix
