// QR codes: what the program makes scans back to the address it was given,
// and has the shape every reader looks for.
#include "server/qr_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/code_scanner.h"

namespace trovix::testing {
namespace {

// The code as a binary graymap, `scale` pixels a module, with its quiet zone:
// the simplest picture file zbarimg reads.
void write_graymap(const QrCode& code, int scale, const std::filesystem::path& path) {
  const int side = (code.width + 2 * kQrQuietZone) * scale;
  std::string pixels(static_cast<std::size_t>(side) * side, '\xff');
  for (int y = 0; y < code.width; ++y)
    for (int x = 0; x < code.width; ++x)
      if (code.dark(x, y))
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx)
            pixels[static_cast<std::size_t>((y + kQrQuietZone) * scale + dy) * side +
                   (x + kQrQuietZone) * scale + dx] = '\0';
  std::ofstream(path, std::ios::binary) << "P5\n" << side << ' ' << side << "\n255\n" << pixels;
}

TEST(QrCode, ScansBackToItsText) {
  if (!code_scanner_installed()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  const std::string long_address =
      "https://pay.example/donate?token=" + std::string(1200, 'x') + "&end=1";
  const std::string cases[] = {
      "http://127.0.0.1:8080/donate/alipay",
      "https://pay.example/c?u=%E6%8D%90&n=42#top",
      "https://捐赠.example/微信?金额=不限",  // UTF-8 as the services file holds it
      long_address,
  };
  const std::filesystem::path picture =
      std::filesystem::temp_directory_path() / ("trovix_qr_" + std::to_string(::getpid()) + ".pgm");
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    const std::optional<QrCode> code = qr_code(text);
    ASSERT_TRUE(code.has_value());
    write_graymap(*code, 3, picture);
    EXPECT_EQ(scanned_code(picture.string()), text);
  }
  std::filesystem::remove(picture);
}

// The three finder patterns: a dark 7 × 7 ring, a light ring, a dark 3 × 3
// core, each fenced by a light separator towards the code.
void expect_finder(const QrCode& code, int left, int top) {
  for (int y = -1; y <= 7; ++y) {
    for (int x = -1; x <= 7; ++x) {
      const int cx = left + x, cy = top + y;
      if (cx < 0 || cy < 0 || cx >= code.width || cy >= code.width) continue;
      const int ring = std::max(std::abs(x - 3), std::abs(y - 3));
      const bool dark = ring <= 1 || ring == 3;
      EXPECT_EQ(code.dark(cx, cy), dark) << "module " << cx << ", " << cy;
    }
  }
}

TEST(QrCode, HasTheShapeEveryReaderLooksFor) {
  int last_version = 0;
  for (const std::size_t length : {1u, 40u, 300u, 1000u, 2331u}) {
    SCOPED_TRACE(length);
    const std::optional<QrCode> code = qr_code(std::string(length, 'a'));
    ASSERT_TRUE(code.has_value());
    // The smallest version that holds the bytes: more bytes, a larger code.
    EXPECT_GT(code->version, last_version);
    last_version = code->version;
    EXPECT_EQ(code->width, 17 + 4 * code->version);
    EXPECT_EQ(code->modules.size(), static_cast<std::size_t>(code->width) * code->width);
    expect_finder(*code, 0, 0);
    expect_finder(*code, code->width - 7, 0);
    expect_finder(*code, 0, code->width - 7);
    // The module that is always dark, right of the lower left finder: a
    // mirrored code (rows read as columns) would have it above the right one.
    EXPECT_TRUE(code->dark(8, code->width - 8));
    // The timing patterns between the finders alternate, dark first.
    for (int i = 8; i < code->width - 8; ++i) {
      EXPECT_EQ(code->dark(i, 6), i % 2 == 0) << "row 6, module " << i;
      EXPECT_EQ(code->dark(6, i), i % 2 == 0) << "column 6, module " << i;
    }
  }
  // 14 bytes still fit version 1, 15 do not (level M, byte mode).
  EXPECT_EQ(qr_code(std::string(14, 'a'))->version, 1);
  EXPECT_EQ(qr_code(std::string(15, 'a'))->version, 2);
  EXPECT_EQ(qr_code(std::string(2331, 'a'))->version, 40);
}

TEST(QrCode, GivesNothingForAnEmptyOrOverlongText) {
  EXPECT_FALSE(qr_code("").has_value());
  EXPECT_FALSE(qr_code(std::string(2332, 'a')).has_value());  // one byte past version 40 at level M
  EXPECT_FALSE(qr_code(std::string(100000, 'a')).has_value());
  // A NUL byte is a byte like any other: it does not end the text.
  EXPECT_GT(qr_code(std::string(20, '\0'))->version, 1);
}

}  // namespace
}  // namespace trovix::testing
