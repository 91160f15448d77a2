// The QR code of an address, as the square of modules a phone's camera reads;
// libqrencode makes it. The window only paints the modules.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace trovix {

// The light border, in modules, that a scanner needs around a code to find it.
inline constexpr int kQrQuietZone = 4;

struct QrCode {
  int version = 0;            // 1 to 40
  int width = 0;              // modules per side: 17 + 4 × version, the quiet zone not included
  std::vector<bool> modules;  // row after row, true for a dark module

  bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y) * width + x]; }
};

// The code of `text`'s bytes taken as they are (an address is ASCII; other
// text is read as UTF-8 by phones), in the smallest version that holds them
// at error correction level M, which survives a smudged or glaring screen.
// Nothing for an empty text or one too long for any code.
std::optional<QrCode> qr_code(std::string_view text);

}  // namespace trovix
