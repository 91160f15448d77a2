/*
 * Builds the main window's bottom strips: a status bar of four sunken labels laid side by side
 * from a fixed table, and the notice bar with its label. NoticeLabel paints opaquely and caches
 * its rendered text in a pixmap keyed on size, pixel ratio, text and both colours, so each repaint
 * only copies the exposed part. changeEvent drops that cache on font, style or enabled changes.
 * StatusBar turns a left press anywhere on it into one `pressed` signal.
 */
#include "app/main_window/bottom_bars.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include "app/common/form.h"

namespace trovix {

namespace {

struct Panel {
  int width;
  const char* text;
  const char* tooltip;
};

// Each panel starts where the previous one ends, so together they span 170 + 280 + 500 + 100 =
// 1050 pixels.
constexpr std::array<Panel, 4> kPanels{{
    {170, "运行状态", "软件运行时间"},
    {280, "使用统计", "软件使用统计系统"},
    {500, "微信关注公众号  Pexlor  每天免费领取微信红包、话费、流量等", "快来关注我吧~"},
    {100, "  点我捐赠作者", ""},
}};

// Wider than this, the text is drawn directly at every paint instead of kept
// as a picture (a notice of several thousand characters).
constexpr int kLongestPicture = 16384;

}  // namespace

NoticeLabel::NoticeLabel(QWidget* parent) : ClickLabel(parent) {
  // Tells Qt that paintEvent covers every exposed pixel, so Qt does not erase behind the label.
  // Both paths in paintEvent must therefore fill: directly, or through the filled picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void NoticeLabel::draw_text(QPainter& painter) const {
  painter.setFont(font());
  style()->drawItemText(&painter, contentsRect(),
                        QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), text(), foregroundRole());
}

void NoticeLabel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The label covers its part of the bar with the bar's own colour.
  const QWidget* bar = parentWidget();
  // The colour comes from the parent bar's palette, which build_notice_bar sets, so the opaque
  // label blends into the bar. With no parent it uses its own palette.
  const QColor backdrop = bar != nullptr ? bar->palette().color(bar->backgroundRole())
                                         : palette().color(backgroundRole());
  const qreal ratio = devicePixelRatioF();
  if (width() > kLongestPicture) {
    // Only the exposed rectangle is filled; the painter of a paint event clips the text drawing to
    // the region being repainted.
    painter.fillRect(event->rect(), backdrop);
    draw_text(painter);
    return;
  }
  // The picture is kept in device pixels: a 120×23 label at ratio 2 gets a 240×46 pixmap, tagged
  // with the ratio so it maps back onto 120×23 logical pixels.
  const QSize size = this->size() * ratio;
  const QColor ink = palette().color(foregroundRole());
  // A change in any of the five keys redraws the picture. A picture dropped by changeEvent is
  // null, so its size no longer matches a non-empty label and it is redrawn.
  if (picture_.size() != size || picture_.devicePixelRatio() != ratio || picture_text_ != text() ||
      picture_backdrop_ != backdrop || picture_ink_ != ink) {
    picture_ = QPixmap(size);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(backdrop);
    QPainter on_picture(&picture_);
    draw_text(on_picture);
    picture_text_ = text();
    picture_backdrop_ = backdrop;
    picture_ink_ = ink;
  }
  const QRect area = event->rect();
  // The source rectangle is scaled to device pixels: an exposed column at x 10, 1 pixel wide, at
  // ratio 2 copies 2 picture pixels starting at x 20.
  painter.drawPixmap(area, picture_,
                     QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void NoticeLabel::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
      // Font and style are not among the keys paintEvent compares, so the cached picture has to be
      // dropped here explicitly.
      picture_ = QPixmap();  // drawn again at the next paint
      break;
    default:
      break;
  }
  ClickLabel::changeEvent(event);
}

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
  int left = 0;
  for (std::size_t i = 0; i < kPanels.size(); ++i) {
    auto* label =
        place<QLabel>(this, QStringLiteral("状态条1_%1").arg(i), {left, 0, kPanels[i].width, 20},
                      QString::fromUtf8(kPanels[i].text));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setToolTip(QString::fromUtf8(kPanels[i].tooltip));
    // A label ignores presses, so they reach the bar, which reacts as one piece.
    left += kPanels[i].width;
    panels_[i] = label;
  }
}

QLabel* StatusBar::panel(int index) const {
  // An out-of-range index yields null instead of indexing past the four panels.
  if (index < 0 || index >= static_cast<int>(panels_.size())) return nullptr;
  return panels_[static_cast<std::size_t>(index)];
}

void StatusBar::mousePressEvent(QMouseEvent* event) {
  // Only a left press is accepted and reported; any other button goes on to QFrame's handling.
  if (event->button() == Qt::LeftButton) {
    event->accept();
    emit pressed();
    return;
  }
  QFrame::mousePressEvent(event);
}

NoticeBar build_notice_bar(QWidget* window) {
  NoticeBar notice;
  // The bar spans the window's width just below the pages' 480-pixel height. Auto-fill paints the
  // palette colour that NoticeLabel reads as its backdrop.
  notice.bar = place<QFrame>(window, u"背景条", {0, 480, 1056, 24});
  notice.bar->setAutoFillBackground(true);
  QPalette palette = notice.bar->palette();
  palette.setColor(QPalette::Window, QColor(0xdd, 0xe8, 0xf5));
  notice.bar->setPalette(palette);
  notice.label = place<NoticeLabel>(notice.bar, u"滚动条", {0, -1, 120, 23});
  notice.label->setText(QStringLiteral("滚动公告栏"));
  return notice;
}

}  // namespace trovix
