// The sites page over engines defined as data files: a sound definition's
// sites are listed and checked like a built-in engine's; a definition with
// problems is listed after them, greyed, never current, its problems in its
// tip and in the problems box, and every other list keeps working.
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cstdlib>

#include "app/common/tab_control.h"
#include "app/defined_engines_fixture.h"
#include "app/sites/sites_page.h"
#include "support/simulator_suite.h"

namespace trovix::testing {
namespace {

class DefinedSitesTest : public SimulatorSuite<DefinedEnginesWindowTest> {
 protected:
  void SetUp() override {
    DefinedEnginesWindowTest::SetUp();
    setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
    write_definition("a_good.toml", d1_definition("d1bt", "种子站D1", http("/d1/")));
    write_definition("b_broken.toml", broken_definition());
    open_window();
    page_ = window_->sites_page();
    page_->set_services_file((temp_ / "services.ini").string());
    window_->show();
    ASSERT_TRUE(window_->main_tabs()->show_page(QStringLiteral("站点设置")));
    ASSERT_TRUE(wait_until([this] { return page_->loaded() && !page_->busy(); }));
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    DefinedEnginesWindowTest::TearDown();
  }

  // The entry whose text starts with `caption`, -1 when none does.
  int entry_of(const QString& caption) const {
    for (int i = 0; i < page_->lists()->count(); ++i)
      if (page_->lists()->item(i)->text().startsWith(caption)) return i;
    return -1;
  }

  SitesPage* page_ = nullptr;
};

TEST_F(DefinedSitesTest, ADefinedEnginesSitesAreListedAndCheckedLikeABuiltInOnes) {
  const int entry = entry_of(QStringLiteral("种子站D1"));
  ASSERT_GT(entry, entry_of(QStringLiteral("网盘引擎2")));  // after the built-in engines
  page_->lists()->setCurrentRow(entry);
  ASSERT_EQ(page_->table()->rowCount(), 1);
  EXPECT_EQ(page_->table()->item(0, 0)->text(), QString::fromStdString(http("/d1/")));
  // Its own sites are real: not marked as a placeholder still to be set.
  EXPECT_FALSE(page_->lists()->item(entry)->text().contains(QStringLiteral("未设置")));

  page_->button(QStringLiteral("检测本引擎"))->click();
  ASSERT_TRUE(wait_until([this] { return !page_->busy(); }, 60000));
  EXPECT_EQ(page_->table()->item(0, 1)->text(), QStringLiteral("正常"));
  EXPECT_TRUE(page_->lists()->item(entry)->text().contains(QStringLiteral("✓ 有可用地址")));
}

TEST_F(DefinedSitesTest, ABrokenDefinitionIsListedWithItsProblemsAndNeverBecomesCurrent) {
  const int entry = entry_of(QStringLiteral("坏定义"));
  ASSERT_EQ(entry, page_->lists()->count() - 1);
  QListWidgetItem* item = page_->lists()->item(entry);
  EXPECT_TRUE(item->text().contains(QStringLiteral("未启用")));
  EXPECT_EQ(item->flags(), Qt::NoItemFlags);
  const QString file = QString::fromStdString((folder_ / "b_broken.toml").string());
  const QString address_problem =
      file + QStringLiteral(":5: site \"ftp://127.0.0.1/\" is not an http or https address");
  EXPECT_TRUE(item->toolTip().contains(address_problem)) << item->toolTip().toStdString();
  EXPECT_TRUE(item->toolTip().contains(file + QStringLiteral(":8: unknown template variable")));
  EXPECT_TRUE(page_->problems()->toPlainText().contains(address_problem));

  // Neither a click nor the keys make it current: the lists' buttons never
  // act on it. The entries before it work as before.
  page_->lists()->setCurrentRow(entry - 1);
  QTest::keyClick(page_->lists(), Qt::Key_Down);
  EXPECT_EQ(page_->lists()->currentRow(), entry - 1);
  QTest::mouseClick(page_->lists()->viewport(), Qt::LeftButton, {},
                    page_->lists()->visualItemRect(item).center());
  EXPECT_EQ(page_->lists()->currentRow(), entry - 1);
  EXPECT_EQ(page_->table()->rowCount(), 1);
}

}  // namespace
}  // namespace trovix::testing
