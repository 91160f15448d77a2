// Search endings by name in failure messages, for every suite that checks how
// a search ended.
#pragma once

#include <ostream>

#include "search/engine_row.h"

namespace trovix {

inline const char* ending_name(SearchEnding ending) {
  switch (ending) {
    case SearchEnding::all_loaded:
      return "all_loaded";
    case SearchEnding::nothing_found:
      return "nothing_found";
    case SearchEnding::site_lost:
      return "site_lost";
    case SearchEnding::paused:
      return "paused";
    case SearchEnding::site_not_set:
      return "site_not_set";
    case SearchEnding::failed:
      return "failed";
  }
  return "?";
}

// Found by GoogleTest through argument-dependent lookup.
inline void PrintTo(SearchEnding ending, std::ostream* out) { *out << ending_name(ending); }

}  // namespace trovix
