// The update window's longest texts fit their places with the interface font
// (the package's WenQuanYi Micro Hei) and the skin: the countdown caption on
// the update button and the size of a 1 000 000-byte download.
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/app_fixture.h"
#include "app/common/gui_text.h"
#include "app/common/interface_font.h"
#include "app/server/update_window.h"
#include "server/download_texts.h"
#include "server/update_decision.h"

namespace trovix::testing {
namespace {

// The width a button gives its caption: its place less the style's border and padding.
int caption_width(QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

class UpdateWindowTextFit : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (!interface_font_installed())
      GTEST_SKIP() << interface_font_family().toStdString()
                   << " is not installed (Debian's fonts-wqy-microhei)";
    font_before_ = QApplication::font();
    apply_interface_font(*qApp);
  }
  void TearDown() override {
    QApplication::setFont(font_before_);
    WindowTest::TearDown();
  }

  QFont font_before_;
};

TEST_F(UpdateWindowTextFit, CountdownAndDownloadSizeFitTheirPlaces) {
  const ScopedSkin skin;
  ASSERT_TRUE(skin.applied());
  UpdateWindow update(std::make_shared<ServerValues>(), window_->addresses(),
                      {window_.get(), window_->about_page().update_history, &window_->hooks()});
  QPushButton* button = update.update_button();
  ASSERT_EQ(button->width(), 93);
  for (int seconds = 1; seconds <= 7; ++seconds) {
    button->setText(from_gbk(countdown_caption(seconds)));
    SCOPED_TRACE(button->text().toStdString());
    EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()),
              caption_width(button));
  }

  QLabel* size = update.size_label();
  ASSERT_EQ(size->width(), 112);
  size->setText(from_gbk(size_label_text(1000000)));
  ASSERT_EQ(size->text(), QStringLiteral("文件尺寸：976.5625KB"));
  EXPECT_LE(QFontMetrics(size->font()).horizontalAdvance(size->text()),
            size->contentsRect().width() - 2 * size->margin());
}

}  // namespace
}  // namespace trovix::testing
