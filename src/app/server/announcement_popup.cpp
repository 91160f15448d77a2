/*
 * Builds the frameless announcement window from its parameters: a background picture whose colour
 * mask gives the window its shape, an invisible title-bar strip, icon, title, close button, two
 * link labels and a view button, all at fixed pixel rects. open_announcement_popup closes any
 * popup still open, places the new one on the primary screen, records it in a guarded static
 * pointer and calls start. start shows the window at the opacity of the current fade level and
 * runs the fade timer, whose ticks raise that level until fade_finished says to stop. The level
 * lives outside the popup, so a later popup continues from where earlier ones stopped instead of
 * fading from zero.
 */
#include "app/server/announcement_popup.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/common/form.h"
#include "app/common/pictures.h"
#include "server/popup_geometry.h"

namespace trovix {

namespace {

// A flat, borderless, transparent button that shows only its icon, scaled to the rect's size, so
// the picture fills its spot on the background.
QPushButton* picture_button(QWidget* parent, QStringView name, const QIcon& icon, QRect rect) {
  auto* button = place<QPushButton>(parent, name, rect);
  button->setFlat(true);
  button->setIcon(icon);
  button->setIconSize(rect.size());
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

void set_text_colour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  // The skin's style sheet gives every text the palette's colour and wins over
  // a widget's own palette; a sheet of the label's own wins over the skin's.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

// A label of the link: the pressed colour and the link on a press, the
// release colour when the button comes up over it.
class LinkLabel : public QLabel {
 public:
  // The callback runs on the left press, not the release, so the link opens even when the button
  // comes up outside the label.
  LinkLabel(std::function<void()> on_press, QWidget* parent)
      : QLabel(parent), on_press_(std::move(on_press)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Other buttons get QLabel's default handling; only the left button colours the label and
    // opens the link.
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    event->accept();
    set_text_colour(this, AnnouncementPopup::kPressedColour);
    on_press_();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
    event->accept();
    // Only a release inside the label restores the normal colour; releasing outside leaves the
    // pressed colour on.
    if (rect().contains(event->position().toPoint()))
      set_text_colour(this, AnnouncementPopup::kReleasedColour);
  }

 private:
  std::function<void()> on_press_;
};

// A function-local static, made on first use and shared by every popup built without a level of
// its own.
int& process_fade_level() {
  static int level = 0;
  return level;
}

// The QPointer clears itself when the popup deletes itself on close, so it never refers to a
// deleted window.
QPointer<AnnouncementPopup>& current_popup() {
  static QPointer<AnnouncementPopup> popup;
  return popup;
}

QLabel* plain_label(QWidget* parent, QStringView name, const QString& text, QRect rect) {
  auto* label = place<QLabel>(parent, name, rect, text);
  label->setTextFormat(Qt::PlainText);  // server texts are never markup
  return label;
}

}  // namespace

// A null parent with Qt::Window makes a top-level window; without the system frame, the drawn
// title bar and the drag handlers below take its place.
AnnouncementPopup::AnnouncementPopup(const PopupParameters& parameters, int* fade_level)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      parameters_(parameters),
      fade_level_(fade_level != nullptr ? fade_level : &process_fade_level()),
      hooks_(real_desktop_hooks(this)) {
  setObjectName(QStringLiteral("公告窗口"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);
  // A null icon is replaced before the icon button is built from it.
  if (parameters_.icon.isNull()) parameters_.icon = popup_default_icon();

  const QPixmap background = popup_background(kWidth, kHeight);
  auto* back = place<QLabel>(this, {}, {0, 0, kWidth, kHeight});
  back->setPixmap(background);
  // Transparent for the mouse, so presses on the background reach the popup's own handlers.
  back->setAttribute(Qt::WA_TransparentForMouseEvents);

  // The strip is 206 px wide and ends where the close button starts at x = 206; mousePressEvent
  // tests presses against its geometry.
  title_bar_ = plain_label(this, u"标题栏", QString(), QRect(0, 0, 206, 26));
  title_bar_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the window drags
  auto* icon = picture_button(this, u"公告图标", parameters_.icon, QRect(8, 6, 16, 16));
  // The arrow cursor marks the icon as a picture: nothing is connected to its click.
  icon->setCursor(Qt::ArrowCursor);
  QLabel* title = plain_label(this, u"公告标题", parameters_.title, QRect(28, 6, 170, 16));
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  set_text_colour(title, Qt::white);
  QPushButton* close =
      picture_button(this, u"关闭按钮", QIcon(popup_close_picture()), QRect(206, 0, 37, 28));
  connect(close, &QPushButton::clicked, this, &QWidget::close);

  // Both this label and the content below open the link on a press; with an empty link open_link
  // returns without doing anything.
  auto* body_title = place<LinkLabel>(this, u"正文标题", {0, 30, 242, 16}, [this] { open_link(); });
  body_title->setTextFormat(Qt::PlainText);
  body_title->setAlignment(Qt::AlignCenter);
  body_title->setText(parameters_.body_title);
  QFont bold = body_title->font();
  bold.setBold(true);
  body_title->setFont(bold);
  set_text_colour(body_title, kReleasedColour);

  auto* content = place<LinkLabel>(this, u"公告内容", {8, 50, 228, 74}, [this] { open_link(); });
  content->setTextFormat(Qt::PlainText);
  content->setWordWrap(true);
  content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  content->setText(parameters_.text);
  set_text_colour(content, kReleasedColour);

  QPushButton* view =
      picture_button(this, u"查看按钮", QIcon(popup_view_picture()), QRect(184, 132, 52, 22));
  connect(view, &QPushButton::clicked, this, &AnnouncementPopup::open_link);

  // The shape leaves out every pure red pixel of the background.
  setMask(background.createMaskFromColor(kPopupCutOut, Qt::MaskInColor));

  // Parented to the popup, so it is deleted with it; it first runs in start.
  fade_timer_ = new QTimer(this);
  fade_timer_->setObjectName(QStringLiteral("透明时钟"));
  connect(fade_timer_, &QTimer::timeout, this, &AnnouncementPopup::fade_tick);
}

void AnnouncementPopup::place_on(const QRect& screen, const QRect& available) {
  // Example: a 1080 px screen with 1040 px available gives a 40 px taskbar to popup_place; its
  // offsets are added to the screen's top-left so the popup lands on that screen.
  const PopupPlace place = popup_place(screen.width(), screen.height(), kWidth, kHeight,
                                       screen.height() - available.height());
  move(screen.left() + place.left, screen.top() + place.top);
}

int AnnouncementPopup::opacity_level() const { return opacity_of_level(*fade_level_); }

void AnnouncementPopup::start() {
  // Qt takes opacity as 0.0 to 1.0: level 128 gives about 0.50.
  setWindowOpacity(opacity_level() / 255.0);
  show();
  // Only the value 1 plays a sound; any other value stays silent.
  if (parameters_.play_sound == 1) play_sound(parameters_.sound.value_or(Sound::popup_default));
  fade_timer_->start(kFadeIntervalMs);
  // The original pressed Shift and Ctrl here, a habit of its platform that
  // changes nothing a user sees; it is left out.
}

void AnnouncementPopup::fade_tick() {
  *fade_level_ += kFadeStep;
  setWindowOpacity(opacity_level() / 255.0);
  // The level keeps its last value after the stop, and the next popup using the same counter
  // starts from it.
  if (fade_finished(*fade_level_)) fade_timer_->stop();
}

void AnnouncementPopup::open_link() {
  if (parameters_.link.isEmpty()) return;
  hooks_.open_address(parameters_.link);
}

void AnnouncementPopup::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton && title_bar_->geometry().contains(at)) {
    event->accept();
    // The press point in window coordinates; moving to the global cursor minus it keeps that point
    // under the cursor.
    drag_offset_ = at;
    return;
  }
  QWidget::mousePressEvent(event);
}

void AnnouncementPopup::mouseMoveEvent(QMouseEvent* event) {
  // Needs both a press recorded in the title bar and the left button still held; any other move
  // goes to QWidget.
  if (drag_offset_ && (event->buttons() & Qt::LeftButton)) {
    event->accept();
    move(event->globalPosition().toPoint() - *drag_offset_);
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void AnnouncementPopup::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) drag_offset_.reset();
  QWidget::mouseReleaseEvent(event);
}

AnnouncementPopup* open_announcement_popup(const PopupParameters& parameters) {
  // At most one popup opened here exists at a time.
  close_announcement_popup();
  auto* popup = new AnnouncementPopup(parameters);
  // With no primary screen the popup is shown wherever Qt places it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    popup->place_on(screen->geometry(), screen->availableGeometry());
  }
  current_popup() = popup;
  popup->start();
  return popup;
}

AnnouncementPopup* current_announcement_popup() { return current_popup().data(); }

// Does nothing when no popup is open, since the pointer is then null.
void close_announcement_popup() { delete current_popup().data(); }

}  // namespace trovix
