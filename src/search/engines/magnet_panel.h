// The "Magnet Link" panel of a detail page of 种子引擎3's site: the markers
// around the magnet link, which the magnet window and command cut it with.
// Defined in engine3.cpp.
#pragma once

#include <string_view>

namespace trovix {

// The left marker (81 bytes, starting with a line feed) and the right marker.
extern const std::string_view kMagnetLeftMarker;
extern const std::string_view kMagnetRightMarker;

}  // namespace trovix
