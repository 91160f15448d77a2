/*
 * Runs the self-update as a state machine. start checks the new program name and the checksum,
 * then a background job checks that the program's folder is writable and removes a leftover file;
 * on_checked then queues a download of the update address into a temporary file with the expected
 * SHA-256. Download events come on the download's thread and are posted back to this object, where
 * on_event drives the progress timer, labels and history. On completion replace_program writes and
 * starts an update script on a worker and ends the program only if both steps succeed. start acts
 * only in kReady, so after kStopped no new attempt begins.
 */
#include "app/server/self_updater.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/common/gui_text.h"
#include "app/server/update_window.h"
#include "server/download_texts.h"
#include "server/update_script.h"
#include "web/codec.h"
#include "web/web_request.h"

namespace trovix {

namespace {

const QString kDefaultTitle = QStringLiteral("信息：");

std::string in_folder(const std::string& folder, std::string_view name) {
  return (std::filesystem::path(folder) / std::string(name)).string();
}

}  // namespace

SelfUpdater::SelfUpdater(Controls controls, std::string update_address,
                         std::string new_program_file, std::string program_path, DesktopHooks hooks,
                         QObject* parent)
    : QObject(parent),
      controls_(controls),
      update_address_(std::move(update_address)),
      new_program_file_(std::move(new_program_file)),
      hooks_(std::move(hooks)),
      ender_([] {
        std::fflush(nullptr);
        std::_Exit(0);
      }) {
  // Example: "/opt/app/trovix" gives the run directory "/opt/app" and the file name "trovix".
  const std::filesystem::path program(program_path);
  run_directory_ = program.parent_path().string();
  program_file_name_ = program.filename().string();
  // While downloading, the labels refresh every 100 ms; the timer starts with the kStarted event.
  progress_timer_.setInterval(100);
  connect(&progress_timer_, &QTimer::timeout, this, &SelfUpdater::refresh);
}

SelfUpdater::~SelfUpdater() {
  // Joined before the controls go: no event of the transfer reaches them later.
  download_.stop();
  job_.stop();
}

void SelfUpdater::start() {
  // Presses while checking, downloading or replacing, or after a stop, are ignored.
  if (state_ != State::kReady) return;
  if (!is_plain_program_name(new_program_file_)) {
    hooks_.message(QMessageBox::Critical, kDefaultTitle, from_gbk(bad_program_name_message()));
    return;
  }
  if (checksum_unreadable_) {
    // No file could pass the check: say why rather than download in vain.
    hooks_.message(QMessageBox::Critical, kDefaultTitle, from_gbk(unreadable_checksum_message()));
    return;
  }
  // The button stays disabled for the whole update; only a failed folder check enables it again.
  if (button_ != nullptr) button_->setEnabled(false);
  state_ = State::kChecking;
  job_.start(
      [folder = run_directory_](const BackgroundJob::Context&) {
        // The result of this worker is the bool handed to on_checked; the unlink's result is
        // ignored, so a missing leftover file is no failure.
        if (!folder_is_writable(folder)) return false;
        ::unlink(in_folder(folder, kLeftoverFileName).c_str());
        return true;
      },
      [this](bool writable) { on_checked(writable); });
}

void SelfUpdater::on_checked(bool folder_writable) {
  if (!folder_writable) {
    state_ = State::kReady;
    if (button_ != nullptr) button_->setEnabled(true);
    hooks_.message(QMessageBox::Critical, kDefaultTitle, from_gbk(folder_not_writable_message()));
    return;
  }
  append_history(download_started_separator());
  DownloadRequest request = update_download_request(
      update_address_, in_folder(run_directory_, kTemporaryFileName),
      [this](int event, std::int64_t, std::int64_t value, std::int64_t, std::int64_t) {
        // On the download's thread: the routine's work is done on ours.
        QMetaObject::invokeMethod(
            this, [this, event, value] { on_event(event, value); }, Qt::QueuedConnection);
      });
  request.ca_file = web_ca_file();
  request.sha256 = sha256_;
  // An optional hook that may change any field of the request after the defaults above are set.
  if (tuning_) tuning_(request);
  // An unusable address starts nothing and sends no event.
  state_ = download_.add_request(std::move(request)) ? State::kDownloading : State::kStopped;
  append_history(download_waiting_line());
  append_history(download_manual_hint_line());
}

void SelfUpdater::on_event(int event, std::int64_t value) {
  // Events after a stop, or after completion has moved the state to kReplacing, are dropped.
  if (state_ != State::kDownloading) return;
  switch (static_cast<DownloadEvent>(event)) {
    case DownloadEvent::kStarted:
      progress_timer_.start();
      total_size_ = static_cast<double>(value);
      controls_.size_label->setText(from_gbk(size_label_text(total_size_)));
      break;
    case DownloadEvent::kComplete:
      progress_timer_.stop();
      // The labels show the finished transfer, not the last tick before it.
      if (total_size_ <= 0) total_size_ = static_cast<double>(download_.bytes_done());
      refresh();
      append_history(download_complete_line());
      hooks_.message(QMessageBox::Information, from_gbk(download_complete_title()),
                     from_gbk(download_complete_message()));
      replace_program();
      break;
    case DownloadEvent::kStopped:
      progress_timer_.stop();
      state_ = State::kStopped;
      append_history(download_failed_line());
      break;
  }
}

void SelfUpdater::refresh() {
  const int percent = progress_percent(download_.bytes_done(), total_size_);
  controls_.progress_bar->setValue(percent);
  controls_.progress_label->setText(from_gbk(progress_label_text(percent)));
  controls_.speed_label->setText(from_gbk(speed_label_text(download_.current_speed())));
}

void SelfUpdater::replace_program() {
  // From here on on_event ignores further events and start refuses.
  state_ = State::kReplacing;
  // The Linux script names files as the file system spells them (UTF-8); the
  // server's name is GBK.
  const std::string script =
      linux_update_script(run_directory_, program_file_name_, gbk_to_utf8(new_program_file_));
  job_.start(
      [folder = run_directory_, script](const BackgroundJob::Context&) {
        const std::string path = in_folder(folder, kLinuxScriptName);
        // The script is only launched when it was written, since && stops at the first failure.
        return write_script_file(path, script) && start_update_script(path, folder);
      },
      [this](bool started) {
        if (!started) {
          // The old program is untouched and still running: say so instead of ending.
          state_ = State::kStopped;
          hooks_.message(QMessageBox::Critical, kDefaultTitle, from_gbk(script_failed_message()));
          return;
        }
        append_history(replacing_line());
        // Reached only when the script started; the default ending exits with code 0.
        ender_();
      });
}

void SelfUpdater::append_history(const std::string& gbk_line) {
  // Without a history sink the line is dropped; with one it is decoded from GBK first.
  if (history_) history_(from_gbk(gbk_line));
}

// Registers a maker the window calls for its updater; each call builds a new SelfUpdater parented
// to the window, with the server's checksum and its readability flag.
void attach_self_update(UpdateWindow& window, std::string program_path, DesktopHooks hooks,
                        std::function<void()> end_program) {
  window.set_updater_maker([program_path = std::move(program_path), hooks = std::move(hooks),
                            end_program = std::move(end_program)](UpdateWindow& update) {
    const ServerValues& values = update.server_values();
    auto* updater = new SelfUpdater(
        {update.progress_bar(), update.size_label(), update.progress_label(), update.speed_label()},
        values.update_address, values.new_program_file, program_path, hooks, &update);
    // With the unreadable flag set, start refuses with a message instead of downloading.
    updater->set_checksum(values.update_sha256, values.update_sha256_unreadable);
    updater->set_update_button(update.update_button());
    updater->set_history_sink([box = update.history_box()](const QString& line) {
      QString text = line;
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      box->moveCursor(QTextCursor::End);
      box->insertPlainText(text);
    });
    if (end_program) updater->set_program_ender(end_program);
    return updater;
  });
}

std::string own_program_path() {
  // The path in the file system's 8-bit encoding, copied by its explicit size.
  const QByteArray path = QFile::encodeName(QCoreApplication::applicationFilePath());
  return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

}  // namespace trovix
