/*
 * Keeps the search panel's settings and the keyword history across runs. Construction reads both
 * files, puts the settings into the controls and only then connects the controls' signals, so
 * loading writes nothing back. After that, each change of a control rebuilds the settings and
 * queues a file write, but only when they differ from what was last saved. The history feeds a
 * completer on the keyword box; Delete, Enter, Down and the box's context menu act on it, and each
 * change refreshes the completer's list and queues the history file.
 */
#include "app/main_window/remembered_state.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStringListModel>
#include <algorithm>
#include <vector>

#include "app/common/gui_text.h"
#include "app/main_window/more_engines.h"
#include "app/main_window/work_page.h"
#include "search/engine_list.h"
#include "web/queued_file_writer.h"

namespace trovix {

namespace {

QStringList to_list(const std::vector<std::string>& keywords) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(keywords.size()));
  for (const std::string& keyword : keywords) list.push_back(from_utf8(keyword));
  return list;
}

}  // namespace

RememberedFiles user_remembered_files() { return {user_settings_path(), user_history_path()}; }

RememberedState::RememberedState(const WorkPage& page, const EngineList& engines,
                                 RememberedFiles files, Log log, QObject* parent)
    : QObject(parent),
      page_(page),
      engines_(engines),
      files_(std::move(files)),
      log_(std::move(log)) {
  // Write failures reach the log as "path: not saved: why"; with no log they are dropped.
  writer_ = std::make_unique<QueuedFileWriter>(
      [log = log_](const std::filesystem::path& path, const std::string& why) {
        if (log) log(path.string() + ": not saved: " + why);
      });

  const LoadedSettings loaded =
      load_remembered_settings(files_.settings, static_cast<int>(page_.engines.size()));
  if (!loaded.problem.empty() && log_) log_(loaded.problem);
  saved_ = loaded.settings;
  // The history file is read only when the loaded settings keep history; otherwise the file is
  // left unread and the history is switched off.
  if (saved_.history) {
    LoadedHistory history = load_search_history(files_.history);
    if (!history.problem.empty() && log_) log_(history.problem);
    history_ = SearchHistory(history.keywords);
  } else {
    history_.set_enabled(false);
  }

  // Matches a keyword anywhere in it, ignoring case, in a popup of at most 12 visible rows.
  model_ = new QStringListModel(to_list(history_.keywords()), this);
  completer_ = new QCompleter(model_, this);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setFilterMode(Qt::MatchContains);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setMaxVisibleItems(12);
  page_.keyword_box->setCompleter(completer_);
  // After the completer's own filter, so this one sees Delete first.
  completer_->popup()->installEventFilter(this);
  completer_->popup()->setToolTip(QStringLiteral("按 Delete 删除选中的历史记录"));
  page_.keyword_box->installEventFilter(this);
  page_.keyword_box->setToolTip(QStringLiteral("↓ 显示搜索历史；右键可清除历史或关闭历史"));

  clear_ = new QAction(QStringLiteral("清除历史"), this);
  // Only a clear that reports a change refreshes the list and writes the file.
  connect(clear_, &QAction::triggered, this, [this] {
    if (history_.clear()) history_changed();
  });
  switch_ = new QAction(QStringLiteral("记住搜索历史"), this);
  switch_->setCheckable(true);
  switch_->setChecked(history_.enabled());
  connect(switch_, &QAction::toggled, this, &RememberedState::set_history_on);
  page_.keyword_box->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(page_.keyword_box, &QWidget::customContextMenuRequested, this,
          &RememberedState::show_menu);

  apply(saved_);
  // Connected after the settings are in place: reading a file writes nothing.
  std::vector<QRadioButton*> choices = page_.engines;
  for (QRadioButton* choice : {page_.all_engines, page_.more_engines})
    if (choice != nullptr) choices.push_back(choice);
  for (QRadioButton* engine : choices)
    connect(engine, &QRadioButton::toggled, this, [this](bool on) {
      // Only the button turned on saves, so moving the choice from one button to another saves
      // once, not also for the button turned off.
      if (on) save_settings();
    });
  if (page_.defined_engines != nullptr)
    connect(page_.defined_engines, &QComboBox::currentIndexChanged, this,
            &RememberedState::save_settings);
  for (QLineEdit* box : {page_.secondary_keyword_box, page_.min_size_box, page_.max_size_box})
    connect(box, &QLineEdit::textChanged, this, &RememberedState::save_settings);
  for (QCheckBox* box : {page_.valid_only_box, page_.unique_box})
    connect(box, &QCheckBox::toggled, this, &RememberedState::save_settings);
}

RememberedState::~RememberedState() = default;

void RememberedState::apply(const RememberedSettings& settings) {
  // Precedence: "all engines" first, then a defined engine named by its key that is still among
  // the defined ones, then the 1-based built-in engine number. Example: with 6 buttons, engine 3
  // checks `page_.engines[2]`; engine 0 or 7 checks nothing, leaving the current choice as it is.
  const EngineRow* defined =
      settings.defined_engine.empty() ? nullptr : engines_.by_name(settings.defined_engine);
  if (settings.all_engines && page_.all_engines != nullptr)
    page_.all_engines->setChecked(true);
  else if (defined != nullptr && engines_.is_defined(defined))
    choose_defined_engine(page_, engines_, defined);
  else if (settings.engine >= 1 && settings.engine <= static_cast<int>(page_.engines.size()))
    page_.engines[static_cast<std::size_t>(settings.engine) - 1]->setChecked(true);
  page_.secondary_keyword_box->setText(from_utf8(settings.filter_words));
  page_.min_size_box->setText(from_utf8(settings.min_size));
  page_.max_size_box->setText(from_utf8(settings.max_size));
  page_.valid_only_box->setChecked(settings.valid_only);
  page_.unique_box->setChecked(settings.unique);
}

// Inverse of apply: the defined engine is set only when "更多引擎" is checked with a valid pick;
// engine is the 1-based number of the first checked built-in button and keeps its default when
// none is.
RememberedSettings RememberedState::read_controls() const {
  RememberedSettings settings;
  settings.all_engines = page_.all_engines != nullptr && page_.all_engines->isChecked();
  if (const EngineRow* defined = checked_defined_engine(page_, engines_))
    settings.defined_engine = std::string(defined->services_key);
  for (std::size_t i = 0; i < page_.engines.size(); ++i)
    if (page_.engines[i]->isChecked()) {
      settings.engine = static_cast<int>(i) + 1;
      break;
    }
  settings.filter_words = to_utf8(page_.secondary_keyword_box->text());
  settings.min_size = to_utf8(page_.min_size_box->text());
  settings.max_size = to_utf8(page_.max_size_box->text());
  settings.valid_only = page_.valid_only_box->isChecked();
  settings.unique = page_.unique_box->isChecked();
  settings.history = history_.enabled();
  return settings;
}

void RememberedState::save_settings() {
  const RememberedSettings now = read_controls();
  // Every control signal comes here; comparing with the last saved settings means a change that
  // ends where it started writes nothing.
  if (now == saved_) return;
  saved_ = now;
  writer_->write(files_.settings, settings_file_bytes(now));
}

void RememberedState::history_changed() {
  // The whole history file is queued anew on every change, not just the changed line.
  model_->setStringList(to_list(history_.keywords()));
  writer_->write(files_.history, history_.file_bytes());
}

void RememberedState::record(const QString& keyword) {
  if (history_.record(to_utf8(keyword))) history_changed();
}

void RememberedState::set_history_on(bool on) {
  // Switched off, what was kept goes at once: the list and the file (a file
  // that could not be read included); then nothing is kept or written.
  std::error_code ignored;
  // symlink_status makes a link, even a broken one, count as present; an error counts as absent.
  const bool file_there =
      std::filesystem::exists(std::filesystem::symlink_status(files_.history, ignored));
  if (history_.set_enabled(on) || (!on && file_there)) history_changed();
  // Whether history is kept is part of the settings, so they are saved too.
  save_settings();
}

void RememberedState::show_history() {
  // An empty prefix lists every kept keyword; the popup opens only when there is at least one.
  completer_->setCompletionPrefix(QString());
  if (completer_->completionCount() > 0) completer_->complete();
}

void RememberedState::remove_highlighted() {
  QAbstractItemView* popup = completer_->popup();
  const QModelIndex current = popup->currentIndex();
  if (!current.isValid()) return;
  // The row and the prefix are taken before history_changed replaces the completer's list.
  const int row = current.row();
  if (!history_.remove(to_utf8(current.data().toString()))) return;
  const QString prefix = completer_->completionPrefix();
  history_changed();
  // The list is filtered anew; the highlight stays on the same line.
  completer_->setCompletionPrefix(prefix);
  const int count = completer_->completionCount();
  if (count == 0) {
    popup->hide();
    return;
  }
  completer_->complete();  // sized anew to the shorter list
  QAbstractItemModel* shown = completer_->completionModel();
  // Example: with 5 lines shown and row 4 (the last) removed, 4 remain and the highlight goes to
  // row min(4, 3) = 3; removing row 1 of 5 keeps it on row 1.
  popup->setCurrentIndex(shown->index(std::min(row, count - 1), 0));
}

void RememberedState::show_menu(const QPoint& at) {
  QLineEdit* box = page_.keyword_box;
  // The box's standard edit menu with the two history actions added; the unique_ptr deletes the
  // menu after exec returns, while clear_ and switch_ belong to this object and outlive it.
  std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
  menu->addSeparator();
  clear_->setEnabled(!history_.keywords().empty());
  menu->addAction(clear_);
  menu->addAction(switch_);
  menu->exec(box->mapToGlobal(at));
}

// Makes the writer carry out its queued writes now.
void RememberedState::flush() { writer_->flush(); }

bool RememberedState::eventFilter(QObject* watched, QEvent* event) {
  if (watched == completer_->popup() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Delete removes the highlighted keyword and is consumed, so the popup never handles it.
    if (key == Qt::Key_Delete) {
      remove_highlighted();
      return true;
    }
    const QModelIndex current = completer_->popup()->currentIndex();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
      // The line edit would take this Enter as its own before the completer
      // puts the choice in: the search would run on the half-typed text. The
      // choice goes in first, then the Enter reaches the box.
      page_.keyword_box->setText(current.data().toString());
      completer_->popup()->hide();
      QKeyEvent enter(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(page_.keyword_box, &enter);
      return true;
    }
  }
  if (watched == page_.keyword_box) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
        !completer_->popup()->isVisible()) {
      // Down with the popup hidden opens the full history instead of reaching the box; with the
      // popup shown it moves through the list as usual.
      show_history();
      return true;
    }
    // The release is not consumed: the box still handles it after the history is shown.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        page_.keyword_box->text().isEmpty()) {
      // The press has cleared the placeholder by now.
      show_history();
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace trovix
