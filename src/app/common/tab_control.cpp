/*
 * A tab strip sits above full-size page widgets, one per tab in the order added. A page is looked
 * up by its caption, and the bar's current index decides the one visible page. The bar is raised
 * after every change to stay above the pages.
 */
#include "app/common/tab_control.h"

#include <QTabBar>
#include <utility>

namespace trovix {

namespace {
constexpr int kStripHeight = 22;  // the pages' controls start at 22 to 24 pixels
}

TabControl::TabControl(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  bar_->setFixedHeight(kStripHeight);
  connect(bar_, &QTabBar::currentChanged, this, &TabControl::tab_changed);
}

QWidget* TabControl::add_page(const QString& caption, const QString& tooltip) {
  auto* page = new QWidget(this);
  page->setGeometry(rect());
  // The page is stored before addTab, because the first addTab emits currentChanged and
  // tab_changed then reads pages_ at that index.
  pages_.push_back({caption, page});
  // The first tab becomes the current one here, which names it.
  const int index = bar_->addTab(caption);
  if (!tooltip.isEmpty()) bar_->setTabToolTip(index, tooltip);
  bar_->adjustSize();
  // adjustSize may change the height, so it is fixed again.
  bar_->setFixedHeight(kStripHeight);
  bar_->raise();
  // Later tabs do not change the current index, so this hides the newly added page.
  show_only(bar_->currentIndex());
  return page;
}

QWidget* TabControl::page(const QString& name) const {
  // With duplicate captions, the first page added wins.
  for (const Page& page : pages_)
    if (page.name == name) return page.widget;
  return nullptr;
}

bool TabControl::show_page(const QString& name) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i].name != name) continue;
    bar_->setCurrentIndex(static_cast<int>(i));
    return true;
  }
  return false;
}

void TabControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const Page& page : pages_) page.widget->setGeometry(rect());
  bar_->raise();
}

void TabControl::tab_changed(int index) {
  show_only(index);
  // An index of -1, meaning no current tab, gives an empty name.
  const QString shown = index >= 0 && index < static_cast<int>(pages_.size())
                            ? pages_[static_cast<std::size_t>(index)].name
                            : QString();
  const QString left = std::exchange(current_, shown);
  emit page_changed(current_, left);
}

void TabControl::show_only(int index) {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    pages_[i].widget->setVisible(static_cast<int>(i) == index);
  bar_->raise();
}

}  // namespace trovix
