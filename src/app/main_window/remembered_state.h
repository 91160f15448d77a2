// The search panel's memory at work: the keyword box offers the search
// history (as the user types, or the whole list with ↓ or a click in the
// empty box; Enter on a keyword searches for it, Delete removes it; its context menu clears
// the history and holds the one switch "记住搜索历史"), and the checked engine
// and the secondary page's filter come back from the settings file. Both
// files are written after each change by a writer thread, never on the
// user-interface thread. The files' logic is search/search_history.h and
// search/remembered_settings.h.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "search/remembered_settings.h"
#include "search/search_history.h"

class QAction;
class QCompleter;
class QStringListModel;

namespace trovix {

class EngineList;
class QueuedFileWriter;
struct WorkPage;

struct RememberedFiles {
  std::filesystem::path settings;
  std::filesystem::path history;
};
// The user's own: settings.ini beside services.ini, the history in the data folder.
RememberedFiles user_remembered_files();

class RememberedState : public QObject {
  Q_OBJECT
 public:
  // One line for the log (a damaged file, a failed write); called on any thread.
  using Log = std::function<void(const std::string&)>;

  // Reads both files and puts the settings into the page's controls; from
  // then on every change of them is written. A damaged file is left as it is
  // (one log line) until a change writes a good one.
  // `engines` is the list the page was built with (it names the defined engines).
  RememberedState(const WorkPage& page, const EngineList& engines, RememberedFiles files, Log log,
                  QObject* parent);
  // Writes what is still waiting (the clean close).
  ~RememberedState() override;

  // A search started with `keyword` (the keyword box's text).
  void record(const QString& keyword);
  // Opens the keyword box's list with every kept keyword (typing narrows it
  // to those holding the text). Nothing opens when none is kept.
  void show_history();

  const SearchHistory& history() const { return history_; }
  QCompleter* completer() const { return completer_; }
  QAction* clear_action() const { return clear_; }    // "清除历史"
  QAction* switch_action() const { return switch_; }  // "记住搜索历史", checked: kept
  // Waits until every change so far is in the files.
  void flush();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RememberedSettings read_controls() const;
  void apply(const RememberedSettings& settings);
  void save_settings();
  void history_changed();
  void set_history_on(bool on);
  void remove_highlighted();
  void show_menu(const QPoint& at);

  const WorkPage& page_;
  const EngineList& engines_;
  RememberedFiles files_;
  Log log_;
  std::unique_ptr<QueuedFileWriter> writer_;
  RememberedSettings saved_;  // what the settings file holds (or was read as)
  SearchHistory history_;
  QStringListModel* model_ = nullptr;
  QCompleter* completer_ = nullptr;
  QAction* clear_ = nullptr;
  QAction* switch_ = nullptr;
};

}  // namespace trovix
