// The announcement popup's pictures: their sizes and the colours at points
// that show each part (corners cut out, title strip, body, cross, button).
#include "app/common/pictures.h"

#include <QImage>
#include <cstdlib>

#include "app/app_fixture.h"

namespace trovix::testing {
namespace {

// One pixel check: what it shows, where, the colour expected there and the tolerance per channel;
// slack 0 asks for an exact match.
struct Sample {
  const char* what;
  QPoint at;
  QColor colour;
  int slack = 0;  // per channel: a gradient may round differently between Qt versions
};

// True only when all four channels, alpha included, differ by at most `slack`; with slack 2, a red
// of 0x49 accepts 0x4b but not 0x4c.
bool near(const QColor& a, const QColor& b, int slack) {
  return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack &&
         std::abs(a.blue() - b.blue()) <= slack && std::abs(a.alpha() - b.alpha()) <= slack;
}

// ASSERT stops the test on a size mismatch, so no sample is read from a picture of the wrong size;
// the conversion to ARGB32 gives every sample straight, non-premultiplied alpha whatever format
// the pixmap held.
void expect_samples(const QPixmap& pixmap, QSize size, std::initializer_list<Sample> samples) {
  ASSERT_EQ(pixmap.size(), size);
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (const Sample& s : samples) {
    const QColor seen = image.pixelColor(s.at);
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every wrong sample with
    // both colours as #AARRGGBB.
    EXPECT_TRUE(near(seen, s.colour, s.slack))
        << s.what << ": " << seen.name(QColor::HexArgb).toStdString() << " instead of "
        << s.colour.name(QColor::HexArgb).toStdString();
  }
}

TEST(PopupPictures, KeepTheirSizesAndColours) {
  const QColor transparent(0, 0, 0, 0);
  const QColor title_line(0x2a, 0x6c, 0xc0);
  const QColor body(0xf4, 0xf8, 0xfd);
  // The corners are the last pixels, size minus one (242, 157); the title gradient fills rows 0 to
  // 27 and the line lies on row 28.
  expect_samples(popup_background(243, 158), {243, 158},
                 {{"top left corner", {0, 0}, kPopupCutOut},
                  {"top right corner", {242, 0}, kPopupCutOut},
                  {"bottom left corner", {0, 157}, kPopupCutOut},
                  {"bottom right corner", {242, 157}, kPopupCutOut},
                  {"title strip top", {121, 0}, QColor(0x49, 0x8f, 0xe1), 2},
                  {"title strip bottom", {121, 27}, QColor(0x2b, 0x6d, 0xc1), 2},
                  {"line under the title", {121, 28}, title_line},
                  {"body", {121, 100}, body},
                  {"body at the left edge", {0, 79}, body},
                  {"body at the right edge", {242, 79}, body}});
  // Any size: the frame follows it.
  expect_samples(popup_background(100, 60), {100, 60},
                 {{"corner", {99, 59}, kPopupCutOut}, {"body", {50, 45}, body}});

  // The crossing sample at (18, 13) sits near the middle of the 37 by 28 picture.
  expect_samples(popup_close_picture(), {37, 28},
                 {{"corner", {0, 0}, transparent},
                  {"crossing", {18, 13}, Qt::white},
                  {"arm", {22, 9}, Qt::white},
                  {"beside the cross", {30, 13}, transparent}});

  const QPixmap view = popup_view_picture();
  const QColor button(0x27, 0x86, 0xe4);
  expect_samples(view, {52, 22},
                 {{"rounded corner", {0, 0}, transparent},
                  {"top edge", {26, 1}, button},
                  {"left of the caption", {3, 11}, button},
                  {"right of the caption", {48, 11}, button}});
  // The caption is drawn: light pixels in the middle (the font decides which).
  const QImage middle = view.toImage().copy(14, 4, 24, 14).convertToFormat(QImage::Format_ARGB32);
  // The button's own red is 0x27, so only caption pixels can pass the 0xc0 test in the 24 by 14
  // region from (14, 4).
  int light = 0;
  for (int y = 0; y < middle.height(); ++y)
    for (int x = 0; x < middle.width(); ++x) light += middle.pixelColor(x, y).red() > 0xc0;
  EXPECT_GT(light, 10);

  const QIcon icon = popup_default_icon();
  ASSERT_EQ(icon.availableSizes().size(), 5);
  const QColor amber(0xff, 0xc1, 0x07);
  // The sample points scale with the size: at 64 the disc is read at (16, 32) and the stroke at
  // (32, 24).
  for (int size : {16, 32, 48, 64, 128}) {
    SCOPED_TRACE(size);
    expect_samples(icon.pixmap(QSize(size, size)), {size, size},
                   {{"outside the disc", {0, 0}, transparent},
                    {"disc", {size / 4, size / 2}, amber},
                    {"stroke", {size / 2, size / 2 - size / 8}, Qt::white}});
  }
}

}  // namespace
}  // namespace trovix::testing
