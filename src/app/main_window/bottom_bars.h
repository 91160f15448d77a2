// The two strips at the bottom of the main window: the notice bar with its
// label, and the status bar with four panels. A press anywhere on the status
// bar is reported (it opens the donation window).
#pragma once

#include <QFrame>
#include <QPixmap>
#include <array>

#include "app/common/click_label.h"

class QLabel;

namespace trovix {

class StatusBar : public QFrame {
  Q_OBJECT
 public:
  explicit StatusBar(QWidget* parent = nullptr);
  QLabel* panel(int index) const;  // 0 … 3, nullptr otherwise

 signals:
  void pressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::array<QLabel*, 4> panels_{};
};

// The notice label, which moves a pixel every few milliseconds. It looks as a
// label on the bar does, but it is opaque (the bar's colour behind its text),
// so a move shifts the pixels already on screen and only the uncovered column
// is drawn; and its text is drawn once into a picture per text, size and look
// rather than laid out again at every move.
class NoticeLabel : public ClickLabel {
  Q_OBJECT
 public:
  explicit NoticeLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void draw_text(QPainter& painter) const;
  // The picture and what it was drawn with (a font or style change drops it).
  QPixmap picture_;
  QString picture_text_;
  QColor picture_backdrop_;
  QColor picture_ink_;
};

struct NoticeBar {
  QFrame* bar = nullptr;         // 背景条
  NoticeLabel* label = nullptr;  // 滚动条
};

NoticeBar build_notice_bar(QWidget* window);

}  // namespace trovix
