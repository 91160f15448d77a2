// The window remembers: the keyword box offers the search history newest
// first, a keyword can be removed and all cleared, the switch keeps nothing
// while off, and the engine and the filter come back after a restart; a
// damaged settings file costs one log line and is replaced only by a good one.
#include "app/main_window/remembered_state.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/app_fixture.h"
#include "app/main_window/work_page.h"

namespace trovix::testing {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

class RememberTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (temp_ / "data").c_str(), 1);
    files_ = user_remembered_files();
    ASSERT_EQ(files_.settings, temp_ / "config" / "trovix" / "settings.ini");
    ASSERT_EQ(files_.history, temp_ / "data" / "trovix" / "search_history.txt");
    restart();
  }
  void TearDown() override {
    window_.reset();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    WindowTest::TearDown();
  }

  // The program closed and started again on the same files.
  void restart() {
    window_.reset();  // writes what waits
    {
      std::lock_guard lock(mutex_);
      log_.clear();
    }
    window_ = std::make_unique<MainWindow>(test_addresses(temp_), program_engines());
    record_desktop();
    window_->set_test_engine(true);
    window_->remember(files_, [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      log_.push_back(line);
    });
    window_->show();
    // Keys go where a person's would: the window active, the box focused.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  std::vector<std::string> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  const WorkPage& page() const { return window_->work_page(); }
  RememberedState& remembered() const { return *window_->remembered(); }
  QAbstractItemView* popup() const { return remembered().completer()->popup(); }
  // The lines the keyword box's list shows, top to bottom.
  QStringList offered() const {
    QStringList lines;
    if (!popup()->isVisible()) return lines;
    for (int r = 0; r < popup()->model()->rowCount(); ++r)
      lines << popup()->model()->index(r, 0).data().toString();
    return lines;
  }
  void search_for(const QString& keyword) {
    page().keyword_box->setText(keyword);
    QTest::keyClick(page().keyword_box, Qt::Key_Return);  // Enter is the Search button
    ASSERT_TRUE(wait_until(
        [this] { return !window_->controller().running() && page().search_button->isEnabled(); }));
  }
  void open_list() {
    page().keyword_box->setFocus();
    QTest::keyClick(page().keyword_box, Qt::Key_Down);
  }

  RememberedFiles files_;
  std::mutex mutex_;
  std::vector<std::string> log_;
};

TEST_F(RememberTest, TheBoxOffersTheLastKeywordsNewestFirstAfterARestart) {
  search_for(QStringLiteral("alpha"));
  search_for(QStringLiteral("beta"));
  search_for(QStringLiteral("alpha"));
  search_for(QStringLiteral("two\nlines"));  // kept whole, one entry
  restart();
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(page().keyword_box->text(), QStringLiteral("（请输入关键词）"));
  // A click in the box clears the placeholder and opens the list.
  QTest::mouseClick(page().keyword_box, Qt::LeftButton);
  ASSERT_TRUE(wait_until([this] { return popup()->isVisible(); }));
  EXPECT_EQ(offered(), (QStringList{QStringLiteral("two\nlines"), QStringLiteral("alpha"),
                                    QStringLiteral("beta")}));
  // Typing narrows it to the keywords holding the text.
  QTest::keyClicks(page().keyword_box, QStringLiteral("ET"));
  ASSERT_TRUE(wait_until([this] { return offered() == QStringList{QStringLiteral("beta")}; }));
  // Enter on a keyword searches for it (never for the half-typed text).
  QTest::keyClick(popup(), Qt::Key_Down);
  QTest::keyClick(popup(), Qt::Key_Return);
  EXPECT_EQ(page().keyword_box->text(), QStringLiteral("beta"));
  EXPECT_FALSE(popup()->isVisible());
  ASSERT_TRUE(wait_until(
      [this] { return !window_->controller().running() && page().search_button->isEnabled(); }));
  remembered().flush();
  const LoadedHistory file = load_search_history(files_.history);
  EXPECT_EQ(file.keywords, (std::vector<std::string>{"beta", "two\nlines", "alpha"}));
}

TEST_F(RememberTest, DeleteRemovesTheHighlightedKeywordAndTheMenuClearsThemAll) {
  for (const char* keyword : {"one", "two", "three"}) search_for(QString::fromUtf8(keyword));
  open_list();
  ASSERT_TRUE(wait_until([this] { return popup()->isVisible(); }));
  EXPECT_EQ(offered().size(), 3);  // the whole list, whatever the box holds
  QTest::keyClick(popup(), Qt::Key_Down);
  QTest::keyClick(popup(), Qt::Key_Down);  // "two"
  QTest::keyClick(popup(), Qt::Key_Delete);
  EXPECT_EQ(offered(), (QStringList{QStringLiteral("three"), QStringLiteral("one")}));
  EXPECT_EQ(popup()->currentIndex().data().toString(), QStringLiteral("one"));
  remembered().flush();
  EXPECT_EQ(load_search_history(files_.history).keywords,
            (std::vector<std::string>{"three", "one"}));
  QTest::keyClick(popup(), Qt::Key_Escape);

  // The box's context menu holds the clearing and the switch.
  QStringList items;
  QTimer::singleShot(0, [&items] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) items << action->text();
      menu->close();
    }
  });
  emit page().keyword_box->customContextMenuRequested({5, 5});
  EXPECT_TRUE(items.contains(QStringLiteral("清除历史"))) << items.join(u'|').toStdString();
  EXPECT_TRUE(items.contains(QStringLiteral("记住搜索历史")));

  remembered().clear_action()->trigger();
  remembered().flush();
  EXPECT_TRUE(load_search_history(files_.history).keywords.empty());
  open_list();
  EXPECT_FALSE(popup()->isVisible());
}

TEST_F(RememberTest, SwitchedOffTheHistoryIsNeitherKeptNorWritten) {
  search_for(QStringLiteral("kept"));
  QAction* history_switch = remembered().switch_action();
  EXPECT_TRUE(history_switch->isChecked());
  history_switch->setChecked(false);
  remembered().flush();
  EXPECT_TRUE(load_search_history(files_.history).keywords.empty());  // cleared at once
  fs::remove(files_.history);

  search_for(QStringLiteral("secret"));
  restart();
  EXPECT_FALSE(remembered().switch_action()->isChecked());
  search_for(QStringLiteral("secret too"));
  open_list();
  EXPECT_FALSE(popup()->isVisible());
  remembered().flush();
  EXPECT_FALSE(fs::exists(files_.history));

  remembered().switch_action()->setChecked(true);
  search_for(QStringLiteral("again"));
  restart();
  open_list();
  EXPECT_EQ(offered(), QStringList{QStringLiteral("again")});
}

TEST_F(RememberTest, TheEngineAndTheFilterComeBackAfterARestart) {
  page().engines[4]->setChecked(true);
  page().secondary_keyword_box->setText(QStringLiteral("1080p -预告 \"第八季\""));
  page().min_size_box->setText(QStringLiteral("700MB"));
  page().max_size_box->setText(QStringLiteral("4.5GB"));
  page().valid_only_box->setChecked(true);
  page().unique_box->setChecked(true);
  restart();
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(window_->checked_engine(), program_engines().by_number(5));
  EXPECT_EQ(page().secondary_keyword_box->text(), QStringLiteral("1080p -预告 \"第八季\""));
  EXPECT_EQ(page().min_size_box->text(), QStringLiteral("700MB"));
  EXPECT_EQ(page().max_size_box->text(), QStringLiteral("4.5GB"));
  EXPECT_TRUE(page().valid_only_box->isChecked());
  EXPECT_TRUE(page().valid_only_box->isEnabled());  // a cloud-disk engine
  EXPECT_TRUE(page().unique_box->isChecked());

  // "全部引擎" is a choice like the others.
  page().all_engines->setChecked(true);
  restart();
  EXPECT_TRUE(page().all_engines->isChecked());

  // Back to the start's own choice: that is remembered too.
  page().engines[1]->setChecked(true);
  page().unique_box->setChecked(false);
  restart();
  EXPECT_EQ(window_->checked_engine(), program_engines().by_number(2));
  EXPECT_FALSE(page().unique_box->isChecked());
  EXPECT_TRUE(page().valid_only_box->isChecked());
}

TEST_F(RememberTest, ADamagedSettingsFileCostsOneLogLineAndIsReplacedOnlyByAGoodOne) {
  struct Damage {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool replaced;  // a later change writes a good file in its place
  };
  const std::vector<Damage> cases = {
      {"binary bytes",
       [](const fs::path& p) {
         std::ofstream(p, std::ios::binary) << std::string("\0\xff\xfe[search]\x80", 10);
       },
       true},
      {"engine that no longer exists",
       [](const fs::path& p) {
         std::ofstream(p, std::ios::binary) << "[search]\nengine = 99\n[filter]\nunique = on\n";
       },
       true},
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, false},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    window_.reset();
    fs::remove_all(files_.settings);
    fs::create_directories(files_.settings.parent_path());
    damage.make(files_.settings);
    const std::string before = fs::is_regular_file(files_.settings) ? read(files_.settings) : "";
    restart();
    EXPECT_EQ(log().size(), 1u);
    EXPECT_EQ(window_->checked_engine(), program_engines().by_number(2));
    search_for(QStringLiteral("still works"));
    remembered().flush();
    if (!before.empty()) {
      EXPECT_EQ(read(files_.settings), before);  // left alone until a change
    }

    page().engines[0]->setChecked(true);
    remembered().flush();
    if (damage.replaced) {
      const LoadedSettings now = load_remembered_settings(files_.settings, 6);
      EXPECT_EQ(now.problem, "");
      EXPECT_EQ(now.settings.engine, 1);
    } else {
      EXPECT_TRUE(fs::is_directory(files_.settings / "inside"));
      EXPECT_EQ(log().size(), 2u);  // the failed write says so
    }
  }
}

}  // namespace
}  // namespace trovix::testing
