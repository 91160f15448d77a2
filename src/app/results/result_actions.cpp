/*
 * Connects the results view to the actions on its rows. Right-click picks a menu from the checked
 * engine's layout, a double-click opens the selected link, and a header click sorts and remembers
 * the sort until the model empties or changes columns. Menu items are bound by caption. The merged
 * menu is rebuilt before each popup with one submenu entry per source of the selected row. Exports
 * run on background jobs and report back through finish_export.
 */
#include "app/results/result_actions.h"

#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QUrl>

#include "app/common/gui_text.h"
#include "app/main_window/popup_menus.h"
#include "app/main_window/results_view.h"
#include "app/results/magnet_window.h"
#include "results/export_files.h"
#include "results/link_column.h"
#include "search/results_list.h"
#include "search/search_log.h"
#include "sites/service_addresses.h"
#include "web/codec.h"

namespace trovix {

namespace {

const QString kMessageTitle = QStringLiteral("信息：");
const QString kResultTitle = QStringLiteral("处理结果：");

}  // namespace

// Parented to parts.window, so it lives exactly as long as that window.
ResultActions::ResultActions(Parts parts)
    : QObject(parts.window), parts_(std::move(parts)), hooks_(*parts_.hooks) {
  QTableView* view = parts_.view;
  // With CustomContextMenu, the view emits customContextMenuRequested instead of showing a default
  // menu.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this, [this] { show_context_menu(); });
  // Watched on the viewport so a double-click on the empty area counts too;
  // the action runs after the view has selected the row under the mouse.
  view->viewport()->installEventFilter(this);
  connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &ResultActions::header_clicked);
  // A new search empties the list or lays out other columns: the rows are in
  // the order they come in again.
  if (auto* model = qobject_cast<ResultsModel*>(view->model())) {
    connect(model, &ResultsModel::columns_changed, this, &ResultActions::forget_sort);
    connect(model, &ResultsModel::rows_emptied, this, &ResultActions::forget_sort);
  }

  // Looks an item up by its caption; a menu without that caption gets no connection and no error.
  auto bind = [this](QMenu* menu, const char* caption, void (ResultActions::*action)()) {
    if (QAction* item = PopupMenus::item(menu, QString::fromUtf8(caption)))
      connect(item, &QAction::triggered, this, action);
  };
  bind(parts_.normal_menu, "分享好友", &ResultActions::share);
  bind(parts_.normal_menu, "复制链接", &ResultActions::copy_link);
  bind(parts_.normal_menu, "打开链接", &ResultActions::open_link);
  bind(parts_.torrent_menu, "打开种子", &ResultActions::open_torrent);
  bind(parts_.merged_menu, "分享好友", &ResultActions::share);
  bind(parts_.merged_menu, "复制链接", &ResultActions::copy_link);
  bind(parts_.merged_menu, "打开链接", &ResultActions::open_link);
  bind(parts_.merged_menu, "打开种子", &ResultActions::open_torrent);
  // The export items exist on the normal and merged menus only, not on the torrent menu.
  for (QMenu* menu : {parts_.normal_menu, parts_.merged_menu}) {
    if (QAction* item = PopupMenus::item(menu, QStringLiteral("导出excle数据")))
      connect(item, &QAction::triggered, this, [this] { start_export(ExportKind::table); });
    if (QAction* item = PopupMenus::item(menu, QStringLiteral("导出TXT文本")))
      connect(item, &QAction::triggered, this, [this] { start_export(ExportKind::text); });
  }
}

bool ResultActions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && watched == parts_.view->viewport()) {
    QMetaObject::invokeMethod(this, &ResultActions::open_link, Qt::QueuedConnection);
  }
  // The event is never consumed, so the view still handles the double-click itself.
  return QObject::eventFilter(watched, event);
}

QMenu* ResultActions::context_menu() const {
  // The merged layout is checked first, whatever context_menu_for says.
  if (is_merged_layout(parts_.checked_engine())) return parts_.merged_menu;
  switch (context_menu_for(parts_.checked_engine())) {
    case ContextMenu::normal:
      return parts_.normal_menu;
    case ContextMenu::torrent:
      return parts_.torrent_menu;
    case ContextMenu::none:
      break;
  }
  // ContextMenu::none leaves no menu, so right-click does nothing.
  return nullptr;
}

void ResultActions::show_context_menu() {
  QMenu* menu = context_menu();
  if (menu == nullptr) return;
  // Rebuilt just before popup, because its submenus depend on the row selected at this moment.
  if (menu == parts_.merged_menu) prepare_merged_menu();
  menu->popup(QCursor::pos());
}

// Empty when the layout is not merged, when no merged_sources callback is set, when the list does
// not hold merged rows, or when no row is selected.
std::vector<SourceLink> ResultActions::selected_sources() const {
  const MemoryResultsList& list = *parts_.results;
  if (!is_merged_layout(parts_.checked_engine()) || !parts_.merged_sources ||
      !lists_merged_rows(list))
    return {};
  const int row = list.selected_row();
  if (row < 0) return {};
  return source_links(parts_.merged_sources(list.item_value(row)), *parts_.engines);
}

void ResultActions::prepare_merged_menu() {
  QMenu* menu = parts_.merged_menu;
  const std::vector<SourceLink> sources = selected_sources();
  // One source, or none: the items act on the row's own link as they do for
  // one engine; several: each item opens a list naming every source.
  for (const bool copy : {true, false}) {
    QAction* item =
        PopupMenus::item(menu, copy ? QStringLiteral("复制链接") : QStringLiteral("打开链接"));
    if (item == nullptr) continue;
    // The previous submenu is detached and then deleted, so submenus do not pile up across popups
    // and the item never holds a deleted menu.
    QMenu* old = item->menu();
    item->setMenu(static_cast<QMenu*>(nullptr));
    delete old;
    // With fewer than two sources the item has no submenu, so its trigger reaches copy_link or
    // open_link as bound in the constructor.
    if (sources.size() < 2) continue;
    auto* choices = new QMenu(menu);
    choices->setObjectName(item->text());
    for (const SourceLink& source : sources) {
      QAction* entry = choices->addAction(from_gbk(source_entry_text(source)));
      entry->setToolTip(from_gbk(source.link));
      // Each entry captures its own copy of the source, which outlives the local sources vector.
      connect(entry, &QAction::triggered, this, [this, copy, source] {
        if (copy)
          copy_source_link(source);
        else
          open_source_link(source);
      });
    }
    item->setMenu(choices);
  }
  if (QAction* torrent = PopupMenus::item(menu, QStringLiteral("打开种子")))
    torrent->setVisible(detail_page_source(sources) != nullptr);
}

void ResultActions::copy_source_link(const SourceLink& source) { copy_text(from_gbk(source.link)); }

void ResultActions::open_source_link(const SourceLink& source) {
  open_text(source.link, is_torrent_engine(source.engine));
}

// With no checked engine, nothing is copied and no message is shown.
void ResultActions::copy_link() {
  const EngineRow* engine = parts_.checked_engine();
  if (engine == nullptr) return;
  // No row or no link column: the empty text is copied, and said so.
  copy_text(from_gbk(selected_link(*parts_.results, engine)));
}

// The message depends only on set_clipboard's result.
void ResultActions::copy_text(const QString& link) {
  if (hooks_.set_clipboard(link)) {
    hooks_.message(QMessageBox::Information, kMessageTitle,
                   QStringLiteral("下载链接已复制到剪辑版！"));
  } else {
    hooks_.message(QMessageBox::Critical, kMessageTitle,
                   QStringLiteral("下载链接复制失败，请重试！"));
  }
}

void ResultActions::open_link() {
  const EngineRow* engine = parts_.checked_engine();
  if (engine == nullptr) return;
  // The link is copied first; if copying fails, the error is shown and nothing is opened.
  if (!clipboard_for_open(from_gbk(selected_link(*parts_.results, engine)))) return;
  // Read again: the row may have changed under a running search.
  const std::string link = selected_link(*parts_.results, engine);
  hooks_.open_address(from_gbk(link));
  bool torrent = is_torrent_engine(engine);
  if (is_merged_layout(engine)) {
    // A merged list holds shares and torrents: the engine that listed the
    // link decides whether a download tool is needed.
    const std::vector<SourceLink> sources = selected_sources();
    const SourceLink* source = source_of_link(sources, link);
    // A link whose source cannot be found is treated as not a torrent, so no tip window appears.
    torrent = source != nullptr && is_torrent_engine(source->engine);
  }
  if (torrent) hooks_.run_tip_window(parts_.window);
}

// A successful copy is the precondition for opening; only a failure is reported here.
bool ResultActions::clipboard_for_open(const QString& link) {
  if (hooks_.set_clipboard(link)) return true;
  // Every engine reports it, engine 1 included.
  hooks_.message(QMessageBox::Critical, kMessageTitle, QStringLiteral("打开链接失败，请重试！"));
  return false;
}

// The same copy, open and optional tip sequence, applied to one source's link.
void ResultActions::open_text(const std::string& link, bool torrent) {
  if (!clipboard_for_open(from_gbk(link))) return;
  hooks_.open_address(from_gbk(link));
  if (torrent) hooks_.run_tip_window(parts_.window);
}

// Opens the share page; it does not depend on the selection.
void ResultActions::share() { hooks_.open_address(from_gbk(parts_.addresses->share_page)); }

// Three paths, each running a modal MagnetWindow. In a merged list, a row with no detail-page
// source passes an empty address and a null engine, so extraction fails at once. For a defined
// torrent engine with a detail column, the selected row's cell is read. Otherwise the program's
// detail-page engine is used.
void ResultActions::open_torrent() {
  if (is_merged_layout(parts_.checked_engine())) {
    // The detail page of the row's source that lists one (not yet read into
    // a magnet link), read with that engine's markers.
    const std::vector<SourceLink> sources = selected_sources();
    const SourceLink* source = detail_page_source(sources);
    MagnetWindow magnet(source != nullptr ? source->link : std::string(),
                        source != nullptr ? source->engine : nullptr, hooks_, parts_.window);
    magnet.exec();
    return;
  }
  // A defined engine with the torrent menu reads its own detail pages with
  // its own markers; otherwise the program's engine whose rows carry them.
  const EngineRow* checked = parts_.checked_engine();
  if (checked != nullptr && parts_.engines->is_defined(checked) &&
      checked->menu == EngineMenu::torrent && checked->detail_column() >= 0) {
    MagnetWindow magnet(
        parts_.results->cell_text(parts_.results->selected_row(), checked->detail_column()),
        checked, hooks_, parts_.window);
    magnet.exec();
    return;
  }
  MagnetWindow magnet(selected_torrent_detail_page(*parts_.results, *parts_.engines),
                      detail_page_engine(*parts_.engines), hooks_, parts_.window);
  magnet.exec();
}

// Clicks on columns outside the current roles are ignored. The new sort is derived from last_sort_
// and the clicked column, applied to the list and logged, then remembered and shown as the
// header's indicator.
void ResultActions::header_clicked(int column) {
  MemoryResultsList& list = *parts_.results;
  const std::vector<ColumnRole> roles = column_roles_of(list, *parts_.engines);
  if (column < 0 || column >= static_cast<int>(roles.size())) return;
  const ColumnSort sort = next_column_sort(last_sort_, column);
  column_click_sort(list, *parts_.log, column, roles[static_cast<std::size_t>(column)],
                    sort.ascending);
  last_sort_ = sort;
  QHeaderView* header = parts_.view->horizontalHeader();
  header->setSortIndicator(column, sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  header->setSortIndicatorShown(true);
  // The arrow takes room from the text: a column too narrow for both grows.
  QStyleOptionHeader option;
  option.initFrom(header);
  option.state |= QStyle::State_Horizontal;
  option.orientation = Qt::Horizontal;
  option.section = column;
  option.text = header->model()->headerData(column, Qt::Horizontal).toString();
  option.sortIndicator = QStyleOptionHeader::SortDown;
  const int needed =
      header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
  if (header->sectionSize(column) < needed) header->resizeSection(column, needed);
}

// Clears the remembered sort so the next header click starts afresh, and hides the arrow.
void ResultActions::forget_sort() {
  last_sort_.reset();
  parts_.view->horizontalHeader()->setSortIndicatorShown(false);
}

// The prompt is logged before the save dialog opens. The chosen name gets .txt or .xls through
// with_extension_appended and is converted with the local 8-bit file encoding. The filter is
// captured by value, while the list and engine list are used through their pointers on the worker.
void ResultActions::start_export(ExportKind kind) {
  const bool text = kind == ExportKind::text;
  parts_.log->append(gbk("<<<请先选择数据保存目录！\r\n"));
  const std::optional<QString> chosen =
      hooks_.choose_save_file(QFile::decodeName(parts_.addresses->default_folder.c_str()),
                              text ? QStringLiteral("*.txt") : QStringLiteral("*.xls"));
  // A cancelled dialog writes nothing and says nothing.
  if (!chosen || chosen->isEmpty()) return;
  const std::filesystem::path path = with_extension_appended(
      std::filesystem::path(QFile::encodeName(*chosen).toStdString()), text ? ".txt" : ".xls");
  MemoryResultsList* list = parts_.results;
  const EngineList* engines = parts_.engines;
  CompiledFilter filter = parts_.shown_filter ? parts_.shown_filter() : CompiledFilter{};
  (text ? text_job_ : table_job_)
      .start(
          [list, engines, path, text, filter = std::move(filter)](const BackgroundJob::Context&) {
            const auto write = [&](ResultsList& rows) {
              return text ? export_text_file(rows, path) : export_html_table(rows, path, true);
            };
            ExportOutcome outcome;
            // Without an active filter, the whole list is written directly, and filtered, written
            // and total keep their defaults.
            if (!filter.active()) {
              outcome.ok = write(*list);
              return outcome;
            }
            // The rows shown, as they stand at this moment.
            MemoryResultsList shown;
            // The shown rows and the total are taken in one atomic run, so the two counts describe
            // the same moment.
            list->run_atomically([&](ResultsList& all) {
              copy_rows(all, shown_rows(all, filter, filter_columns_of(all, *engines)), shown);
              outcome.total = all.row_count();
            });
            outcome.filtered = true;
            outcome.written = shown.row_count();
            outcome.ok = write(shown);
            return outcome;
          },
          [this, kind, path](ExportOutcome outcome) { finish_export(kind, path, outcome); });
}

// Runs on the UI thread after the job. A failure only shows an error. A success logs lines (the
// text kind adds two), reports the filtered count, and offers to open the file.
void ResultActions::finish_export(ExportKind kind, const std::filesystem::path& path,
                                  ExportOutcome outcome) {
  const bool ok = outcome.ok;
  if (!ok) {
    hooks_.message(QMessageBox::Critical, kResultTitle, QStringLiteral("导出失败 ！"));
  } else {
    if (kind == ExportKind::text) {
      parts_.log->append(gbk("<<<正在导出中，请不要进行其他操作...\r\n"));
      parts_.log->append(gbk("<<<数据导出成功！\r\n"));
    }
    if (outcome.filtered) {
      // For example, 12 rows shown out of 40 logs "<<<已按二次处理的筛选导出 12 条（共 40 条）".
      parts_.log->append(gbk("<<<已按二次处理的筛选导出 ") + std::to_string(outcome.written) +
                         gbk(" 条（共 ") + std::to_string(outcome.total) + gbk(" 条）\r\n"));
    }
    if (hooks_.question(kResultTitle, QStringLiteral("导出成功，是否立即打开文件")))
      hooks_.open_address(
          QUrl::fromLocalFile(QFile::decodeName(path.c_str())).toString(QUrl::FullyEncoded));
  }
  // Emitted after both success and failure.
  emit export_finished(ok);
}

}  // namespace trovix
