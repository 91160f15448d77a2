/*
 * Builds the About page's controls at fixed positions inside `page`, grouped into boxes for the
 * introduction, feedback, update history and promotion, with two buttons to their right. Each
 * control is made by `place` with an object name and a rectangle. The controls other code works
 * with (the join picture, the feedback boxes and button, the history box, share and donate) are
 * returned in an AboutPage; the rest are only shown. The promotion text is adapted to the label's
 * line breaking and given a smaller font before it is shown.
 */
#include "app/main_window/about_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/common/click_label.h"
#include "app/common/form.h"
#include "app/common/gui_text.h"
#include "app/common/pictures.h"
#include "server/feedback.h"

namespace trovix {

namespace {

// A picture label as large as its picture.
template <typename Label>
Label* place_picture(QWidget* parent, QStringView name, const QPixmap& pixmap, int x, int y) {
  // The rectangle starts at (x, y) and takes the pixmap's own size, so the label neither crops nor
  // stretches the picture.
  auto* label = place<Label>(parent, name, {QPoint(x, y), pixmap.size()});
  label->setPixmap(pixmap);
  return label;
}

const QString kIntroduction = QStringLiteral(
    "\nSellavo，这是一款专业搜索全网络文件资源，采用多线程高速精准检索引擎，更加设6个搜索引擎，"
    "资源更多，搜索更深，无障碍检索音乐视频、软件、文档资料等任何资源。全球资源任你搜索。"
    "只有你想不到的，没有你搜不到的！\n\n软件永久免费，不以任何理由收取任何费用！\n\n"
    "绿色无毒，安全健康，请放心使用！");

const QString kPromotion = QStringLiteral(
    "  我们致力于收集各种免费领取微信红包、话费、现金、实\r\n\r\n"
    "物、流量、优惠卷等优惠福利活动，每天领取免费流量、话\r\n\r\n"
    "费、现金等，还有更多福利等你发现。快乐分享，天天省\r\n\r\n"
    "钱，让我们一起乐不停~~~");

}  // namespace

AboutPage build_about_page(QWidget* page, const std::string& account_code) {
  AboutPage about;

  auto* intro = place<QGroupBox>(page, u"分组框3", {0, 24, 480, 176}, QStringLiteral("软件介绍"));
  auto* intro_text = place<QLabel>(intro, u"透明标签13", {7, 8, 465, 152}, kIntroduction);
  intro_text->setWordWrap(true);
  intro_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A ClickLabel with a pointing-hand cursor; what a press does is connected by whoever holds the
  // returned AboutPage.
  about.group_join_picture = place_picture<ClickLabel>(
      intro, u"图片框2", banner_picture(88, 32, QStringLiteral("加入群聊"), 0x12b7f5), 284, 129);
  about.group_join_picture->setCursor(Qt::PointingHandCursor);
  place_picture<QLabel>(intro, u"图片框10",
                        banner_picture(88, 30, QStringLiteral("Trovix"), 0x3c8d3c), 375, 130);

  about.feedback_group =
      place<QGroupBox>(page, u"分组框7", {0, 196, 480, 144}, QStringLiteral("建议提交"));
  QWidget* feedback = about.feedback_group;
  place<QLabel>(feedback, u"透明标签23", {6, 17, 58, 32}, QStringLiteral("联系方式"));
  // The box starts out holding the placeholder, which FeedbackForm clears on a click. Putting the
  // cursor at 0 keeps the start of a long placeholder in view.
  about.contact_box =
      place<QLineEdit>(feedback, u"编辑框11", {69, 16, 339, 32}, from_gbk(contact_placeholder()));
  about.contact_box->setCursorPosition(0);
  place<QLabel>(feedback, u"透明标签24", {6, 56, 58, 24}, QStringLiteral("提交内容"));
  about.content_box = place<QPlainTextEdit>(feedback, u"编辑框4", {67, 54, 341, 86},
                                            from_gbk(content_placeholder()));
  about.submit_button =
      place<QPushButton>(feedback, u"按钮6", {411, 104, 64, 36}, QStringLiteral("提交"));

  auto* history =
      place<QGroupBox>(page, u"分组框4", {0, 338, 480, 142}, QStringLiteral("1.1.1更新内容："));
  // Left empty here and read-only, so the user cannot edit the history once it is filled.
  about.update_history = place<QPlainTextEdit>(history, u"编辑框9", {0, 19, 470, 115});
  about.update_history->setReadOnly(true);

  auto* promotion =
      place<QGroupBox>(page, u"分组框5", {480, 23, 376, 457}, QStringLiteral("加入我们"));
  auto* slogan = place<QLabel>(promotion, {}, {102, 12, 208, 33},
                               QStringLiteral("一个能帮你赚钱的微信公众号"));
  slogan->setAlignment(Qt::AlignCenter);
  auto* arrows = place<QLabel>(promotion, {}, {178, 46, 40, 21}, QStringLiteral("▼▼▼"));
  arrows->setAlignment(Qt::AlignCenter);
  place_picture<QLabel>(promotion, u"公众号二维码", code_picture(200, account_code), 95, 72);
  // The text carries its own CR LF pairs; the label breaks lines at LF.
  QString promotion_text = kPromotion;
  // Each CR LF becomes a lone LF, e.g. "实\r\n\r\n物" becomes "实\n\n物". Four text lines separated by
  // blank lines make the seven lines counted below.
  promotion_text.remove(QLatin1Char('\r'));
  auto* promotion_label = place<QLabel>(promotion, {}, {30, 291, 322, 90}, promotion_text);
  promotion_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Seven lines in 90 pixels, as the form has them: a slightly smaller font.
  QFont small = promotion_label->font();
  // 90 pixels shared by seven lines leaves under 13 pixels per line, which an 11-pixel font fits.
  small.setPixelSize(11);
  promotion_label->setFont(small);
  place_picture<QLabel>(promotion, {},
                        banner_picture(197, 52, QStringLiteral("每天领福利"), 0xe0513a), 96, 390);

  // These two buttons sit outside every group box, at x 904, beyond the promotion box's right edge
  // at 480 + 376 = 856.
  about.share_button =
      place<QPushButton>(page, u"按钮5", {904, 373, 104, 40}, QStringLiteral("分享好友"));
  about.donate_button =
      place<QPushButton>(page, u"按钮24", {904, 428, 104, 40}, QStringLiteral("捐赠作者"));
  return about;
}

}  // namespace trovix
