// The announcement popup: place, fade, links, drag and close.
#include "app/server/announcement_popup.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/server_fixture.h"

namespace trovix::testing {
namespace {

// Fixture for the announcement popup; make_popup fills fixed texts, and all popups share
// fade_level_ through a pointer.
class PopupTest : public ServerWindowTest {
 protected:
  std::unique_ptr<AnnouncementPopup> make_popup(QString link, int play_sound = 1) {
    PopupParameters parameters;
    parameters.title = QStringLiteral("感谢使用：");
    parameters.text = QStringLiteral("<b>不是标记</b>");
    parameters.body_title = QStringLiteral("至广大用户");
    parameters.link = std::move(link);
    parameters.play_sound = play_sound;
    // The pointer to fade_level_ lets each popup read the level that earlier popups reached.
    auto popup = std::make_unique<AnnouncementPopup>(parameters, &fade_level_);
    // Delete-on-close is turned off so that the unique_ptr remains the only owner after the close
    // button is clicked.
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    // Addresses are recorded rather than opened.
    popup->hooks().open_address = [this](const QString& address) { opened_.push_back(address); };
    return popup;
  }
  template <typename Widget>
  static Widget* part(AnnouncementPopup& popup, const char* name) {
    // The lookup is by object name; EXPECT_NE logs a miss but still returns the null pointer, so
    // callers assert before they use the result.
    auto* widget = popup.findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  int fade_level_ = 0;
};

TEST_F(PopupTest, StandsAboveTheTaskbarAndFadesInOverTwentySixTicks) {
  auto popup = make_popup(QString());
  EXPECT_EQ(popup->size(), QSize(243, 158));
  // The popup is placed at the bottom-right of the work area: x = 1920 - 243 = 1677 and y = 1040 -
  // 158 = 882; without a taskbar, y = 1080 - 158 = 922.
  popup->place_on(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
  EXPECT_EQ(popup->pos(), QPoint(1677, 882));
  popup->place_on(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080));  // no taskbar
  EXPECT_EQ(popup->pos(), QPoint(1677, 922));
  popup->place_on(QRect(0, 0, 200, 100), QRect(0, 0, 200, 60));  // smaller than the popup
  // When the area is smaller than the popup, the position is clamped to the area's origin instead
  // of going negative.
  EXPECT_EQ(popup->pos(), QPoint(0, 0));

  popup->start();
  EXPECT_EQ(popup->opacity_level(), 0);
  EXPECT_TRUE(popup->fade_timer()->isActive());
  EXPECT_EQ(popup->fade_timer()->interval(), 100);
  // Each tick adds 10, so 25 ticks reach 250 with the timer still running.
  for (int tick = 0; tick < 25; ++tick) popup->fade_tick();
  EXPECT_EQ(popup->opacity_level(), 250);
  EXPECT_NEAR(popup->windowOpacity(), 250 / 255.0, 0.01);
  EXPECT_TRUE(popup->fade_timer()->isActive());
  popup->fade_tick();
  // The 26th tick brings the shared level to 260, while the opacity is capped at 255 and the timer
  // stops.
  EXPECT_EQ(popup->fade_level(), 260);
  EXPECT_EQ(popup->opacity_level(), 255);
  EXPECT_FALSE(popup->fade_timer()->isActive());
  EXPECT_EQ(sounds_, std::vector<Sound>{Sound::popup_default});

  // The level is shared: a later popup starts opaque.
  auto second = make_popup(QString(), 0);
  second->start();
  EXPECT_EQ(second->opacity_level(), 255);
  EXPECT_EQ(sounds_.size(), 1u);  // play sound 0 plays nothing
}

// The window mask removes only the corner pixels, such as (0,0), (1,1) and (242,157), and keeps
// every edge midpoint.
TEST_F(PopupTest, TheWindowShapeLeavesOutOnlyTheRoundedCorners) {
  auto popup = make_popup(QString());
  const QRegion shape = popup->mask();
  for (const QPoint corner :
       {QPoint(0, 0), QPoint(1, 1), QPoint(242, 0), QPoint(0, 157), QPoint(242, 157)})
    EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
  for (const QPoint inside : {QPoint(2, 2), QPoint(121, 0), QPoint(0, 79), QPoint(242, 79),
                              QPoint(121, 157), QPoint(121, 79)})
    EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
}

// Pressing a label turns it blue (0,0,255) and releasing restores (39,134,228); the content text
// is plain, so its markup is shown literally.
TEST_F(PopupTest, LinkLabelsChangeColourAndAnEmptyLinkOpensNothing) {
  auto popup = make_popup(QString());
  popup->show();
  auto* content = part<QLabel>(*popup, "公告内容");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->textFormat(), Qt::PlainText);
  EXPECT_EQ(content->text(), QStringLiteral("<b>不是标记</b>"));
  QTest::mousePress(content, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(content->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(content->palette().color(QPalette::WindowText), QColor(39, 134, 228));
  part<QPushButton>(*popup, "查看按钮")->click();
  EXPECT_TRUE(opened_.empty());

  auto linked = make_popup(QStringLiteral("http://127.0.0.1:9/site"));
  linked->show();
  // With a link, pressing the body title opens it and the view button opens it again, which gives
  // two entries.
  QTest::mousePress(part<QLabel>(*linked, "正文标题"), Qt::LeftButton, {}, QPoint(5, 5));
  part<QPushButton>(*linked, "查看按钮")->click();
  EXPECT_EQ(opened_, (std::vector<QString>{QStringLiteral("http://127.0.0.1:9/site"),
                                           QStringLiteral("http://127.0.0.1:9/site")}));
}

// How many of the widget's rendered pixels have exactly `colour`.
int pixels_of(QWidget* widget, const QColor& colour) {
  // Converting to RGB32 gives opaque pixels, so an exact comparison with the colour constants
  // works.
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
  return count;
}

TEST_F(PopupTest, TheLinkColoursShowThroughTheSkin) {
  // The skin colours every text of the application; the link's own colours
  // must still reach the screen.
  const ScopedSkin skin;
  ASSERT_TRUE(skin.applied());
  auto popup = make_popup(QString());
  popup->show();
  const QColor skin_text = QApplication::palette().color(QPalette::WindowText);
  for (const char* name : {"公告内容", "正文标题"}) {
    SCOPED_TRACE(name);
    auto* label = part<QLabel>(*popup, name);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(pixels_of(label, AnnouncementPopup::kReleasedColour), 0);  // as it opens
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_GT(pixels_of(label, AnnouncementPopup::kPressedColour), 0);
    // While the label is pressed, no pixel may be in the skin's text colour, so the skin must not
    // override the label's colours.
    EXPECT_EQ(pixels_of(label, skin_text), 0);
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_GT(pixels_of(label, AnnouncementPopup::kReleasedColour), 0);
    EXPECT_EQ(pixels_of(label, AnnouncementPopup::kPressedColour), 0);
  }
}

TEST_F(PopupTest, TheTitleBarDragsAndTheCloseButtonCloses) {
  auto popup = make_popup(QString());
  popup->move(100, 100);
  popup->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
  const QPoint start = popup->pos();
  QTest::mousePress(popup.get(), Qt::LeftButton, {}, QPoint(60, 10));
  // The move event is built by hand so that it carries the held left button; dragging from (60,10)
  // to (90,30) moves the window by (30,20).
  QMouseEvent move(QEvent::MouseMove, QPointF(90, 30), popup->mapToGlobal(QPointF(90, 30)),
                   Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(popup.get(), &move);
  QTest::mouseRelease(popup.get(), Qt::LeftButton, {}, QPoint(90, 30));
  EXPECT_EQ(popup->pos(), start + QPoint(30, 20));

  part<QPushButton>(*popup, "关闭按钮")->click();
  EXPECT_FALSE(popup->isVisible());
}

TEST_F(PopupTest, OpeningUsesTheDefaultIconAndReplacesNothingElse) {
  PopupParameters parameters;
  // Opening with default parameters registers the popup as the current one and gives it the
  // default icon; closing it clears the current popup.
  AnnouncementPopup* popup = open_announcement_popup(parameters);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(current_announcement_popup(), popup);
  EXPECT_FALSE(part<QPushButton>(*popup, "公告图标")->icon().isNull());
  EXPECT_TRUE(popup->isVisible());
  close_announcement_popup();
  EXPECT_EQ(current_announcement_popup(), nullptr);
}

}  // namespace
}  // namespace trovix::testing
