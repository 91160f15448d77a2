#include "app/common/pictures.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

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

QPixmap code_picture(int size, std::uint32_t seed) {
  constexpr int kModules = 25;
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  const double cell = static_cast<double>(size - 8) / kModules;
  const auto module_rect = [&](int x, int y, int w, int h) {
    return QRectF(4 + x * cell, 4 + y * cell, w * cell, h * cell);
  };
  // A plain linear-congruential sequence: the same seed always draws the same picture.
  std::uint32_t state = seed * 2654435761u + 1u;
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (int y = 0; y < kModules; ++y) {
    for (int x = 0; x < kModules; ++x) {
      state = state * 1664525u + 1013904223u;
      const bool in_corner =
          (x < 8 && y < 8) || (x >= kModules - 8 && y < 8) || (x < 8 && y >= kModules - 8);
      if (!in_corner && (state >> 24) % 2 == 0) painter.drawRect(module_rect(x, y, 1, 1));
    }
  }
  for (const auto& [cx, cy] :
       {std::pair{0, 0}, std::pair{kModules - 7, 0}, std::pair{0, kModules - 7}}) {
    painter.setBrush(Qt::black);
    painter.drawRect(module_rect(cx, cy, 7, 7));
    painter.setBrush(Qt::white);
    painter.drawRect(module_rect(cx + 1, cy + 1, 5, 5));
    painter.setBrush(Qt::black);
    painter.drawRect(module_rect(cx + 2, cy + 2, 3, 3));
  }
  return pixmap;
}

QPixmap banner_picture(int width, int height, const QString& caption, std::uint32_t rgb) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgb(rgb));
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
    const double w = size / 7.0;
    painter.drawRoundedRect(QRectF(size / 2.0 - w / 2, size * 0.2, w, size * 0.4), w / 3, w / 3);
    painter.drawEllipse(QRectF(size / 2.0 - w / 2, size * 0.68, w, w));
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace trovix
