#include "app/common/desktop_hooks.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QUrl>

namespace trovix {

bool set_clipboard_text(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(text, QClipboard::Clipboard);
  // Read back: a clipboard that could not be taken over still holds something else.
  return clipboard->text(QClipboard::Clipboard) == text;
}

DesktopHooks real_desktop_hooks(QWidget* owner) {
  DesktopHooks hooks;
  hooks.message = [owner](QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.exec();
  };
  hooks.question = [owner](const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    owner);
    return box.exec() == QMessageBox::Ok;
  };
  hooks.set_clipboard = set_clipboard_text;
  hooks.open_address = [](const QString& address) {
    // Handed to the shell as it is, even when empty; the outcome is not checked.
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
  };
  hooks.choose_save_file = [owner](const QString& folder,
                                   const QString& filter) -> std::optional<QString> {
    QFileDialog dialog(owner, QString(), folder, filter);
    dialog.setObjectName(QStringLiteral("通用对话框1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The extension is appended to the chosen name afterwards, so the
    // dialog's own question would be about another file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
  };
  return hooks;
}

}  // namespace trovix
