// The "站点设置" page of the main window over a services file in a temporary
// folder and the site simulator: editing the lists (refusals shown beside
// them), the check, the save that the next search uses, reloading, unsaved
// changes, and the log's first-run lines.
#include "app/sites/sites_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/app_fixture.h"
#include "app/common/tab_control.h"
#include "app/main_window/startup.h"
#include "search/engine_sites.h"
#include "sites/sites_draft.h"
#include "support/simulator_suite.h"
#include "web/codec.h"

namespace trovix::testing {
namespace {

// Reads the whole file in binary mode, so the save test compares bytes exactly, with no
// line-ending translation.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

// Writes through a temporary binary stream that replaces any earlier contents and closes at the
// end of the statement, so the whole text is on disk before the next step reads it.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test starts with the 站点设置 tab shown and loaded over a services file in which one engine is
// set, one line has no "=", and one section the page does not edit; saving must keep all of these.
class SitesPageTest : public SimulatorSuite<WindowTest> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // XDG_CONFIG_HOME points under the temporary folder, so any configuration looked up through it
    // stays inside this test's folder. TearDown unsets it.
    setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
    file_ = temp_ / "services.ini";
    file_text_ = "# my sites\n[sites]\nengine2 = " + http("/e2/") +
                 "   ; the one that works\nnot a key line\n\n[mine]\nkept = yes\n";
    write_text(file_, file_text_);
    // The question hook takes the place of the confirmation box. It records each question's text
    // and returns answer_, so a test can count prompts and choose whether to stay or drop the
    // edit.
    window_->hooks().question = [this](const QString&, const QString& text) {
      questions_.push_back(text);
      return answer_;
    };
    page_ = window_->sites_page();
    // The file is set before the tab is shown, so the first load reads it. The wait covers a load
    // that may still be busy when show_page returns.
    page_->set_services_file(file_.string());
    window_->show();
    ASSERT_TRUE(window_->main_tabs()->show_page(QStringLiteral("站点设置")));
    ASSERT_TRUE(wait_until([this] { return page_->loaded() && !page_->busy(); }));
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    WindowTest::TearDown();
  }

  // Row index 0 is engine 1 in these tests; select_list(4) edits engine 5's list.
  void select_list(int index) { page_->lists()->setCurrentRow(index); }
  // Column 0 holds addresses, 1 the check result, 2 the time and 3 the detail. Every row must have
  // an item in the column read, since item() is dereferenced.
  QStringList table_column(int column) const {
    QStringList cells;
    for (int row = 0; row < page_->table()->rowCount(); ++row)
      cells << page_->table()->item(row, column)->text();
    return cells;
  }
  // Goes through the new-address field and the 添加 button, as a user would, so a refusal shows in
  // the refusal label rather than as a return value.
  void add(const std::string& address) {
    page_->new_address()->setText(QString::fromStdString(address));
    page_->button(QStringLiteral("添加"))->click();
  }
  // Finds a button by its caption and clicks it. The caption is UTF-16, so the Chinese literals
  // pass through unchanged.
  void click(const char16_t* caption) { page_->button(QString::fromUtf16(caption))->click(); }
  void select_row(int row) { page_->table()->selectRow(row); }
  // The window's engine numbered `number` and its first site now in use.
  const EngineRow& engine(int number) const { return *window_->engines().by_number(number); }
  // Reads the window's addresses, not the page's draft, so it shows only what a save has put into
  // effect.
  std::string first_site(int number) const {
    return engine_sites(window_->addresses(), engine(number)).front();
  }

  std::filesystem::path file_;
  std::string file_text_;
  SitesPage* page_ = nullptr;
  // Every question asked through the hook, in order. Tests compare its size to count prompts.
  std::vector<QString> questions_;
  // false answers "stay" and keeps the edit; true drops it.
  bool answer_ = false;
};

TEST_F(SitesPageTest, AddsRemovesReordersAndRefusesBesideTheList) {
  // Engine 1 starts on its placeholder address, and its caption says 未设置.
  select_list(0);
  EXPECT_EQ(table_column(0), QStringList{QStringLiteral("http://engine1.invalid/")});
  EXPECT_TRUE(page_->lists()->item(0)->text().contains(QStringLiteral("未设置")));

  // Two refused forms: a space in the host, and a non-ASCII host whose refusal mentions the xn--
  // form. Neither adds a row, so only the placeholder remains.
  add("http://a b/");
  EXPECT_TRUE(page_->refusal()->text().contains(QStringLiteral("空格")));
  add("http://中文.example/");
  EXPECT_TRUE(page_->refusal()->text().contains(QStringLiteral("xn--")));
  EXPECT_EQ(page_->table()->rowCount(), 1);

  add(http("/e1"));  // engine 1 joins its paths after a "/"; the placeholder goes
  EXPECT_TRUE(page_->refusal()->text().isEmpty());
  EXPECT_EQ(table_column(0), QStringList{QString::fromStdString(http("/e1/"))});
  // After the first accepted add the caption ends in "*" and no longer says 未设置.
  EXPECT_TRUE(page_->lists()->item(0)->text().endsWith(u'*'));
  EXPECT_FALSE(page_->lists()->item(0)->text().contains(QStringLiteral("未设置")));
  // Adding the old placeholder address back keeps it as a second row below the new one.
  add("http://engine1.invalid/");
  EXPECT_EQ(table_column(0), (QStringList{QString::fromStdString(http("/e1/")),
                                          QStringLiteral("http://engine1.invalid/")}));

  // 下移 brings the same address back down, which shows that the selection followed the row when 上移
  // moved it.
  select_row(1);
  click(u"上移");
  EXPECT_EQ(table_column(0).front(), QStringLiteral("http://engine1.invalid/"));
  click(u"下移");
  EXPECT_EQ(table_column(0).front(), QString::fromStdString(http("/e1/")));

  // Edited in place: a refused text goes back to the address it replaced.
  page_->table()->item(1, 0)->setText(QStringLiteral("ftp://elsewhere/"));
  // The refusal shows at once, but the cell goes back to its old text only later, hence the wait.
  EXPECT_FALSE(page_->refusal()->text().isEmpty());
  ASSERT_TRUE(wait_until(
      [this] { return page_->table()->item(1, 0)->text() == u"http://engine1.invalid/"; }));
  // An accepted in-place edit is treated like an add: http("/mirror") gains its trailing "/".
  page_->table()->item(1, 0)->setText(QString::fromStdString(http("/mirror")));
  ASSERT_TRUE(wait_until([this] {
    return page_->table()->item(1, 0)->text() == QString::fromStdString(http("/mirror/"));
  }));

  // Deleting row 0 leaves only the mirror. The second delete is refused because a list may not
  // become empty, and the refusal label says so.
  select_row(0);
  click(u"删除");
  EXPECT_EQ(table_column(0), QStringList{QString::fromStdString(http("/mirror/"))});
  click(u"删除");  // the last address stays
  EXPECT_EQ(page_->table()->rowCount(), 1);
  EXPECT_FALSE(page_->refusal()->text().isEmpty());

  // Engine 1 was on its placeholder when loaded, so restoring the default makes the draft equal
  // the loaded one again.
  click(u"恢复默认");
  EXPECT_FALSE(page_->draft()->changed());
}

TEST_F(SitesPageTest, TabWalksThePageDownAndScreenReadersHearCaptions) {
  // The accessible names are checked first, because screen readers announce these rather than the
  // captions.
  EXPECT_EQ(page_->lists()->accessibleName(), QStringLiteral("站点列表"));
  EXPECT_EQ(page_->table()->accessibleName(), QStringLiteral("地址表"));
  EXPECT_EQ(page_->new_address()->accessibleName(), QStringLiteral("新地址"));

  // Key clicks move focus only in an active window, so the test waits for the window system to
  // activate it.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  select_list(0);
  select_row(0);
  // Starting from the list, each Tab must land on the next widget in `order`.
  page_->lists()->setFocus();
  // 停止检测 is off while nothing is checked, so Tab passes it by.
  const QList<QWidget*> order = {page_->table(),
                                 page_->button(QStringLiteral("上移")),
                                 page_->button(QStringLiteral("下移")),
                                 page_->button(QStringLiteral("删除")),
                                 page_->button(QStringLiteral("恢复默认")),
                                 page_->button(QStringLiteral("检测本引擎")),
                                 page_->new_address(),
                                 page_->button(QStringLiteral("添加")),
                                 page_->button(QStringLiteral("检测")),
                                 page_->button(QStringLiteral("保存")),
                                 page_->button(QStringLiteral("重新载入")),
                                 page_->problems()};
  // Each Tab goes to whichever widget holds focus now. A failure names both widgets by objectName,
  // or "nothing" if focus is lost.
  for (QWidget* expected : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), expected)
        << expected->objectName().toStdString() << " expected, at "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("nothing"));
  }
}

TEST_F(SitesPageTest, ShowsTheFileAndItsProblemsLineByLine) {
  EXPECT_TRUE(page_->status()->text().contains(QString::fromStdString(file_.string())));
  EXPECT_TRUE(page_->problems()->toPlainText().contains(
      QString::fromStdString(file_.string() + ":4: line without \"=\"")));
  // The lines around the bad one still apply.
  select_list(1);
  EXPECT_EQ(table_column(0), QStringList{QString::fromStdString(http("/e2/"))});
  EXPECT_FALSE(page_->lists()->item(1)->text().contains(QStringLiteral("未设置")));
}

TEST_F(SitesPageTest, ChecksOneEngineWithTheSiteCheck) {
  select_list(0);
  const std::string ok = http("/e1/");
  const std::string changed = http("/echo/");
  // Port 1 on loopback is expected to refuse the connection, which gives the 无法访问 row.
  const std::string unreachable = "http://127.0.0.1:1/e1/";
  // The first add takes the placeholder's place, as in the first test, so the table holds exactly
  // these three addresses in this order.
  for (const std::string& address : {ok, changed, unreachable}) add(address);
  click(u"检测本引擎");
  // 停止检测 turns on only while a check runs. The Tab test shows it is off before.
  EXPECT_TRUE(page_->button(QStringLiteral("停止检测"))->isEnabled());
  ASSERT_TRUE(wait_until([this] { return !page_->busy(); }, 60000));
  EXPECT_EQ(table_column(0),
            (QStringList{QString::fromStdString(ok), QString::fromStdString(changed),
                         QString::fromStdString(unreachable)}));
  // Each row gets its own result. Column 3 gives the status code for the working address and a
  // reason for the failed one.
  EXPECT_EQ(table_column(1),
            (QStringList{QStringLiteral("正常"), QStringLiteral("已改版（没有认出页面）"),
                         QStringLiteral("无法访问")}));
  for (const QString& time : table_column(2)) EXPECT_TRUE(time.endsWith(QStringLiteral("毫秒")));
  EXPECT_TRUE(table_column(3)[0].startsWith(QStringLiteral("200")));
  EXPECT_FALSE(table_column(3)[2].isEmpty());  // why it failed
  // One 正常 row is enough for the ✓ mark on the engine's caption.
  EXPECT_TRUE(page_->lists()->item(0)->text().contains(QStringLiteral("✓ 有可用地址")));
  // Only engine 1 was checked.
  EXPECT_FALSE(page_->lists()->item(1)->text().contains(QStringLiteral("可用地址")));
}

TEST_F(SitesPageTest, EachResultShowsAsSoonAsItsAddressAnswers) {
  // The first row is /e2/, which comes from the services file.
  select_list(1);  // engine 2: a working address, then one that stalls for 20 s
  add(http("/faulty/stall/"));
  click(u"检测本引擎");
  // The 15 s limit is shorter than the stall, so row 0's result must appear while the check is
  // still running and row 1 still reads 检测中….
  ASSERT_TRUE(wait_until([this] { return table_column(1)[0] == u"正常"; }, 15000));
  EXPECT_TRUE(page_->busy());
  EXPECT_EQ(table_column(1)[1], QStringLiteral("检测中…"));
  EXPECT_TRUE(page_->lists()->item(1)->text().contains(QStringLiteral("✓ 有可用地址")));
  // The check is stopped so the stalled address does not hold up the next check.
  click(u"停止检测");

  // The longest entries, caption with every mark, are wider than the list:
  // each one cut is whole in its tip.
  select_list(0);
  // Engine 1 is still on its placeholder, so its check ends with the ✗ mark, which makes its
  // caption the longest.
  click(u"检测本引擎");
  ASSERT_TRUE(wait_until([this] { return !page_->busy(); }, 30000));
  const QFontMetrics metrics(page_->lists()->font());
  for (int i = 0; i < page_->lists()->count(); ++i) {
    const QListWidgetItem* item = page_->lists()->item(i);
    SCOPED_TRACE(item->text().toStdString());
    // Only captions wider than the list's viewport are checked. Each of them must carry its full
    // text as its tooltip.
    if (metrics.horizontalAdvance(item->text()) > page_->lists()->viewport()->width()) {
      EXPECT_EQ(item->toolTip(), item->text());
    }
  }
  EXPECT_TRUE(
      page_->lists()->item(0)->toolTip().contains(QStringLiteral("（未设置）  ✗ 无可用地址")));
}

// A mark judges the list it was given; once the list changes it says nothing.
TEST_F(SitesPageTest, AnEditedListLosesItsMark) {
  // Four kinds of edit. Each one runs after a fresh check has set the mark.
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"restore", [this] { click(u"恢复默认"); }},
      {"add", [this] { add(http("/e2/mirror/")); }},
      {"edit",
       [this] { page_->table()->item(0, 0)->setText(QString::fromStdString(http("/x/"))); }},
      {"remove",
       [this] {
         select_row(0);
         click(u"删除");
       }},
  };
  select_list(1);
  // A second address lets "remove" delete a row without hitting the rule that the last address
  // stays.
  add(http("/e2/more/"));
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    click(u"检测本引擎");
    ASSERT_TRUE(wait_until([this] { return !page_->busy(); }, 30000));
    ASSERT_TRUE(page_->lists()->item(1)->text().contains(QStringLiteral("有可用地址")));
    edit();
    // The mark may clear after the edit returns, hence the wait.
    ASSERT_TRUE(wait_until(
        [this] { return !page_->lists()->item(1)->text().contains(QStringLiteral("可用地址")); }));
    // Restoring and adding both addresses again rebuilds a two-row list, so the next round's check
    // can set the mark again.
    click(u"恢复默认");
    add(http("/e2/"));
    add(http("/e2/more/"));
  }
}

TEST_F(SitesPageTest, AStoppedCheckEndsAtOnceAndReportsNothing) {
  // The refused connection answers at once: its report would be on its way
  // to the page when the check is stopped, and must not arrive.
  select_list(4);
  // Engine 5 starts on its placeholder, so the first add replaces it and the table ends with these
  // two rows.
  add("http://127.0.0.1:1/e5");
  add("http://127.0.0.1:1/e5/mirror");
  click(u"检测");
  EXPECT_TRUE(page_->busy());
  click(u"停止检测");
  // Stopping takes effect at once: busy is false and 检测 is enabled again without any wait.
  EXPECT_FALSE(page_->busy());
  EXPECT_TRUE(page_->button(QStringLiteral("检测"))->isEnabled());
  // The 200 ms wait gives any late report time to arrive. Both result cells must still be empty.
  QTest::qWait(200);
  EXPECT_EQ(table_column(1), (QStringList{QString(), QString()}));
  EXPECT_FALSE(page_->lists()->item(4)->text().contains(QStringLiteral("可用地址")));
}

TEST_F(SitesPageTest, SaveKeepsTheFileAndTheNextSearchUsesTheNewSite) {
  select_list(0);
  add(http("/e1/"));  // in place of the placeholder
  click(u"保存");
  ASSERT_TRUE(wait_until([this] { return !page_->busy(); }));
  EXPECT_TRUE(page_->status()->text().contains(QStringLiteral("已保存")));
  // The new engine1 line goes into [sites] after its last line, including the line without "=",
  // and before the blank line ahead of [mine]. The engine2 line keeps its spaces and comment.
  EXPECT_EQ(read_text(file_), "# my sites\n[sites]\nengine2 = " + http("/e2/") +
                                  "   ; the one that works\nnot a key line\nengine1 = " +
                                  http("/e1/") + "\n\n[mine]\nkept = yes\n");
  EXPECT_FALSE(page_->draft()->changed());
  // The window already uses the saved address, read from its own addresses rather than the draft.
  EXPECT_EQ(first_site(1), http("/e1/"));

  // No restart: the next search on engine 1 lists the simulator's hits.
  ASSERT_TRUE(window_->main_tabs()->show_page(QStringLiteral("工作面板")));
  // The search is set up through the controls, as a user would.
  control<QRadioButton>("单选框1")->setChecked(true);
  control<QLineEdit>("编辑框2")->setText(QStringLiteral("demo"));
  window_->search();
  ASSERT_TRUE(wait_until([this] { return !window_->controller().running(); }, 60000));
  window_->flush_views();
  // The simulator gives 25 hits for "demo". The log is compared in GBK bytes, so the expected text
  // goes through gbk().
  EXPECT_EQ(window_->results().row_count(), 25);
  EXPECT_EQ(window_->work_log().text().find(gbk("站点还没有设置")), std::string::npos);
}

// The status line says what happened last, not what happened first.
TEST_F(SitesPageTest, TheStatusFollowsEveryStep) {
  // The save comes first so that the status begins with 已保存. Each later step must then replace it
  // with its own word.
  select_list(0);
  add(http("/e1/"));
  click(u"保存");
  ASSERT_TRUE(wait_until([this] { return !page_->busy(); }));
  ASSERT_TRUE(page_->status()->text().startsWith(QStringLiteral("已保存")));
  // The ftp address is refused, so its status is 没有添加, not 已添加.
  const std::pair<std::function<void()>, const char16_t*> steps[] = {
      {[this] { add(http("/e1/second")); }, u"已添加"}, {[this] { add("ftp://x/"); }, u"没有添加"},
      {[this] { click(u"上移"); }, u"已上移"},          {[this] { click(u"删除"); }, u"已删除"},
      {[this] { click(u"恢复默认"); }, u"已恢复默认"},
  };
  for (const auto& [step, said] : steps) {
    const QString expected = QString::fromUtf16(said);
    SCOPED_TRACE(expected.toStdString());
    step();
    EXPECT_TRUE(page_->status()->text().startsWith(expected))
        << page_->status()->text().toStdString();
  }
}

TEST_F(SitesPageTest, ReloadsAndRefusesToOverwriteAnOutsideEdit) {
  select_list(2);
  add(http("/e3"));
  // The file changes on disk after the page loaded it. The appended [sites] section sets engine3.
  write_text(file_, file_text_ + "[sites]\nengine3 = " + http("/theirs") + "\n");
  // Save refuses to overwrite: the status mentions 改过, the file keeps the outside text, and the
  // window still uses engine 3's placeholder.
  click(u"保存");
  ASSERT_TRUE(wait_until([this] { return !page_->busy(); }));
  EXPECT_TRUE(page_->status()->text().contains(QStringLiteral("改过")));
  EXPECT_EQ(read_text(file_), file_text_ + "[sites]\nengine3 = " + http("/theirs") + "\n");
  EXPECT_EQ(first_site(3), "http://engine3.invalid");

  // Reloading asks before dropping the edit, then shows the file as it is now.
  answer_ = false;
  // Answering "no" asks exactly once and leaves the edit in place.
  click(u"重新载入");
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_TRUE(page_->draft()->changed());
  answer_ = true;
  // Answering "yes" rereads the file, so engine 3 now shows the outside address.
  click(u"重新载入");
  ASSERT_TRUE(wait_until([this] { return !page_->busy(); }));
  select_list(2);
  EXPECT_EQ(table_column(0), QStringList{QString::fromStdString(http("/theirs"))});
  EXPECT_FALSE(page_->draft()->changed());
}

TEST_F(SitesPageTest, UnsavedChangesAreNotLostSilently) {
  select_list(3);
  add(http("/e4/"));
  answer_ = false;  // stay
  // With "stay" answered, the tab goes back to 站点设置. The switch-back may come after show_page
  // returns, hence the wait.
  ASSERT_TRUE(window_->main_tabs()->show_page(QStringLiteral("工作面板")));
  ASSERT_TRUE(wait_until(
      [this] { return window_->main_tabs()->current_page_name() == QStringLiteral("站点设置"); }));
  // Close is refused as well. That is two questions: one for the tab switch and one for the close.
  EXPECT_FALSE(window_->close());
  EXPECT_EQ(questions_.size(), 2u);
  EXPECT_TRUE(page_->draft()->changed());

  answer_ = true;  // drop them
  // With "drop" answered, the switch stands. The 50 ms wait lets any switch back happen before the
  // check.
  ASSERT_TRUE(window_->main_tabs()->show_page(QStringLiteral("工作面板")));
  QTest::qWait(50);
  EXPECT_EQ(window_->main_tabs()->current_page_name(), QStringLiteral("工作面板"));
  EXPECT_FALSE(page_->draft()->changed());
  // The third question is the tab switch's. The draft is unchanged by then, so the close succeeds
  // without a fourth.
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(questions_.size(), 3u);
}

// Closing the main window with unsaved changes asks first; once the user
// agrees, the program ends as at any close of the main window.
TEST_F(SitesPageTest, AConfirmedCloseEndsTheProgramWithTheExitLink) {
  // The program ender is recorded instead of ending the process, and an exit link is set so the
  // test can see that it is opened.
  Startup startup(*window_);
  std::vector<int> endings;
  startup.set_program_ender([&endings](int code) { endings.push_back(code); });
  startup.values()->exit_link = "http://127.0.0.1:9/bye";
  // The box runs an event loop of its own until it is answered.
  window_->hooks().question = [this](const QString&, const QString& text) {
    questions_.push_back(text);
    QTest::qWait(50);
    return answer_;
  };
  select_list(3);
  add(http("/e4/"));
  ASSERT_TRUE(page_->draft()->changed());

  // Staying keeps the window open, ends nothing and opens no link.
  answer_ = false;  // stay
  EXPECT_FALSE(window_->close());
  QTest::qWait(50);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(endings.empty());
  EXPECT_TRUE(opened_.empty());

  answer_ = true;  // drop them and leave
  // Agreeing ends the program with code 0 and opens the exit link once. The two questions are one
  // per close attempt.
  window_->close();
  ASSERT_TRUE(wait_until([&endings] { return !endings.empty(); }));
  EXPECT_EQ(endings, std::vector<int>{0});
  EXPECT_EQ(opened_, std::vector<QString>{QStringLiteral("http://127.0.0.1:9/bye")});
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(questions_.size(), 2u);
}

TEST_F(SitesPageTest, FirstRunLinesNameThePage) {
  const std::string hint = gbk("“站点设置”");
  // Start: no engine has a site, so a hint follows the ready lines.
  run_creation_sequence(*window_, {});
  const std::string ready = window_->work_log().text();
  EXPECT_NE(ready.find(gbk("<<<温馨提示：单机表头可按标题排序！\r\n<<<")), std::string::npos);
  EXPECT_TRUE(ready.ends_with(no_sites_line(window_->engines(), window_->addresses())));
  EXPECT_NE(ready.find(hint), std::string::npos);

  // A search on an engine still on its placeholder ends with the hint, once.
  ASSERT_TRUE(window_->main_tabs()->show_page(QStringLiteral("工作面板")));
  // The search runs on engine 3, which is still on its placeholder.
  control<QRadioButton>("单选框3")->setChecked(true);
  control<QLineEdit>("编辑框2")->setText(QStringLiteral("demo"));
  window_->search();
  ASSERT_TRUE(wait_until([this] { return !window_->controller().running(); }, 60000));
  const std::string line = unconfigured_site_line(engine(3));
  ASSERT_TRUE(wait_until([&] { return window_->work_log().text().ends_with(line); }));
  const std::string log = window_->work_log().text();
  // find and rfind meet only if the line appears exactly once.
  EXPECT_EQ(log.find(line), log.rfind(line));
  EXPECT_NE(log.find(gbk("种子引擎3的站点还没有设置")), std::string::npos);

  // With one engine set, the start has no hint.
  ServiceAddresses configured = window_->addresses();
  configured.sites[std::string(engine(2).services_key)] = {http("/e2/")};
  EXPECT_TRUE(no_sites_line(window_->engines(), configured).empty());
}

}  // namespace
}  // namespace trovix::testing
