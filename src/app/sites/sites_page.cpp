/*
 * Backs the site-settings page: it lets the user edit each engine's list of addresses, check them
 * over the network and save them to the services file. reload() reads the file on file_job_ and
 * take_loaded() turns it into a SitesDraft, and until then draft_ is empty and the handlers return
 * early. The list on the left picks a draft list, and the table in the middle shows that list's
 * addresses beside their check reports. Checks run on check_job_ and feed reports_, checking_ and
 * judged_ one report at a time. save() writes the draft's changes on file_job_ and then hands the
 * new addresses to the running program.
 */
#include "app/sites/sites_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <utility>

#include "app/common/desktop_hooks.h"
#include "app/common/form.h"
#include "app/common/gui_text.h"
#include "server/info_page.h"

namespace trovix {

namespace {

// Enough to check a few mirrors of every engine at once without crowding
// the sockets a running search needs.
constexpr int kParallelChecks = 8;

// Title of the question box that may_leave() opens.
const QString kTitle = QStringLiteral("站点设置");

// Table columns in display order; kColumnCount comes last, so it equals the number of columns.
enum Column { kAddress, kState, kTime, kDetail, kColumnCount };

// A button's caption and its fixed place on the page.
struct ButtonPlace {
  const char16_t* caption;
  QRect rect;
};

// The list's buttons beside the table, the page's below the list of sites.
constexpr ButtonPlace kButtons[] = {
    {u"上移", {936, 48, 112, 28}},        {u"下移", {936, 80, 112, 28}},
    {u"删除", {936, 112, 112, 28}},       {u"恢复默认", {936, 144, 112, 28}},
    {u"检测本引擎", {936, 176, 112, 28}}, {u"添加", {844, 284, 88, 26}},
    {u"检测", {4, 300, 100, 30}},         {u"停止检测", {110, 300, 100, 30}},
    {u"保存", {4, 336, 100, 30}},         {u"重新载入", {110, 336, 100, 30}},
};

// Any state other than ok and changed, unreachable included, falls out of the switch and reads
// "无法访问".
QString state_text(SiteState state) {
  switch (state) {
    case SiteState::ok:
      return QStringLiteral("正常");
    case SiteState::changed:
      return QStringLiteral("已改版（没有认出页面）");
    case SiteState::unreachable:
      break;
  }
  return QStringLiteral("无法访问");
}

// Captions, keys, addresses and problem texts from the draft and the definitions are UTF-8.
QString from_std(const std::string& utf8) { return from_utf8(utf8); }

}  // namespace

SitesPage::SitesPage(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), file_job_(this), check_job_(this) {
  // Only lays the controls out; the file is read once reload() runs.
  build(parts_.page);
}

SitesPage::~SitesPage() = default;

void SitesPage::build(QWidget* page) {
  // The draft's lists come first, so row i is draft list i; broken definitions are added after
  // them.
  lists_ = place<QListWidget>(page, u"站点列表", {4, 26, 206, 268});
  lists_->setTextElideMode(Qt::ElideMiddle);
  caption_ = place<QLabel>(page, u"站点标题", {222, 26, 706, 20});
  table_ = place<QTableWidget>(page, u"地址表", {222, 48, 706, 230});
  table_->setColumnCount(kColumnCount);
  table_->setHorizontalHeaderLabels({QStringLiteral("地址（双击修改）"), QStringLiteral("状态"),
                                     QStringLiteral("耗时"), QStringLiteral("说明")});
  table_->setColumnWidth(kAddress, 330);
  table_->setColumnWidth(kState, 150);
  table_->setColumnWidth(kTime, 70);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->setDefaultSectionSize(22);
  new_address_ = place<QLineEdit>(page, u"新地址", {222, 284, 616, 26});
  new_address_->setPlaceholderText(QStringLiteral("新地址，例如 http://127.0.0.1:8080/e1/"));
  refusal_ = place<QLabel>(page, u"拒绝说明", {222, 312, 826, 20});
  refusal_->setStyleSheet(QStringLiteral("color: #c00000;"));
  refusal_->setTextFormat(Qt::PlainText);
  status_ = place<QLabel>(page, u"站点状态", {222, 334, 826, 36});
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  place<QLabel>(page, u"问题标题", {4, 374, 1044, 18},
                QStringLiteral("文件里的问题（出问题的行不生效，其余照常使用）："));
  problems_ = place<QPlainTextEdit>(page, u"文件问题", {4, 394, 1044, 58});
  problems_->setReadOnly(true);
  // The buttons get no object names, and button() finds them by caption, so a caption changed here
  // must also change at every lookup.
  for (const ButtonPlace& b : kButtons)
    buttons_.push_back(place_button(page, {}, b.rect, QString::fromUtf16(b.caption)));

  // Screen readers name the controls by their captions; Tab walks the page
  // from top to bottom, left to right, and leaves the table (its arrow keys
  // move between cells).
  lists_->setAccessibleName(QStringLiteral("站点列表"));
  table_->setAccessibleName(QStringLiteral("地址表"));
  new_address_->setAccessibleName(QStringLiteral("新地址"));
  problems_->setAccessibleName(QStringLiteral("文件里的问题"));
  // Without this, Tab would move between the table's cells and never leave the table.
  table_->setTabKeyNavigation(false);
  problems_->setTabChangesFocus(true);
  // Chains the tab order pairwise: each widget is put after the one before it.
  QWidget* previous = lists_;
  for (QWidget* next : std::initializer_list<QWidget*>{
           table_, button(QStringLiteral("上移")), button(QStringLiteral("下移")),
           button(QStringLiteral("删除")), button(QStringLiteral("恢复默认")),
           button(QStringLiteral("检测本引擎")), new_address_, button(QStringLiteral("添加")),
           button(QStringLiteral("检测")), button(QStringLiteral("停止检测")),
           button(QStringLiteral("保存")), button(QStringLiteral("重新载入")), problems_}) {
    QWidget::setTabOrder(previous, next);
    previous = next;
  }

  // currentRowChanged redraws the table for the newly chosen list.
  connect(lists_, &QListWidget::currentRowChanged, this, [this] { fill_table(); });
  connect(table_, &QTableWidget::itemChanged, this, &SitesPage::edited);
  connect(new_address_, &QLineEdit::returnPressed, this, &SitesPage::add_address);
  // A refusal applies to the text that was refused, so the first keystroke clears it.
  connect(new_address_, &QLineEdit::textEdited, this, [this] { refusal_->clear(); });
  connect(button(QStringLiteral("添加")), &QPushButton::clicked, this, &SitesPage::add_address);
  connect(button(QStringLiteral("删除")), &QPushButton::clicked, this, &SitesPage::remove_address);
  connect(button(QStringLiteral("上移")), &QPushButton::clicked, this,
          [this] { move_address(-1); });
  connect(button(QStringLiteral("下移")), &QPushButton::clicked, this, [this] { move_address(1); });
  connect(button(QStringLiteral("恢复默认")), &QPushButton::clicked, this,
          &SitesPage::restore_default);
  connect(button(QStringLiteral("检测本引擎")), &QPushButton::clicked, this,
          [this] { check_list(current_list()); });
  connect(button(QStringLiteral("检测")), &QPushButton::clicked, this, &SitesPage::check_all);
  connect(button(QStringLiteral("停止检测")), &QPushButton::clicked, this, &SitesPage::stop_check);
  connect(button(QStringLiteral("保存")), &QPushButton::clicked, this, &SitesPage::save);
  // The reload is skipped when the user keeps unsaved changes.
  connect(button(QStringLiteral("重新载入")), &QPushButton::clicked, this, [this] {
    if (may_leave(QStringLiteral("重新载入"))) reload();
  });
  // Enabled only while a check runs (start_check to check_ended).
  button(QStringLiteral("停止检测"))->setEnabled(false);
  show_status(QStringLiteral("正在读取站点文件…"));
}

QPushButton* SitesPage::button(const QString& caption) const {
  // Linear search by caption; returns nullptr when no button has that caption.
  for (QPushButton* b : buttons_)
    if (b->text() == caption) return b;
  return nullptr;
}

// True while the file is being loaded or saved, or while a check runs.
bool SitesPage::busy() const { return file_job_.running() || check_job_.running(); }

std::size_t SitesPage::current_list() const {
  // With no current row (-1) this gives list 0.
  return static_cast<std::size_t>(std::max(lists_->currentRow(), 0));
}

void SitesPage::reload() {
  // The file and the engines are captured by value so the job can read them off the page; the
  // engines also supply the defaults.
  file_job_.start(
      [file = parts_.services_file, engines = parts_.engines](const BackgroundJob::Context&) {
        return load_services_for_editing(file, site_defaults(*engines));
      },
      [this](ServicesForEditing editing) { take_loaded(std::move(editing)); });
}

void SitesPage::take_loaded(ServicesForEditing editing) {
  // The lists show what the program uses; what the file says differs only
  // when it was edited since the program started (a save makes them agree).
  draft_ = std::make_unique<SitesDraft>(draft_sites(*parts_.engines), editing.loaded.addresses,
                                        editing.beneath);
  file_ = std::move(editing.file);
  // Reports and marks belong to the previous draft's lists and are cleared with it.
  reports_.clear();
  checking_.clear();
  judged_.clear();
  QStringList lines;
  for (const ConfigProblem& problem : editing.loaded.problems)
    lines << QString::fromLocal8Bit(describe(problem));
  // A definition's problems are its file's: listed the same way.
  for (const UnofferedDefinition& definition : parts_.unoffered)
    for (const std::string& problem : definition.problems) lines << from_std(problem);
  // The box says "（没有）" rather than staying blank when there is nothing to list.
  problems_->setPlainText(lines.isEmpty() ? QStringLiteral("（没有）") : lines.join(u'\n'));
  fill_lists();
  show_status(QStringLiteral("站点文件：") + QString::fromLocal8Bit(file_.path) +
              (file_.exists ? QString() : QStringLiteral("（还没有这个文件，保存时创建）")));
}

QString SitesPage::list_text(std::size_t index) const {
  const SiteListDraft& list = draft_->list(index);
  QString text = from_std(list.caption);
  // Only a built-in placeholder is "not set": a defined engine's own sites are real.
  if (list.placeholder && list.addresses == list.defaults) text += QStringLiteral("（未设置）");
  // A mark judges the list as it was checked (a change to it drops the
  // mark): one working address is enough, none only once every one answered.
  if (judged_.contains(list.key)) {
    // Example: three addresses with one ok gives ✓ even if the others are unreported; none ok and
    // one unreported gives no mark; all three reported and none ok gives ✗.
    bool works = false;
    bool all_known = true;
    for (const std::string& address : list.addresses) {
      const auto found = reports_.find({list.key, address});
      if (found == reports_.end())
        all_known = false;
      else if (found->second.probe.state == SiteState::ok)
        works = true;
    }
    if (works)
      text += QStringLiteral("  ✓ 有可用地址");
    else if (all_known)
      text += QStringLiteral("  ✗ 无可用地址");
  }
  // "*" marks a list that differs from what was loaded or last saved.
  if (draft_->changed(index)) text += QStringLiteral("  *");
  return text;
}

void SitesPage::show_list_entry(std::size_t index) {
  // A caption with its marks can be wider than the list: the middle is cut
  // (the caption's start and the unsaved "*" stay) and the tip says it all.
  QListWidgetItem* item = lists_->item(static_cast<int>(index));
  const QString text = list_text(index);
  // The tooltip holds the full text, because the item elides the middle.
  item->setText(text);
  item->setToolTip(text);
}

void SitesPage::fill_lists() {
  if (!draft_) return;
  // Keeps the chosen list across the rebuild; -1 becomes 0.
  const int keep = std::max(lists_->currentRow(), 0);
  // Without the blocker, clear() and addItem() would fire currentRowChanged and redraw the table
  // once per item; the table is filled once at the end instead.
  const QSignalBlocker block(lists_);
  lists_->clear();
  for (std::size_t i = 0; i < draft_->size(); ++i) {
    lists_->addItem(QString());
    show_list_entry(i);
  }
  // After the lists, greyed and never current (so never edited or checked):
  // what is wrong with each is in its tip and in the problems box.
  for (const UnofferedDefinition& definition : parts_.unoffered) {
    // NoItemFlags makes these rows unselectable, so current_list() never points past the draft's
    // lists.
    auto* item = new QListWidgetItem(from_std(definition.caption) +
                                     QStringLiteral("（定义有问题，未启用）"));
    QStringList tip{QStringLiteral("定义文件：") + QString::fromLocal8Bit(definition.file)};
    for (const std::string& problem : definition.problems) tip << from_std(problem);
    item->setToolTip(tip.join(u'\n'));
    item->setFlags(Qt::NoItemFlags);
    lists_->addItem(item);
  }
  // The kept row is clamped to the last draft list; for example, keep 5 with 3 lists selects row
  // 2.
  lists_->setCurrentRow(std::min(keep, static_cast<int>(draft_->size()) - 1));
  fill_table();
}

void SitesPage::show_report(int row, const std::string& key, const std::string& address) {
  QString state, time, detail;
  if (const auto found = reports_.find({key, address}); found != reports_.end()) {
    state = state_text(found->second.probe.state);
    // The elapsed count is shown with the 毫秒 unit.
    time = QString::number(found->second.elapsed.count()) + QStringLiteral(" 毫秒");
    detail = from_gbk(found->second.probe.detail);
  } else if (checking_.contains({key, address})) {
    state = QStringLiteral("检测中…");
  }
  // setItem emits itemChanged; filling_ makes edited() ignore it. The old value is restored so
  // that a call from fill_table, which already set filling_, leaves it set.
  const bool was_filling = std::exchange(filling_, true);
  for (auto [column, text] : {std::pair{kState, state}, {kTime, time}, {kDetail, detail}}) {
    auto* cell = new QTableWidgetItem(text);
    // Only the address column may be edited; report cells are read-only.
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    table_->setItem(row, column, cell);
  }
  filling_ = was_filling;
}

void SitesPage::fill_table() {
  // Nothing to show before the first load or when no row is current.
  if (!draft_ || lists_->currentRow() < 0) return;
  const SiteListDraft& list = draft_->list(current_list());
  caption_->setText(from_std(list.caption) + QStringLiteral("  [") + from_std(list.section) +
                    QStringLiteral("] ") + from_std(list.key) +
                    (list.kind == SiteKind::info_page
                         ? QStringLiteral("（只有一个地址）")
                         : QStringLiteral("（按顺序尝试，前一个不通时用下一个）")));
  // Keeps edited() from treating the cells set here as user edits.
  filling_ = true;
  table_->setRowCount(static_cast<int>(list.addresses.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const std::string& address = list.addresses[static_cast<std::size_t>(row)];
    // The address cell keeps its default flags, so double-clicking it edits the address.
    table_->setItem(row, kAddress, new QTableWidgetItem(from_std(address)));
    show_report(row, list.key, address);
  }
  filling_ = false;
  // A list limited to one address, such as the information page, cannot grow, so adding is
  // disabled.
  const bool single = list.max_count == 1;
  button(QStringLiteral("添加"))->setEnabled(!single);
  new_address_->setEnabled(!single);
}

void SitesPage::show_refusal(const std::optional<std::string>& why) {
  refusal_->setText(why ? from_std(*why) : QString());
}

void SitesPage::show_status(const QString& text, bool error) {
  // Errors are shown in red; any other status resets the style.
  status_->setStyleSheet(error ? QStringLiteral("color: #c00000;") : QString());
  status_->setText(text);
}

int SitesPage::selected_row() const {
  const QList<QTableWidgetItem*> items = table_->selectedItems();
  // With no selected cell this falls back to the current row, which may be -1.
  return items.isEmpty() ? table_->currentRow() : items.front()->row();
}

void SitesPage::select_row(int row) {
  if (row >= 0 && row < table_->rowCount()) table_->selectRow(row);
}

void SitesPage::list_changed(const QString& what) {
  show_refusal(std::nullopt);
  // The list's content changed, so its ✓/✗ mark no longer describes it.
  judged_.erase(draft_->list(current_list()).key);
  fill_lists();
  show_status(what + QStringLiteral("（还没有保存）"));
}

bool SitesPage::refused(const QString& what, const std::optional<std::string>& why) {
  show_refusal(why);
  // Returns true when the draft refused, and puts the reason both under the entry and in red in
  // the status line.
  if (why) show_status(QStringLiteral("没有") + what + QStringLiteral("：") + from_std(*why), true);
  return why.has_value();
}

void SitesPage::add_address() {
  if (!draft_) return;
  const std::string text = new_address_->text().toStdString();
  if (refused(QStringLiteral("添加"), draft_->add(current_list(), text))) return;
  new_address_->clear();
  // The status names the list's last entry as the draft stored it.
  list_changed(QStringLiteral("已添加 ") + from_std(draft_->list(current_list()).addresses.back()));
  select_row(table_->rowCount() - 1);
}

void SitesPage::remove_address() {
  const int row = selected_row();
  if (!draft_ || row < 0) return;
  // The address is read before removal, because the row then points at the next one.
  const std::string address =
      draft_->list(current_list()).addresses.at(static_cast<std::size_t>(row));
  if (!refused(QStringLiteral("删除"),
               draft_->remove(current_list(), static_cast<std::size_t>(row))))
    list_changed(QStringLiteral("已删除 ") + from_std(address));
  // Clamped after removal; for example, deleting row 2 of 3 leaves 2 rows and selects row 1. A
  // refused delete reselects the same row.
  select_row(std::min(row, table_->rowCount() - 1));
}

void SitesPage::move_address(int direction) {
  const int row = selected_row();
  if (!draft_ || row < 0) return;
  // A move the draft declines, such as one past either end, changes nothing and shows nothing.
  if (!draft_->move(current_list(), static_cast<std::size_t>(row), direction)) return;
  // The same addresses in another order: the list's mark still holds.
  show_refusal(std::nullopt);
  fill_lists();
  select_row(row + direction);
  // After the redraw, the moved address sits at row + direction; for example, row 3 moved up is
  // read from row 2.
  show_status((direction < 0 ? QStringLiteral("已上移 ") : QStringLiteral("已下移 ")) +
              table_->item(row + direction, kAddress)->text() + QStringLiteral("（还没有保存）"));
}

void SitesPage::restore_default() {
  if (!draft_) return;
  draft_->restore_default(current_list());
  list_changed(QStringLiteral("已恢复默认地址"));
}

void SitesPage::edited(QTableWidgetItem* item) {
  // Only user edits of the address column reach the draft.
  if (filling_ || !draft_ || item->column() != kAddress) return;
  const int row = item->row();
  const std::optional<std::string> why =
      draft_->edit(current_list(), static_cast<std::size_t>(row), item->text().toStdString());
  // Refused or not, the row shows what the list now holds (the old address
  // when refused, the address as the engine joins it when taken), redrawn
  // once the table is done with the item.
  QMetaObject::invokeMethod(
      this,
      [this, row, taken = !refused(QStringLiteral("修改"), why)] {
        if (taken)
          list_changed(
              QStringLiteral("已修改为 ") +
              from_std(draft_->list(current_list()).addresses.at(static_cast<std::size_t>(row))));
        else
          fill_lists();
        select_row(row);
      },
      Qt::QueuedConnection);
}

void SitesPage::check_all() {
  if (!draft_) return;
  // The draft is laid over the addresses in use, so unsaved addresses are checked as well.
  const ServiceAddresses addresses = draft_->applied_to(parts_.addresses_in_use());
  std::vector<SiteTarget> targets = engine_site_targets(*parts_.engines, addresses);
  // The information page is checked as one more target, with its own page recogniser.
  targets.push_back(
      {"info_page", SiteKind::info_page, addresses.info_page,
       [](const std::string& a, int t) { return probe_page(a, t, info_page_recognised); }});
  start_check(std::move(targets));
}

void SitesPage::check_list(std::size_t index) {
  if (!draft_) return;
  const SiteListDraft& list = draft_->list(index);
  std::vector<SiteTarget> targets;
  // An information-page list is checked only at its first address.
  if (list.kind == SiteKind::info_page) {
    targets.push_back(
        {list.key, SiteKind::info_page, list.addresses.front(),
         [](const std::string& a, int t) { return probe_page(a, t, info_page_recognised); }});
  } else {
    const ServiceAddresses addresses = draft_->applied_to(parts_.addresses_in_use());
    // Targets are built for every engine and then filtered by name to this list's key.
    for (SiteTarget& target : engine_site_targets(*parts_.engines, addresses))
      if (target.name == list.key) targets.push_back(std::move(target));
  }
  start_check(std::move(targets));
}

void SitesPage::start_check(std::vector<SiteTarget> targets) {
  // Each target's old report is dropped so that "检测中…" shows, and its list is marked judged; the
  // marks of lists outside this check stay as they were.
  checking_.clear();
  for (const SiteTarget& target : targets) {
    reports_.erase({target.name, target.address});
    checking_.insert({target.name, target.address});
    judged_.insert(target.name);
  }
  const int timeout = parts_.addresses_in_use().timeout_seconds;
  // Each report reaches the page as its address answers: a stalled mirror
  // does not hold back the others' results, nor the mark of their list.
  check_job_.start(
      [this, targets = std::move(targets), timeout](const BackgroundJob::Context& context) {
        // Reports are handed back through context.post to take_report() instead of touching the
        // page's maps from inside the job.
        check_sites(targets, kParallelChecks, timeout, [this, &context](const SiteReport& report) {
          context.post([this, report] { take_report(report); });
        });
      },
      [this] { check_ended(QStringLiteral("检测完成（未保存的地址也已检测）")); });
  // A second check cannot start while this one runs; only stopping it can.
  button(QStringLiteral("检测"))->setEnabled(false);
  button(QStringLiteral("检测本引擎"))->setEnabled(false);
  button(QStringLiteral("停止检测"))->setEnabled(true);
  show_status(QStringLiteral("正在检测…（每个地址最多等待 ") + QString::number(timeout) +
              QStringLiteral(" 秒，可随时停止）"));
  // Redraws the current list so that its checked rows read "检测中…".
  fill_table();
}

void SitesPage::take_report(SiteReport report) {
  const AddressKey key{report.name, report.address};
  checking_.erase(key);
  // A newer report for the same list key and address replaces the older one.
  reports_[key] = std::move(report);
  // The report is kept even without a draft, though nothing is drawn.
  if (!draft_) return;
  // Only what this report changes is redrawn: an address being edited in
  // the table keeps its editor.
  for (std::size_t i = 0; i < draft_->size(); ++i) {
    const SiteListDraft& list = draft_->list(i);
    // Every list with this key is redrawn, and only the current list's table rows change.
    if (list.key != key.first) continue;
    show_list_entry(i);
    if (i != current_list()) continue;
    for (std::size_t row = 0; row < list.addresses.size(); ++row)
      if (list.addresses[row] == key.second)
        show_report(static_cast<int>(row), key.first, key.second);
  }
}

void SitesPage::check_ended(const QString& status) {
  // After a stop, addresses that never answered show blank rather than "检测中…".
  checking_.clear();
  button(QStringLiteral("检测"))->setEnabled(true);
  button(QStringLiteral("检测本引擎"))->setEnabled(true);
  button(QStringLiteral("停止检测"))->setEnabled(false);
  show_status(status);
  fill_lists();
}

void SitesPage::stop_check() {
  check_job_.stop();
  check_ended(QStringLiteral("检测已停止"));
}

void SitesPage::save() {
  // Saving waits while a load or an earlier save is running.
  if (!draft_ || file_job_.running()) return;
  if (!draft_->changed()) {
    show_status(QStringLiteral("没有要保存的修改"));
    return;
  }
  button(QStringLiteral("保存"))->setEnabled(false);
  show_status(QStringLiteral("正在保存…"));
  // The job gets copies of the file snapshot and the changes, so later edits do not alter what it
  // writes.
  file_job_.start([read = file_, changes = draft_->changes()](
                      const BackgroundJob::Context&) { return save_services_file(read, changes); },
                  [this](SaveResult result) {
                    button(QStringLiteral("保存"))->setEnabled(true);
                    if (!result.saved) {
                      show_status(QStringLiteral("没有保存：") + from_std(result.error), true);
                      return;
                    }
                    // The written snapshot becomes the base for the next save.
                    file_ = std::move(result.snapshot);
                    // The running program takes the saved addresses; the status says from the next
                    // search on.
                    parts_.use_addresses(draft_->applied_to(parts_.addresses_in_use()));
                    // Clears the changed flags, so the "*" marks go on the redraw below.
                    draft_->mark_saved();
                    fill_lists();
                    show_status(QStringLiteral("已保存到 ") + QString::fromLocal8Bit(file_.path) +
                                QStringLiteral("，下一次搜索起使用新地址"));
                  });
}

bool SitesPage::may_leave(const QString& leaving_for) {
  // Without a draft or unsaved changes, leaving needs no question.
  if (!draft_ || !draft_->changed()) return true;
  const bool drop = parts_.hooks->question(
      kTitle, QStringLiteral("站点设置有未保存的修改，") + leaving_for +
                  QStringLiteral("会放弃这些修改。\n确定放弃吗？（取消：留在本页，可以先保存）"));
  // Only a confirmed drop reverts; on cancel the draft stays and the caller must not go on.
  if (drop) drop_changes();
  return drop;
}

void SitesPage::drop_changes() {
  if (!draft_) return;
  draft_->revert();
  show_refusal(std::nullopt);
  // The reverted lists may hold other addresses than were checked, so every mark is dropped.
  judged_.clear();
  fill_lists();
  show_status(QStringLiteral("已放弃未保存的修改"));
}

}  // namespace trovix
