#include "server/qr_code.h"

#include <qrencode.h>

#include <memory>

namespace trovix {

namespace {

// No QR code holds more bytes than this (version 40 at level L), so longer
// texts need not reach the library, nor its int sizes.
constexpr std::size_t kMostBytesOfAnyCode = 2953;

struct QrCodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::optional<QrCode> qr_code(std::string_view text) {
  if (text.empty() || text.size() > kMostBytesOfAnyCode) return std::nullopt;
  // The bytes go in whole, by length and in byte mode, so a phone reads back
  // exactly these bytes.
  const std::unique_ptr<QRcode, QrCodeFree> encoded(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
  if (!encoded) return std::nullopt;  // too long for level M (or out of memory)

  QrCode code;
  code.version = encoded->version;
  code.width = encoded->width;
  const std::size_t count = static_cast<std::size_t>(code.width) * code.width;
  code.modules.resize(count);
  // The library's lowest bit of each byte is the module's colour; the others
  // say what the module belongs to.
  for (std::size_t i = 0; i < count; ++i) code.modules[i] = (encoded->data[i] & 1) != 0;
  return code;
}

}  // namespace trovix
