/*
 * A left-button press is accepted and reported as pressed(); any other button goes to QLabel's own
 * handling.
 */
#include "app/common/click_label.h"

#include <QMouseEvent>

namespace trovix {

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    event->accept();
    emit pressed();
    return;
  }
  QLabel::mousePressEvent(event);
}

}  // namespace trovix
