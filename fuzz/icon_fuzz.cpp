// Icon files over arbitrary bytes: an image found is a view inside the file's
// bytes at any index asked for, a bitmap entry always decodes, and a decoded
// bitmap has one pixel per width times height, each side 1 to 256.
#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_support.h"
#include "tray/icon_file.h"

namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

void check_pixels(const std::optional<trovix::IconPixels>& pixels) {
  if (!pixels) return;
  FUZZ_CHECK(pixels->width >= 1 && pixels->width <= 256);
  FUZZ_CHECK(pixels->height >= 1 && pixels->height <= 256);
  FUZZ_CHECK(pixels->argb.size() == static_cast<std::size_t>(pixels->width) * pixels->height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::size_t count = size >= 6 ? data[4] | (data[5] << 8) : 0;
  for (const int index : {0, 1, 2, 3, 255, 65535, 65536, -1, INT_MAX, INT_MIN}) {
    const std::optional<trovix::IconImage> image = trovix::icon_image(file, index);
    if (index < 0 || static_cast<std::size_t>(index) >= count) FUZZ_CHECK(!image);
    if (!image) continue;
    FUZZ_CHECK(!image->data.empty());
    FUZZ_CHECK(image->data.data() >= file.data() &&
               image->data.data() + image->data.size() <= file.data() + file.size());
    FUZZ_CHECK(image->entry_width >= 0 && image->entry_width <= 255);
    FUZZ_CHECK(image->entry_height >= 0 && image->entry_height <= 255);
    const bool png = image->data.starts_with(kPngSignature);
    FUZZ_CHECK(png == (image->format == trovix::IconImageFormat::png));
    if (!png) {
      const auto pixels = trovix::decode_icon_bitmap(image->data);
      FUZZ_CHECK(pixels.has_value());
      check_pixels(pixels);
    }
  }
  // The whole input as one bitmap entry, and the same behind the icon header.
  check_pixels(trovix::decode_icon_bitmap(file));
  if (size > 22) check_pixels(trovix::decode_icon_bitmap(file.substr(22)));
  return 0;
}
