/*
 * Each picture is drawn with QPainter onto a fresh pixmap that is filled first, with transparency,
 * white or a fixed colour, so no uninitialised pixels show. The QR picture takes its modules from
 * qr_code and falls back to a grey notice square stating the reason. The popup's pieces have fixed
 * sizes except the background, whose corners keep kPopupCutOut for the window shape to remove.
 */
#include "app/common/pictures.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <optional>

#include "server/qr_code.h"

namespace trovix {

QPixmap link_badge(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2d, 0x7d, 0xd2));
  painter.drawRoundedRect(QRectF(0, 0, width, height), 3, 3);
  painter.setBrush(Qt::white);
  // Three dots: "more on the web site".
  const double r = height / 6.0;
  for (int i = 1; i <= 3; ++i) painter.drawEllipse(QPointF(width * i / 4.0, height / 2.0), r, r);
  return pixmap;
}

namespace {

// The square of a code picture that has no code to show, with the reason.
QPixmap code_notice_picture(int size, const QString& reason) {
  QPixmap pixmap(size, size);
  pixmap.fill(QColor(0xf4, 0xf4, 0xf4));
  QPainter painter(&pixmap);
  painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DashLine));
  // The half-pixel inset puts the one-pixel dashed pen on pixel centres, so the border stays
  // inside the square.
  painter.drawRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
  painter.setPen(QColor(0x66, 0x66, 0x66));
  QFont font = painter.font();
  // The text scales with the square but never goes below 10 pixels: 120 gives 10 and 240 gives 20.
  font.setPixelSize(std::max(10, size / 12));
  painter.setFont(font);
  painter.drawText(QRect(8, 8, size - 16, size - 16), Qt::AlignCenter | Qt::TextWordWrap, reason);
  return pixmap;
}

}  // namespace

QPixmap code_picture(int size, const std::string& address) {
  if (address.empty()) return code_notice_picture(size, QStringLiteral("未设置二维码地址"));
  const std::optional<QrCode> code = qr_code(address);
  // qr_code gives nothing when the address does not fit any code.
  if (!code) return code_notice_picture(size, QStringLiteral("二维码地址过长"));

  QPixmap pixmap(size, size);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  // Whole pixels a module wherever they fit: sharp, even edges are what a
  // camera finds the modules by. What is left over widens the quiet zone.
  const int span = code->width + 2 * kQrQuietZone;
  // For example, a span of 33 modules in 150 pixels gives cells of 4 pixels. A square smaller than
  // the span gets fractional cells, so the whole code still fits.
  const double cell = size >= span ? std::floor(static_cast<double>(size) / span)
                                   : static_cast<double>(size) / span;
  // The code itself is centred, so the pixels left over go to both margins; 150 pixels with 25
  // modules of 4 gives origin 25.
  const double origin = std::floor((size - cell * code->width) / 2);
  // Only dark modules are painted; the white fill supplies the light ones and the quiet zone.
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->dark(x, y))
        painter.drawRect(QRectF(origin + x * cell, origin + y * cell, cell, cell));
  return pixmap;
}

QPixmap banner_picture(int width, int height, const QString& caption, std::uint32_t rgb) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgb(rgb));
  // The half-pixel inset keeps the antialiased edge of the rounded frame inside the pixmap.
  painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1.0, height - 1.0), 5, 5);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(std::max(10, height / 3));
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, caption);
  return pixmap;
}

QPixmap popup_background(int width, int height) {
  constexpr int kTitleHeight = 28;
  QPixmap pixmap(width, height);
  // The pixmap is filled with the cut-out colour before clipping, so every pixel outside the
  // rounded frame keeps that colour.
  pixmap.fill(kPopupCutOut);
  QPainter painter(&pixmap);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, width, height), 7, 7);
  painter.setClipPath(shape);
  QLinearGradient title(0, 0, 0, kTitleHeight);
  title.setColorAt(0, QColor(0x4a, 0x90, 0xe2));
  title.setColorAt(1, QColor(0x2a, 0x6c, 0xc0));
  painter.fillRect(QRect(0, 0, width, kTitleHeight), title);
  painter.fillRect(QRect(0, kTitleHeight, width, height - kTitleHeight), QColor(0xf4, 0xf8, 0xfd));
  painter.setPen(QColor(0x2a, 0x6c, 0xc0));
  painter.drawLine(0, kTitleHeight, width, kTitleHeight);
  return pixmap;
}

QPixmap popup_close_picture() {
  QPixmap pixmap(37, 28);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2));
  // The two strokes cross at (18.5, 13.5), near the middle of the 37 × 28 picture.
  painter.drawLine(QPointF(14, 9), QPointF(23, 18));
  painter.drawLine(QPointF(23, 9), QPointF(14, 18));
  return pixmap;
}

QPixmap popup_view_picture() {
  QPixmap pixmap(52, 22);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x27, 0x86, 0xe4));
  painter.drawRoundedRect(QRectF(0, 0, 52, 22), 4, 4);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, 52, 22), Qt::AlignCenter, QStringLiteral("查看"));
  return pixmap;
}

QIcon popup_default_icon() {
  QIcon icon;
  for (int size : {128, 64, 48, 32, 16}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xc1, 0x07));
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    painter.setBrush(Qt::white);
    // The bar is a seventh of the size wide and runs from 20% to 60% of the height, with the dot
    // at 68%; at 64 pixels the width is about 9.1.
    const double w = size / 7.0;
    painter.drawRoundedRect(QRectF(size / 2.0 - w / 2, size * 0.2, w, size * 0.4), w / 3, w / 3);
    painter.drawEllipse(QRectF(size / 2.0 - w / 2, size * 0.68, w, w));
    // Painting is ended before the pixmap is handed to the icon, because the painter object would
    // otherwise last until the end of the loop body.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace trovix
