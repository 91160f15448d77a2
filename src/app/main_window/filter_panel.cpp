/*
 * Connects the secondary page's filter boxes to the results model. Each edit or engine change
 * rereads the boxes into a CompiledFilter and asks the model to refilter; the model's caught_up
 * then calls apply, which fixes the selection, hints and count. The model's row filter calls back
 * into this panel and returns no row list while the filter is inactive. The destructor removes
 * that callback if the model still exists.
 */
#include "app/main_window/filter_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "app/common/click_label.h"
#include "app/common/desktop_hooks.h"
#include "app/common/gui_text.h"
#include "app/main_window/results_view.h"
#include "app/main_window/work_page.h"

namespace trovix {

namespace {

const QString kUsageTitle = QStringLiteral("温馨提示：");
const QString kUsage = QStringLiteral(
    "二次处理在本次结果中即时筛选，不删除任何结果：\n"
    "· 标题要包含框中的每个词，词之间用空格分开，字母不分大小写；\n"
    "· 词前加“-”排除含该词的结果，如：1080p -预告；\n"
    "· 双引号里的短语算一个词，如：\"第八季 1080p\"；\n"
    "· 大小：填写起止大小，如 700MB 至 4.5GB（B、KB、MB、GB、TB，可带小数），"
    "填写后大小未知的结果不显示；\n"
    "· 只看有效：网盘引擎只显示状态为“有效”的结果；\n"
    "· 去除重复：磁力链接特征码或分享地址相同的结果只显示第一条。\n"
    "点击表头排序后筛选照样有效；导出时只导出显示的结果。");

}  // namespace

// E.g. (3, 10) gives "显示 3 / 共 10 条".
QString filter_count_text(int shown, int total) {
  return QStringLiteral("显示 %1 / 共 %2 条").arg(shown).arg(total);
}

FilterPanel::FilterPanel(Parts parts, QObject* parent)
    : QObject(parent), parts_(parts), model_(parts.model) {
  const WorkPage& page = *parts_.page;
  const auto changed = [this] {
    read_boxes();
    // Refiltering ends in caught_up, which runs apply, so the count and hints follow every
    // keystroke.
    parts_.model->refilter();  // then apply(), from the model's caught_up
  };
  for (QLineEdit* box : {page.secondary_keyword_box, page.min_size_box, page.max_size_box})
    connect(box, &QLineEdit::textChanged, this, changed);
  for (QCheckBox* box : {page.valid_only_box, page.unique_box})
    connect(box, &QCheckBox::toggled, this, changed);
  std::vector<QRadioButton*> choices = page.engines;
  // The "all engines" button, when present, also changes whether "只看有效" applies.
  if (page.all_engines != nullptr) choices.push_back(page.all_engines);
  for (QRadioButton* engine : choices) {
    connect(engine, &QRadioButton::toggled, this, [this, changed] {
      update_valid_only();
      changed();
    });
  }
  // Another defined engine under "更多引擎" may list share states or not.
  connect(page.defined_engines, &QComboBox::currentIndexChanged, this, [this, changed] {
    update_valid_only();
    changed();
  });
  connect(parts_.model, &ResultsModel::caught_up, this, &FilterPanel::apply);
  connect(page.secondary_usage_note, &ClickLabel::pressed, this, &FilterPanel::show_usage);
  // The valid-only box's enabled state must be set before the first read, because read_boxes
  // counts the box only while it is enabled.
  update_valid_only();
  read_boxes();
  parts_.model->set_row_filter([this](const ResultsList& list) -> std::optional<std::vector<int>> {
    if (!filter_.active()) return std::nullopt;
    // Returning nullopt makes the model show every row. Otherwise the rows come from the list, the
    // filter and the columns the list's engines provide.
    return trovix::shown_rows(list, filter_, filter_columns_of(list, *parts_.engines));
  });
}

FilterPanel::~FilterPanel() {
  // The QPointer is null if the model was destroyed first, so no call reaches a deleted model.
  if (model_) model_->set_row_filter({});
}

void FilterPanel::update_valid_only() {
  // Only the cloud-disk engines list a share state; the merged list holds
  // their rows among the others.
  const EngineRow* engine = checked_engine(*parts_.page, *parts_.engines);
  // The box is enabled with all engines checked, or with a cloud-disk engine checked; with no
  // engine checked it is disabled.
  parts_.page->valid_only_box->setEnabled(
      all_engines_checked(*parts_.page) ||
      (engine != nullptr && engine->kind == EngineKind::cloud_disk));
}

// A checked but disabled valid-only box reads as unchecked, e.g. after switching from a cloud-disk
// engine to another kind.
void FilterPanel::read_boxes() {
  const WorkPage& page = *parts_.page;
  // Read as the command line reads its options, so both take the same input.
  filter_ = read_filter(
      {.words = to_utf8(page.secondary_keyword_box->text()),
       .min_size = to_utf8(page.min_size_box->text()),
       .max_size = to_utf8(page.max_size_box->text()),
       .valid_only = page.valid_only_box->isEnabled() && page.valid_only_box->isChecked(),
       .unique = page.unique_box->isChecked()});
}

void FilterPanel::apply() {
  const WorkPage& page = *parts_.page;
  const ResultsModel& model = *parts_.model;
  // A row the table does not show cannot stay the one the actions work on.
  const int selected = parts_.results->selected_row();
  // `selected` is a list row; a negative table row means the filter hides it, so the selection is
  // cleared.
  if (selected >= 0 && selected < model.list_rows() && model.table_row(selected) < 0)
    parts_.results->select_row(-1);

  QStringList hints;
  // The filter's own problems come first, then those about columns the current results lack, one
  // per line. No problems leaves the hint empty.
  for (const FilterProblem problem : filter_.problems)
    hints << from_gbk(filter_problem_text(problem));
  for (const FilterProblem problem :
       column_problems(filter_, filter_columns_of(*parts_.results, *parts_.engines)))
    hints << from_gbk(filter_problem_text(problem));
  page.filter_hint->setText(hints.join(QLatin1Char('\n')));

  // rowCount is what the table shows and list_rows is everything held: 120 shown of 500 gives "显示
  // 120 / 共 500 条".
  shown_ = model.rowCount();
  total_ = model.list_rows();
  page.filter_count->setText(filter_count_text(shown_, total_));
  emit applied(shown_, total_);
}

void FilterPanel::show_usage() const {
  parts_.hooks->message(QMessageBox::Information, kUsageTitle, kUsage);
}

}  // namespace trovix
