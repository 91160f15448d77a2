// The magnet-link window against the site simulator, and the download-tool
// tip window against real processes started by the test (names no machine
// runs otherwise).
#include "app/results/magnet_window.h"

#include <signal.h>
#include <sys/wait.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app_fixture.h"
#include "app/results/download_tool_tip.h"
#include "app/results/result_actions.h"
#include "results/link_column.h"
#include "search/engine_sites.h"
#include "sites/services_file.h"
#include "support/named_process.h"
#include "support/simulator_suite.h"
#include "web/codec.h"
#include "web/network_settings.h"
#include "web/request_scope.h"
#include "web/web_request.h"

namespace trovix::testing {
namespace {

// The link box shows kExtracting while a fetch runs and kFailed after one fails; copy and open
// hand over whichever text is showing.
const QString kExtracting = QStringLiteral("正在提取磁力链接中，请稍后...");
const QString kFailed = QStringLiteral("链接提取失败请重试！");

// Each test runs against the site simulator; SetUpTestSuite points web requests at the simulator's
// CA file before any window fetches.
class MagnetWindowTest : public SimulatorSuite<> {
 protected:
  static void SetUpTestSuite() {
    SimulatorSuite::SetUpTestSuite();
    set_web_ca_file(sim_->ca_file());
  }
  // The hooks stand in for the desktop: messages, clipboard writes, opened addresses and tip
  // windows are recorded in the members below, and the tests assert on those records.
  void SetUp() override {
    hooks_.message = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
      messages_.push_back({icon, title, text});
    };
    hooks_.set_clipboard = [this](const QString& text) {
      clipboard_ = text;
      return true;
    };
    hooks_.open_address = [this](const QString& address) { opened_.push_back(address); };
    // The tip window is counted but never shown.
    hooks_.run_tip_window = [this](QWidget*) { ++tips_; };
  }
  static std::string address(const std::string& path) { return sim_->http_base() + path; }
  // The engine whose detail pages the window reads the link from.
  static const EngineRow* detail_engine() { return detail_page_engine(program_engines()); }
  // Returns false when the window is still extracting after 10 s.
  bool wait_for(MagnetWindow& window) {
    return QTest::qWaitFor([&] { return window.state() != MagnetWindow::State::extracting; },
                           10000);
  }

  DesktopHooks hooks_;
  std::vector<ShownMessage> messages_;
  std::vector<QString> opened_;
  QString clipboard_;
  int tips_ = 0;
};

TEST_F(MagnetWindowTest, FormAndFoundLink) {
  MagnetWindow window(address("/e3/wiki/abc.html"), detail_engine(), hooks_);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("打开磁力链接需先安装迅雷软件！"));
  EXPECT_EQ(window.size(), QSize(639, 80));
  struct Expected {
    const char* name;
    QRect place;
    const char* text;
  };
  // Each child is found by object name and checked for its geometry and text; the text is read as
  // a QLabel's when the cast succeeds, otherwise as a QPushButton's.
  const Expected expected[] = {{"透明标签1", {2, 6, 70, 40}, "磁力链接"},
                               {"按钮1", {296, 8, 80, 40}, "重试"},
                               {"按钮2", {391, 8, 72, 40}, "复制磁力"},
                               {"按钮3", {476, 8, 72, 40}, "打开磁力"},
                               {"按钮4", {560, 8, 72, 40}, "关闭窗口"}};
  for (const Expected& e : expected) {
    auto* widget = window.findChild<QWidget*>(QString::fromUtf8(e.name));
    ASSERT_NE(widget, nullptr) << e.name;
    EXPECT_EQ(widget->geometry(), e.place) << e.name;
    const QString text = qobject_cast<QLabel*>(widget) ? qobject_cast<QLabel*>(widget)->text()
                                                       : qobject_cast<QPushButton*>(widget)->text();
    EXPECT_EQ(text, QString::fromUtf8(e.text));
  }
  EXPECT_EQ(window.link_box()->geometry(), QRect(69, 8, 304, 40));
  // The wait text is already showing before the window is shown.
  EXPECT_EQ(window.link_box()->text(), kExtracting);
  window.show();
  ASSERT_TRUE(wait_for(window));
  EXPECT_EQ(window.state(), MagnetWindow::State::found);
  EXPECT_EQ(window.link_box()->text(), QStringLiteral("magnet:?xt=urn:btih:0123"));
  EXPECT_FALSE(window.retry_button()->isVisible());

  // Opening hands the found link to open_address and runs the tip window exactly once.
  window.open_button()->click();
  EXPECT_EQ(opened_, std::vector<QString>{QStringLiteral("magnet:?xt=urn:btih:0123")});
  EXPECT_EQ(tips_, 1);
  window.copy_button()->click();
  EXPECT_EQ(clipboard_, QStringLiteral("magnet:?xt=urn:btih:0123"));
  window.close_button()->click();
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MagnetWindowTest, FailuresShowRetryWhichFetchesTheSameAddressAgain) {
  // No panel, 10 MB without markers, nothing listening, no row selected.
  for (const std::string& link : {address("/e3/wiki/nopanel-00ff.html"), address("/fault/big"),
                                  std::string("http://127.0.0.1:9/x.html"), std::string()}) {
    MagnetWindow window(link, detail_engine(), hooks_);
    window.show();
    ASSERT_TRUE(wait_for(window)) << link;
    EXPECT_EQ(window.state(), MagnetWindow::State::failed);
    EXPECT_EQ(window.link_box()->text(), kFailed);
    EXPECT_TRUE(window.retry_button()->isVisible());
  }
  MagnetWindow window(address("/e3/wiki/nopanel-00ff.html"), detail_engine(), hooks_);
  window.show();
  ASSERT_TRUE(wait_for(window));
  // Retry puts the wait text back and hides the retry button; the second fetch of the same address
  // fails again.
  window.retry_button()->click();
  EXPECT_EQ(window.link_box()->text(), kExtracting);
  EXPECT_FALSE(window.retry_button()->isVisible());
  ASSERT_TRUE(wait_for(window));
  EXPECT_EQ(window.link_box()->text(), kFailed);

  // Open after a failure hands the failure text over and still checks for a tool.
  window.open_button()->click();
  EXPECT_EQ(opened_, std::vector<QString>{kFailed});
  EXPECT_EQ(tips_, 1);
}

// The window is never shown here, and it still fetches and finds the link.
TEST_F(MagnetWindowTest, BigPageStillGivesItsLink) {
  MagnetWindow window(address("/e3/wiki/big-77aa.html"), detail_engine(), hooks_);
  ASSERT_TRUE(wait_for(window));
  EXPECT_EQ(window.link_box()->text(), QStringLiteral("magnet:?xt=urn:btih:77aa"));
}

TEST_F(MagnetWindowTest, DuringAnExtractionCopyCopiesTheWaitTextAndCloseIsRefused) {
  // The simulator stalls for 10 s, so every check below runs while the window is still extracting.
  MagnetWindow window(address("/fault/stall?seconds=10"), detail_engine(), hooks_);
  window.show();
  window.copy_button()->click();
  EXPECT_EQ(clipboard_, kExtracting);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, QStringLiteral("下载链接已复制到剪辑版！"));
  EXPECT_EQ(messages_[0].title, QStringLiteral("信息："));

  // During extraction the close button, the close box and Escape are all refused.
  window.close_button()->click();
  EXPECT_TRUE(window.isVisible());
  window.close();  // the close box
  EXPECT_TRUE(window.isVisible());
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());

  // A clipboard hook that returns false makes copy report a critical message; this window is
  // copied from straight after construction, while it is still extracting.
  hooks_.set_clipboard = [](const QString&) { return false; };
  MagnetWindow failing(address("/e3/wiki/abc.html"), detail_engine(), hooks_);
  failing.copy_button()->click();
  EXPECT_EQ(messages_.back().icon, QMessageBox::Critical);
  EXPECT_EQ(messages_.back().text, QStringLiteral("下载链接复制失败，请重试！"));
}

TEST_F(MagnetWindowTest, DestroyedDuringAStalledFetchEndsAtOnceAndDropsTheResult) {
  // The 3 s bound, against a 10 s stall, shows that destroying the window does not wait for the
  // fetch to finish.
  const auto began = std::chrono::steady_clock::now();
  {
    MagnetWindow window(address("/fault/stall?seconds=10"), detail_engine(), hooks_);
    window.show();
    QTest::qWait(100);
  }
  QTest::qWait(50);  // a late delivery would reach a destroyed window here
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
}

// The services file's time-out reaches the window's fetch: a detail page that
// stalls (it would give its link after 20 s) or drips ends in the failure
// text within about one time-out, one that comes steadily for hours within
// its deadline of four, and the window can be closed again.
TEST_F(MagnetWindowTest, FetchFollowsTheServicesFilesTimeout) {
  // The process id in the name keeps concurrent runs from sharing one file.
  const auto file = std::filesystem::temp_directory_path() /
                    ("trovix_magnet_timeout_" + std::to_string(::getpid()) + ".ini");
  std::ofstream(file) << "[network]\ntimeout_seconds = 1\n";
  {
    // Whatever services file this machine's user has stays out of it.
    const std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    // During the load XDG_CONFIG_HOME points at the file itself, and afterwards it is put back; an
    // empty saved value, whether the variable was set or not, ends with it unset.
    setenv("XDG_CONFIG_HOME", file.c_str(), 1);
    const LoadedServices loaded = load_services(file.string(), site_defaults(program_engines()));
    ASSERT_TRUE(loaded.problems.empty());
    // Network settings apply to the whole process until they are reset below.
    apply_network_settings(network_settings_of(loaded));
    if (saved.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  }
  struct Case {
    std::string path;
    std::chrono::milliseconds bound;
  };
  // With a one-second time-out, a stall or drip must fail within 3.5 s; the steady page has a
  // deadline of four time-outs, about 4 s, so it is allowed 6.5 s.
  for (const auto& [path, bound] :
       {Case{"/e3/wiki/stall-abc.html", std::chrono::milliseconds(3500)},
        Case{"/fault/drip?ms=400", std::chrono::milliseconds(3500)},
        Case{"/faulty/steady/wiki/abc.html", std::chrono::milliseconds(6500)}}) {
    const auto began = std::chrono::steady_clock::now();
    MagnetWindow window(address(path), detail_engine(), hooks_);
    window.show();
    ASSERT_TRUE(wait_for(window)) << path;
    EXPECT_LT(std::chrono::steady_clock::now() - began, bound) << path;
    EXPECT_EQ(window.link_box()->text(), kFailed);
    window.close_button()->click();
    EXPECT_FALSE(window.isVisible());
  }
  // Resets the network settings to only the simulator's CA file, as SetUpTestSuite set them, so
  // later tests fetch without the one-second time-out.
  apply_network_settings({.ca_file = sim_->ca_file()});
  std::filesystem::remove(file);
}

TEST_F(MagnetWindowTest, OpenTorrentTakesColumn5OfTheSelectedRow) {
  const auto temp = std::filesystem::temp_directory_path() / "trovix_open_torrent";
  // The message hook is silenced so no message box blocks the test.
  MainWindow main_window(test_addresses(temp));
  main_window.hooks().message = [](QMessageBox::Icon, const QString&, const QString&) {};
  MemoryResultsList& list = main_window.results();
  // Six columns make column index 5 exist; the row's last cell holds the detail page address.
  for (int c = 0; c < 6; ++c) list.insert_column(c, "c", 50);
  list.append_row({"1", "t", "", "", "", address("/e3/wiki/abc.html")});
  list.select_row(0);
  QString shown;
  // open_torrent shows the magnet window modally and only returns once it closes, so this
  // zero-delay timer runs inside that modal loop: it checks the dialog, waits for the link and
  // clicks close, which lets open_torrent return.
  QTimer::singleShot(0, [&] {
    auto* magnet = main_window.findChild<MagnetWindow*>();
    ASSERT_NE(magnet, nullptr);
    EXPECT_TRUE(magnet->isModal());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return magnet->state() != MagnetWindow::State::extracting; }, 10000));
    shown = magnet->link_box()->text();
    magnet->close_button()->click();
  });
  main_window.result_actions()->open_torrent();
  // The text was captured inside the modal loop, before the window closed.
  EXPECT_EQ(shown, QStringLiteral("magnet:?xt=urn:btih:0123"));
}

class DownloadToolTipTest : public ::testing::Test {
 protected:
  std::vector<QString> opened_;
  DesktopHooks hooks() {
    DesktopHooks h;
    h.open_address = [this](const QString& address) { opened_.push_back(address); };
    return h;
  }
  // The name ends with the process id modulo 100, so it is specific to this run.
  const std::string tool_ = "TrovixTipTool" + std::to_string(::getpid() % 100);
};

TEST_F(DownloadToolTipTest, FormAndInstallerButtons) {
  // Both installer addresses use port 9, but the buttons only hand them to the recorded
  // open_address hook.
  DownloadToolTip tip({tool_ + "-absent"}, "http://127.0.0.1:9/thunder7/Thunder_dl_7.9.44.5056.exe",
                      "http://127.0.0.1:9/invc/cyclone/QQDownload_Setup_48_773_400.exe", hooks());
  EXPECT_EQ(tip.windowTitle(), QStringLiteral("温馨提示："));
  EXPECT_EQ(tip.size(), QSize(453, 88));
  EXPECT_EQ(tip.message()->geometry(), QRect(6, 3, 208, 58));
  EXPECT_EQ(tip.message()->text(), QStringLiteral("下载资源需迅雷等磁力下载工具"));
  EXPECT_EQ(tip.thunder_button()->geometry(), QRect(226, 13, 94, 40));
  EXPECT_EQ(tip.thunder_button()->text(), QStringLiteral("下载迅雷"));
  EXPECT_EQ(tip.xuanfeng_button()->geometry(), QRect(336, 13, 94, 40));
  EXPECT_EQ(tip.xuanfeng_button()->text(), QStringLiteral("下载QQ旋风"));
  tip.show();
  tip.thunder_button()->click();
  tip.xuanfeng_button()->click();
  EXPECT_TRUE(tip.isVisible()) << "the window stays open after a button";
  EXPECT_EQ(
      opened_,
      (std::vector<QString>{
          QStringLiteral("http://127.0.0.1:9/thunder7/Thunder_dl_7.9.44.5056.exe"),
          QStringLiteral("http://127.0.0.1:9/invc/cyclone/QQDownload_Setup_48_773_400.exe")}));
}

TEST_F(DownloadToolTipTest, ClosesItselfAboutThreeSecondsAfterOpeningWhenAToolRuns) {
  const auto folder = std::filesystem::temp_directory_path() / ("trovix_tip_" + tool_);
  // A process named tool_ stays running while this object lives.
  NamedProcess running(folder, tool_);
  std::string lower = tool_;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The running process has a mixed-case name and the list holds only its lowercase form, so the
  // tip closing shows that names are matched regardless of case.
  DownloadToolTip tip({tool_ + "-absent", lower}, "", "", hooks());
  const auto opened = std::chrono::steady_clock::now();
  tip.open();
  // Still open at 2.5 s; it must close within 3 s after that and not before 3 s from opening,
  // ending Accepted.
  QTest::qWait(2500);
  EXPECT_TRUE(tip.isVisible()) << "still waiting";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tip.isVisible(); }, 3000));
  const auto waited = std::chrono::steady_clock::now() - opened;
  EXPECT_GE(waited, std::chrono::milliseconds(3000));
  EXPECT_EQ(tip.result(), QDialog::Accepted);
  std::filesystem::remove_all(folder);
}

TEST_F(DownloadToolTipTest, StaysOpenWithoutATool) {
  // Only names no machine runs but this test's own process: a real tool's name
  // would make the outcome depend on the machine.
  DownloadToolTip tip({tool_ + "-absent", tool_ + "-other"}, "", "", hooks(), nullptr, 50);
  bool checked = false;
  bool found = true;
  // checked reports whether any listed tool was found; the test waits for the first report.
  QObject::connect(&tip, &DownloadToolTip::checked, [&](bool f) {
    checked = true;
    found = f;
  });
  tip.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return checked; }, 5000));
  EXPECT_FALSE(found);
  // The window must still be open shortly after a check that found nothing.
  QTest::qWait(20);
  EXPECT_TRUE(tip.isVisible());
}

}  // namespace
}  // namespace trovix::testing
