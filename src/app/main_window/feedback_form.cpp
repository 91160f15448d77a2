/*
 * Drives the feedback group. Event filters clear a box's placeholder on a left press. submit sends
 * the content and contact as GBK through a background job, disabling the button until on_answer
 * re-enables it and reports the outcome in a message box or in the content box.
 */
#include "app/main_window/feedback_form.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/common/gui_text.h"
#include "web/text_ops.h"

namespace trovix {

FeedbackForm::FeedbackForm(const AboutPage& page, FeedbackService service,
                           const DesktopHooks& hooks, QObject* parent)
    : QObject(parent), page_(page), service_(std::move(service)), hooks_(hooks) {
  page_.contact_box->installEventFilter(this);
  // A plain-text box receives its mouse presses in its viewport.
  page_.content_box->viewport()->installEventFilter(this);
  connect(page_.submit_button, &QPushButton::clicked, this, &FeedbackForm::submit);
}

std::string FeedbackForm::content_text(const QString& box_text) {
  QString text = box_text;
  // Each LF becomes CR LF before conversion, e.g. "a\nb" is sent as "a\r\nb"; shown_text reverses
  // this for display.
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return to_gbk(text);
}

QString FeedbackForm::shown_text(const std::string& gbk) {
  return from_gbk(replace_text(gbk, "\r\n", "\n"));
}

bool FeedbackForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The box is cleared only when contact_clears_on_click accepts its current GBK text, so text
    // the user typed survives a click.
    if (watched == page_.contact_box && contact_clears_on_click(to_gbk(page_.contact_box->text())))
      page_.contact_box->clear();
    if (watched == page_.content_box->viewport() &&
        content_clears_on_click(content_text(page_.content_box->toPlainText())))
      page_.content_box->clear();
  }
  // The event is never consumed, so the press still reaches the box and places the cursor.
  return QObject::eventFilter(watched, event);
}

void FeedbackForm::submit() {
  // A press while a job is still running does nothing.
  if (job_.running()) return;
  page_.submit_button->setEnabled(false);
  job_.start(
      [service = service_, content = content_text(page_.content_box->toPlainText()),
       contact = to_gbk(page_.contact_box->text())](const BackgroundJob::Context&) {
        return submit_feedback(service, content, contact);
      },
      [this](FeedbackOutcome outcome) { on_answer(outcome); });
}

void FeedbackForm::on_answer(FeedbackOutcome outcome) {
  page_.submit_button->setEnabled(true);
  switch (outcome) {
    case FeedbackOutcome::kEmptyData:
      hooks_.message(QMessageBox::Critical, from_gbk(feedback_empty_title()),
                     from_gbk(feedback_empty_message()));
      break;
    case FeedbackOutcome::kSucceeded:
      // Both result texts replace whatever the user had typed in the content box.
      page_.content_box->setPlainText(shown_text(feedback_success_text()));
      break;
    case FeedbackOutcome::kFailed:
      page_.content_box->setPlainText(shown_text(feedback_failure_text()));
      break;
  }
}

}  // namespace trovix
