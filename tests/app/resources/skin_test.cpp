/*
 * Checks that applying a skin sets the application's style sheet and palette, that a skin which
 * cannot be loaded leaves all of them as they were, and that disabled text is drawn lighter than
 * enabled text; it also checks the palette reader and the tone shift on their own. SkinTest
 * records the application's style, palette and sheet before each test and puts them back
 * afterwards, so a skin applied in one test never reaches the next.
 */
#include "app/resources/skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>

#include "app/app_fixture.h"

namespace trovix {
namespace {

// Applying a skin changes the whole application: put the old look back.
class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    style = QApplication::style();
    palette = QApplication::palette();
    sheet = qApp->styleSheet();
  }
  // The sheet is restored before the palette; the saved style pointer is only compared, and a new
  // Fusion style is created in its place rather than setting that pointer again.
  void TearDown() override {
    qApp->setStyleSheet(sheet);
    // The offscreen platform's own style is Fusion.
    if (QApplication::style() != style)
      QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(palette);
  }

  QStyle* style = nullptr;
  QPalette palette;
  QString sheet;
};

TEST_F(SkinTest, TheBuiltInSkinLoadsWithItsOwnColours) {
  ASSERT_TRUE(apply_skin(*qApp));
  EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QPushButton")));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#f3f5f9")));
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(QStringLiteral("#2f6fd8")));
}

TEST_F(SkinTest, ASkinThatCannotBeLoadedLeavesThePlatformsLook) {
  const QColor window = QApplication::palette().color(QPalette::Window);
  // An empty second argument and a resource path that does not exist: the call must return false
  // and leave sheet, palette colour and style exactly as saved.
  EXPECT_FALSE(apply_skin(*qApp, {}, QStringLiteral(":/no-such-skin")));
  EXPECT_EQ(qApp->styleSheet(), sheet);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), window);
  EXPECT_EQ(QApplication::style(), style);
}

// The sheet colours every text; a control that cannot be used must still look
// it, so its text is drawn in another colour than an enabled one's.
TEST_F(SkinTest, ADisabledControlsTextLooksDisabled) {
  ASSERT_TRUE(apply_skin(*qApp));
  // Renders a check box offscreen and returns the smallest red+green+blue sum among its pixels
  // right of x = 24, so 0 means some pixel is black and 765 means all are white.
  const auto darkest_text = [](bool enabled) {
    QCheckBox box(QStringLiteral("只看有效"));
    box.setEnabled(enabled);
    box.resize(120, 24);
    const QImage image = box.grab().toImage();
    int darkest = 255 * 3;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 24; x < image.width(); ++x) {  // the text, past the box
        const QColor c = image.pixelColor(x, y);
        darkest = std::min(darkest, c.red() + c.green() + c.blue());
      }
    return darkest;
  };
  // The disabled text must be clearly lighter: if the enabled darkest sum is 30, the disabled one
  // must exceed 90.
  EXPECT_GT(darkest_text(false), darkest_text(true) + 60);
}

TEST(SkinPalette, ReadsRolesAndRefusesWhatItDoesNotKnow) {
  const QPalette base;
  // Comment lines, blank lines, a CRLF ending, spaces around '=' and trailing spaces are all
  // accepted.
  const std::optional<QPalette> read = read_skin_palette(
      QStringLiteral("# comment\n\nWindow = #102030\r\n  Highlight=#ff0000  \n"), base);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->color(QPalette::Window), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(read->color(QPalette::Highlight), QColor(Qt::red));
  // A misspelt role, a value that is not a colour, and a line without '=' each make the whole read
  // fail.
  for (const char* bad : {"Windoww = #102030", "Window = not-a-colour", "Window #102030"}) {
    EXPECT_FALSE(read_skin_palette(QString::fromLatin1(bad), base)) << bad;
  }
}

TEST(SkinTone, NeutralLeavesColoursAloneAndAShiftMovesThem) {
  const QColor blue(QStringLiteral("#2f6fd8"));
  EXPECT_EQ(toned(blue, {}), blue);
  // The first component turns the hue by degrees; the expected hue wraps modulo 360, with a
  // tolerance of 1.
  const QColor turned = toned(blue, {180, 0, 0});
  EXPECT_NEAR(turned.hsvHue(), (blue.hsvHue() + 180) % 360, 1);
  EXPECT_LT(toned(blue, {0, 0, -50}).value(), blue.value());
  const QColor grey(128, 128, 128);
  // A grey has no hue to turn, so a hue shift must leave its value unchanged.
  EXPECT_EQ(toned(grey, {90, 0, 0}).rgba(), grey.rgba());  // no hue to turn
}

}  // namespace
}  // namespace trovix
