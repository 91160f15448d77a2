// The one way a window puts a control on its form: made inside `parent`, given
// the form's name (none when `name` is empty) and placed at `rect`, which is
// relative to the parent. Any further arguments go to the control's own
// constructor before the parent, so a caption reads `place<QLabel>(parent,
// u"透明标签1", {6, 3, 208, 58}, text)`.
#pragma once

#include <QPushButton>
#include <QRect>
#include <QString>
#include <QStringView>
#include <QWidget>
#include <utility>

namespace trovix {

template <typename W, typename... Args>
W* place(QWidget* parent, QStringView name, const QRect& rect, Args&&... args) {
  auto* control = new W(std::forward<Args>(args)..., parent);
  if (!name.isEmpty()) control->setObjectName(name.toString());
  control->setGeometry(rect);
  return control;
}

// A caption button of a dialog's form: the Enter key never presses it.
inline QPushButton* place_button(QWidget* parent, QStringView name, const QRect& rect,
                                 const QString& caption) {
  auto* button = place<QPushButton>(parent, name, rect, caption);
  button->setAutoDefault(false);
  return button;
}

}  // namespace trovix
