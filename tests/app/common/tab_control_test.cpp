// The tab control: pages are found and shown by name, and a change of page
// names both the page shown and the one left, whether a click or code made it.
#include "app/common/tab_control.h"

#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "app/app_fixture.h"

namespace trovix::testing {
namespace {

TEST(TabControlTest, FindsAndShowsPagesByName) {
  TabControl tabs;
  tabs.resize(300, 200);
  QWidget* first = tabs.add_page(QStringLiteral("工作面板"), QStringLiteral("提示"));
  QWidget* second = tabs.add_page(QStringLiteral("关于软件"));
  QWidget* third = tabs.add_page(QStringLiteral("站点设置"));
  tabs.show();
  QSignalSpy changes(&tabs, &TabControl::page_changed);

  // The first page added is the one shown; each name leads to its own page.
  EXPECT_EQ(tabs.current_page_name(), QStringLiteral("工作面板"));
  EXPECT_EQ(tabs.page(QStringLiteral("工作面板")), first);
  EXPECT_EQ(tabs.page(QStringLiteral("关于软件")), second);
  EXPECT_EQ(tabs.page(QStringLiteral("站点设置")), third);
  EXPECT_EQ(tabs.page(QStringLiteral("设置")), nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(tabs.tab_bar()->tabToolTip(0), QStringLiteral("提示"));

  // An unknown name changes nothing; the shown page's own name changes nothing either.
  EXPECT_FALSE(tabs.show_page(QStringLiteral("设置")));
  EXPECT_TRUE(tabs.show_page(QStringLiteral("工作面板")));
  EXPECT_EQ(changes.count(), 0);
  EXPECT_TRUE(first->isVisible());

  ASSERT_TRUE(tabs.show_page(QStringLiteral("站点设置")));
  EXPECT_EQ(tabs.current_page_name(), QStringLiteral("站点设置"));
  EXPECT_TRUE(third->isVisible());
  EXPECT_FALSE(first->isVisible());
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes[0], (QVariantList{QStringLiteral("站点设置"), QStringLiteral("工作面板")}));

  // A click reports the same way.
  QTabBar* bar = tabs.tab_bar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(tabs.current_page_name(), QStringLiteral("关于软件"));
  EXPECT_TRUE(second->isVisible());
  EXPECT_FALSE(third->isVisible());
  ASSERT_EQ(changes.count(), 2);
  EXPECT_EQ(changes[1], (QVariantList{QStringLiteral("关于软件"), QStringLiteral("站点设置")}));
}

}  // namespace
}  // namespace trovix::testing
