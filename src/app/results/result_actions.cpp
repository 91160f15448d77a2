#include "app/results/result_actions.h"

#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QUrl>

#include "app/common/gui_text.h"
#include "app/main_window/popup_menus.h"
#include "app/results/magnet_window.h"
#include "results/export_files.h"
#include "results/link_column.h"
#include "results/list_sort.h"
#include "search/results_list.h"
#include "search/search_log.h"
#include "sites/service_addresses.h"
#include "web/codec.h"

namespace trovix {

namespace {

const QString kMessageTitle = QStringLiteral("信息：");
const QString kResultTitle = QStringLiteral("处理结果：");

}  // namespace

ResultActions::ResultActions(Parts parts)
    : QObject(parts.window), parts_(std::move(parts)), hooks_(*parts_.hooks) {
  QTableView* view = parts_.view;
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this, [this] { show_context_menu(); });
  // Watched on the viewport so a double-click on the empty area counts too;
  // the action runs after the view has selected the row under the mouse.
  view->viewport()->installEventFilter(this);
  connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int) { header_clicked(); });

  auto bind = [this](QMenu* menu, const char* caption, void (ResultActions::*action)()) {
    if (QAction* item = PopupMenus::item(menu, QString::fromUtf8(caption)))
      connect(item, &QAction::triggered, this, action);
  };
  bind(parts_.normal_menu, "分享好友", &ResultActions::share);
  bind(parts_.normal_menu, "复制链接", &ResultActions::copy_link);
  bind(parts_.normal_menu, "打开链接", &ResultActions::open_link);
  bind(parts_.torrent_menu, "打开种子", &ResultActions::open_torrent);
  if (QAction* item = PopupMenus::item(parts_.normal_menu, QStringLiteral("导出excle数据")))
    connect(item, &QAction::triggered, this, [this] { start_export(ExportKind::table); });
  if (QAction* item = PopupMenus::item(parts_.normal_menu, QStringLiteral("导出TXT文本")))
    connect(item, &QAction::triggered, this, [this] { start_export(ExportKind::text); });
}

bool ResultActions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && watched == parts_.view->viewport()) {
    QMetaObject::invokeMethod(this, &ResultActions::open_link, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

QMenu* ResultActions::context_menu() const {
  switch (context_menu_for(parts_.checked_engine())) {
    case ContextMenu::normal:
      return parts_.normal_menu;
    case ContextMenu::torrent:
      return parts_.torrent_menu;
    case ContextMenu::none:
      break;
  }
  return nullptr;
}

void ResultActions::show_context_menu() {
  if (QMenu* menu = context_menu()) menu->popup(QCursor::pos());
}

void ResultActions::copy_link() {
  const EngineRow* engine = parts_.checked_engine();
  if (engine == nullptr) return;
  // No row or no link column: the empty text is copied, and said so.
  const QString link = from_gbk(selected_link(*parts_.results, engine));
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
  if (!hooks_.set_clipboard(from_gbk(selected_link(*parts_.results, engine)))) {
    // Every engine reports it, engine 1 included.
    hooks_.message(QMessageBox::Critical, kMessageTitle, QStringLiteral("打开链接失败，请重试！"));
    return;
  }
  // Read again: the row may have changed under a running search.
  hooks_.open_address(from_gbk(selected_link(*parts_.results, engine)));
  if (is_torrent_engine(engine)) hooks_.run_tip_window(parts_.window);
}

void ResultActions::share() { hooks_.open_address(from_gbk(parts_.addresses->share_page)); }

void ResultActions::open_torrent() {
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

void ResultActions::header_clicked() { header_click_sort(*parts_.results, *parts_.log); }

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
            if (!filter.active()) {
              outcome.ok = write(*list);
              return outcome;
            }
            // The rows shown, as they stand at this moment.
            MemoryResultsList shown;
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
      parts_.log->append(gbk("<<<已按二次处理的筛选导出 ") + std::to_string(outcome.written) +
                         gbk(" 条（共 ") + std::to_string(outcome.total) + gbk(" 条）\r\n"));
    }
    if (hooks_.question(kResultTitle, QStringLiteral("导出成功，是否立即打开文件")))
      hooks_.open_address(
          QUrl::fromLocalFile(QFile::decodeName(path.c_str())).toString(QUrl::FullyEncoded));
  }
  emit export_finished(ok);
}

}  // namespace trovix
