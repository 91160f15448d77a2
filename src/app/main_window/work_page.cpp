/*
 * Builds the work page's widgets at fixed form coordinates and returns them as a WorkPage of
 * pointers. The search page gets one radio button per offered engine, all in one exclusive button
 * group together with "全部引擎", and button i is created for offered()[i] so that index maps a button
 * back to its engine. The secondary page only creates the filter controls and leaves them empty.
 * checked_engine and all_engines_checked later read the user's choice back from those buttons.
 */
#include "app/main_window/work_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <algorithm>

#include "app/common/click_label.h"
#include "app/common/form.h"
#include "app/common/gui_text.h"
#include "app/common/pictures.h"
#include "app/common/tab_control.h"
#include "app/main_window/more_engines.h"
#include "search/search_controller.h"

namespace trovix {

namespace {

// A widget rectangle: x, y, width and height in the parent widget's coordinates.
struct Place {
  int x, y, w, h;
};

// The form's places of the engine radio buttons, two to a line; an engine
// past them continues the grid.
constexpr std::array<Place, 6> kEnginePlaces{{
    {11, 89, 88, 32},
    {115, 88, 88, 32},
    {12, 121, 96, 32},
    {116, 122, 88, 32},
    {13, 155, 96, 32},
    {116, 156, 80, 32},
}};

// Indexes 0 to 5 get the form's hand-placed rectangles. Later ones follow a computed grid: even
// indexes go in the left column at x 12, odd ones at x 116, and the row is index / 2 at y = 89 +
// 33 * row. For example, index 6 gives {12, 188, 96, 32} and index 7 gives {116, 188, 96, 32}.
Place engine_place(std::size_t index) {
  if (index < kEnginePlaces.size()) return kEnginePlaces[index];
  const int line = static_cast<int>(index / 2);
  return {index % 2 == 0 ? 12 : 116, 89 + 33 * line, 96, 32};
}

// Right of the side panel's two tabs, in the strip above the search page.
constexpr Place kAllEnginesPlace{146, 0, 76, 22};

// Fills work's search-page fields: the keyword box, the usage note, the engine buttons (appended
// to work.engines), the all-engines choice, the two link pictures, and the search and pause
// buttons.
void build_search_page(QWidget* tab_page, const EngineList& engine_list, WorkPage& work) {
  auto* group = place<QGroupBox>(tab_page, u"分组框1", {1, 22, 217, 235});

  place<QLabel>(group, u"透明标签5", {8, 10, 104, 25}, QStringLiteral("请输入检索关键词："));
  work.keyword_box =
      place<QLineEdit>(group, u"编辑框2", {25, 41, 168, 36}, from_utf8(kKeywordPlaceholder));
  work.usage_note =
      place<ClickLabel>(group, u"透明标签4", {125, 11, 48, 24}, QStringLiteral("使用说明"));
  work.usage_note->setCursor(Qt::PointingHandCursor);
  work.usage_note->setStyleSheet(QStringLiteral("color: #1a5fb4; text-decoration: underline;"));

  // Being exclusive means checking any engine button, or the all-engines choice added below,
  // unchecks every other.
  auto* engines = new QButtonGroup(group);
  engines->setExclusive(true);
  // One button per offered engine, 单选框1 … in the list's order.
  const std::vector<const EngineRow*>& offered = engine_list.offered();
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const EngineRow& engine = *offered[i];
    // The number is 1-based and is used both in the object name and as the group id, so
    // offered()[0] becomes 单选框1 with id 1.
    const int number = static_cast<int>(i) + 1;
    const Place at = engine_place(i);
    const QByteArray name = QByteArrayLiteral("单选框") + QByteArray::number(number);
    auto* button = place<QRadioButton>(
        group, QString::fromUtf8(name), {at.x, at.y, at.w, at.h},
        QString::fromUtf8(engine.caption.data(), static_cast<qsizetype>(engine.caption.size())));
    work.engines.push_back(button);
    engines->addButton(button, number);
  }
  // Its parent is the tab page's parent widget, not the group box, so kAllEnginesPlace is in that
  // widget's coordinates and the button lies outside the group.
  work.all_engines = place<QRadioButton>(
      tab_page->parentWidget(), u"全部引擎",
      {kAllEnginesPlace.x, kAllEnginesPlace.y, kAllEnginesPlace.w, kAllEnginesPlace.h},
      QStringLiteral("全部引擎"));
  work.all_engines->setToolTip(
      QStringLiteral("同时搜索所有已设置站点的引擎，同一资源合并为一行，来源列出各引擎"));
  // Added without an id, so Qt gives it an automatic negative id that cannot clash with the
  // engines' 1-based ids.
  engines->addButton(work.all_engines);
  // The second engine is the one checked at start (the first when it is alone).
  if (!work.engines.empty())
    work.engines[std::min<std::size_t>(1, work.engines.size() - 1)]->setChecked(true);

  // The two link pictures, each 19 by 10 pixels, are stored in website_pictures in this order:
  // 图片框1, then 图片框3.
  const std::array<std::array<int, 2>, 2> picture_places{{{189, 90}, {186, 155}}};
  const std::array<QStringView, 2> picture_names{u"图片框1", u"图片框3"};
  for (std::size_t i = 0; i < 2; ++i) {
    auto* picture = place<ClickLabel>(group, picture_names[i],
                                      {picture_places[i][0], picture_places[i][1], 19, 10});
    picture->setPixmap(link_badge(19, 10));
    picture->setCursor(Qt::PointingHandCursor);
    work.website_pictures[i] = picture;
  }

  work.search_button =
      place<QPushButton>(group, u"按钮1", {13, 193, 88, 32}, QStringLiteral("搜索"));
  work.pause_button =
      place<QPushButton>(group, u"按钮2", {122, 192, 80, 32}, QStringLiteral("暂停"));
}

// Creates the filter controls of the secondary page and stores them in work. The unnamed labels
// are captions only and are not kept.
void build_secondary_page(QWidget* tab_page, WorkPage& work) {
  auto* group = place<QGroupBox>(tab_page, u"分组框8", {3, 23, 216, 232});
  place<QLabel>(group, {}, {8, 12, 128, 24}, QStringLiteral("请输入二次检索关键词："));
  work.secondary_usage_note =
      place<ClickLabel>(group, {}, {151, 12, 56, 24}, QStringLiteral("使用说明"));
  work.secondary_usage_note->setCursor(Qt::PointingHandCursor);
  work.secondary_usage_note->setStyleSheet(
      QStringLiteral("color: #1a5fb4; text-decoration: underline;"));
  work.secondary_keyword_box = place<QLineEdit>(group, u"编辑框10", {8, 40, 200, 32});
  // The placeholder shows the filter syntax: words, a leading minus to exclude, and quoted
  // phrases.
  work.secondary_keyword_box->setPlaceholderText(QStringLiteral("筛选标题：词 -排除 \"短语\""));
  work.secondary_keyword_box->setClearButtonEnabled(true);

  place<QLabel>(group, {}, {8, 80, 28, 26}, QStringLiteral("大小"));
  work.min_size_box = place<QLineEdit>(group, u"起始大小", {36, 80, 76, 26});
  work.min_size_box->setPlaceholderText(QStringLiteral("如 700MB"));
  place<QLabel>(group, {}, {116, 80, 16, 26}, QStringLiteral("至"));
  work.max_size_box = place<QLineEdit>(group, u"结束大小", {132, 80, 76, 26});
  work.max_size_box->setPlaceholderText(QStringLiteral("如 4GB"));

  work.valid_only_box =
      place<QCheckBox>(group, u"只看有效", {8, 112, 96, 24}, QStringLiteral("只看有效"));
  work.unique_box =
      place<QCheckBox>(group, u"去除重复", {112, 112, 96, 24}, QStringLiteral("去除重复"));

  // The count and the hint start empty here.
  work.filter_count = place<QLabel>(group, u"筛选计数", {8, 140, 200, 22});
  work.filter_hint = place<QLabel>(group, u"筛选提示", {8, 162, 200, 64});
  // The hint wraps and starts at the top left of its 64-pixel-high box, in red.
  work.filter_hint->setWordWrap(true);
  work.filter_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  work.filter_hint->setStyleSheet(QStringLiteral("color: #c01c28;"));
}

}  // namespace

// Lays out the results table (832 pixels wide) on the left, the side tabs to its right at x 832,
// and the log group below the tabs at y 260.
WorkPage build_work_page(QWidget* page, const EngineList& engines) {
  WorkPage work;
  work.results = place<QTableView>(page, u"超级列表框1", {0, 24, 832, 456});

  work.side_tabs = place<TabControl>(page, u"高级选择夹2", {832, 0, 224, 256});
  build_search_page(work.side_tabs->add_page(QStringLiteral("搜索面板")), engines, work);
  build_secondary_page(work.side_tabs->add_page(QStringLiteral("二次处理")), work);
  // This has to come after the second add_page, because a sibling widget created later is stacked
  // above earlier ones.
  work.all_engines->raise();  // above every page: the choice is seen from both
  build_more_engines(page, engines, work);
  // Called last, after build_more_engines, so the page opens on the search tab.
  work.side_tabs->show_page(QStringLiteral("搜索面板"));

  auto* log_group =
      place<QGroupBox>(page, u"分组框2", {832, 260, 224, 220}, QStringLiteral("工作日志："));
  work.log_box = place<QPlainTextEdit>(log_group, u"编辑框1", {1, 22, 215, 198});
  // Read-only, so the user cannot type into the log.
  work.log_box->setReadOnly(true);
  return work;
}

// A defined engine reported by checked_defined_engine takes precedence. Otherwise the first
// checked button is mapped by index into offered(). The loop stops at the shorter of the two
// lists, so a list of a different length cannot index past either. When "全部引擎" is checked, no
// engine button is, so the result is nullptr.
const EngineRow* checked_engine(const WorkPage& page, const EngineList& engines) {
  if (const EngineRow* defined = checked_defined_engine(page, engines)) return defined;
  const std::vector<const EngineRow*>& offered = engines.offered();
  for (std::size_t i = 0; i < page.engines.size() && i < offered.size(); ++i)
    if (page.engines[i]->isChecked()) return offered[i];
  return nullptr;
}

// False when the page has no all-engines button, as well as when it is unchecked.
bool all_engines_checked(const WorkPage& page) {
  return page.all_engines != nullptr && page.all_engines->isChecked();
}

}  // namespace trovix
