// The program started as a process, the way a user starts it: without a
// display, and on a display of its own (Xvfb) with a window manager (openbox)
// and a notification area (trayer), driven with xdotool as a person would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/sitesim_process.h"

extern char** environ;

namespace trovix {
namespace {

using namespace std::chrono_literals;

struct ProcessOutcome {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

ProcessOutcome run_shell(const std::string& command) {
  ProcessOutcome outcome;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer;
  while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    outcome.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  return outcome;
}

TEST(ProgramProcess, WithoutADisplayTheWindowSaysSoAndExitsOne) {
  const ProcessOutcome outcome =
      run_shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " TROVIX_BIN);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.output,
            "trovix: the window needs a display (DISPLAY or WAYLAND_DISPLAY is not set); "
            "\"trovix search\" works without one (see trovix --help)\n");
  // The command line needs no display.
  EXPECT_EQ(
      run_shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " TROVIX_BIN " --version")
          .exit_code,
      0);
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// A child process started with its own environment, ended and reaped by its owner.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Quiet children: their output would only clutter the test's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }
  Child& operator=(Child&& other) noexcept {
    stop();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
    return *this;
  }
  ~Child() { stop(); }

  bool started() const { return pid_ > 0; }
  // The exit code once the process has ended within `limit`; nothing while it runs.
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    if (!status_) {
      wait_for(
          [this] {
            int status = 0;
            if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
            return status_.has_value();
          },
          limit);
    }
    if (!status_) return std::nullopt;
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
  }
  bool running() { return !wait_exit(0ms); }
  void stop() {
    if (pid_ <= 0) return;
    if (!status_) {
      kill(pid_, SIGTERM);
      if (!wait_exit(3s)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    pid_ = -1;
    status_.reset();
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct Window {
  std::string id;
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
};

// One X display with a window manager and a notification area for the suite,
// the site simulator, a folder of its own, and a stand-in for the desktop's
// opener: the program hands addresses to xdg-open, which here writes them down.
class ProgramOnADesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"Xvfb", "openbox", "trayer", "xdotool"}) {
      if (run_shell(std::string("command -v ") + tool + " >/dev/null").exit_code != 0) {
        missing_ = tool;
        return;
      }
    }
    session_ = new Session;
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << missing_ << " is not installed";
    ASSERT_TRUE(session_->ready) << "the X session did not start: " << session_->problem;
    std::filesystem::remove(session_->opened_file());
  }
  void TearDown() override { program_.stop(); }

  // Starts the program on the simulator with `info_page` and `connectivity`
  // (paths on the simulator) as its server's addresses.
  void start_program(const std::string& info_page = "/qnvt/qnvt.html",
                     const std::string& connectivity = "/connectivity") {
    const std::string base = session_->sim.http_base();
    std::ifstream in(session_->sim.services_file());
    std::ostringstream services;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("info_page=", 0) == 0) line = "info_page=" + base + info_page;
      if (line.rfind("connectivity_check=", 0) == 0)
        line = "connectivity_check=" + base + connectivity;
      services << line << '\n';
    }
    const std::string path = (session_->folder / "services.ini").string();
    std::ofstream(path) << services.str();
    program_ = Child({TROVIX_BIN, "--services", path}, session_->program_env());
    ASSERT_TRUE(program_.started());
  }

  std::string xdotool(const std::string& arguments) const {
    return run_shell("env DISPLAY=" + session_->display + " xdotool " + arguments + " 2>/dev/null")
        .output;
  }
  // The program's visible windows (the tray icon's, the menu and the popup included).
  std::vector<Window> windows() const {
    std::vector<Window> found;
    std::istringstream ids(xdotool("search --onlyvisible --classname '^trovix$'"));
    for (std::string id; ids >> id;) {
      Window w;
      w.id = id;
      std::istringstream shell(xdotool("getwindowgeometry --shell " + id));
      for (std::string line; std::getline(shell, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") w.x = value;
        if (key == "Y") w.y = value;
        if (key == "WIDTH") w.width = value;
        if (key == "HEIGHT") w.height = value;
      }
      w.name = xdotool("getwindowname " + id);
      if (!w.name.empty() && w.name.back() == '\n') w.name.pop_back();
      found.push_back(w);
    }
    return found;
  }
  std::optional<Window> window(const std::function<bool(const Window&)>& which) const {
    for (const Window& w : windows())
      if (which(w)) return w;
    return std::nullopt;
  }
  static std::function<bool(const Window&)> named(const std::string& prefix) {
    return [prefix](const Window& w) { return w.name.rfind(prefix, 0) == 0; };
  }
  static bool is_popup(const Window& w) { return w.width == 243 && w.height == 158; }
  static bool is_tray_icon(const Window& w) { return w.width <= 32 && w.height <= 32; }
  static bool is_menu(const Window& w) {
    return w.width > 32 && w.width < 200 && w.height > 32 && w.height < 100;
  }
  std::optional<Window> wait_window(const std::function<bool(const Window&)>& which,
                                    std::chrono::milliseconds limit = 15s) const {
    std::optional<Window> found;
    wait_for([&] { return (found = window(which)).has_value(); }, limit);
    return found;
  }
  bool gone(const std::function<bool(const Window&)>& which) const {
    return wait_for([&] { return !window(which); }, 5s);
  }
  // Closes a window as its title-bar button does (the window manager's close),
  // once more when a key went to the window before it had the focus.
  void close_window(const Window& w) const {
    for (int attempt = 0; attempt < 3; ++attempt) {
      xdotool("windowactivate --sync " + w.id);
      xdotool("key --clearmodifiers alt+F4");
      if (wait_for([&] { return !window([&w](const Window& o) { return o.id == w.id; }); }, 2s))
        return;
    }
  }
  void click(const Window& w, int x, int y, int button = 1, int repeat = 1) const {
    xdotool("mousemove --window " + w.id + " " + std::to_string(x) + " " + std::to_string(y) +
            " click --repeat " + std::to_string(repeat) + " --delay 80 " + std::to_string(button));
  }
  // The update window closed early: start-up goes on and the main window shows.
  std::optional<Window> main_window_after_update_window() const {
    const std::optional<Window> update = wait_window(named("更新检测系统"));
    if (!update) return std::nullopt;
    close_window(*update);
    return wait_window(named("TrovixV1.1.5"));
  }
  // "退出软件" from the icon's menu.
  void exit_from_tray_menu() const {
    const std::optional<Window> icon = wait_window(is_tray_icon);
    ASSERT_TRUE(icon);
    click(*icon, icon->width / 2, icon->height / 2, 3);
    const std::optional<Window> menu = wait_window(is_menu, 5s);
    ASSERT_TRUE(menu);
    click(*menu, menu->width / 2, menu->height * 3 / 4);  // the second of two items
  }
  // What the program handed to the desktop's opener so far, one per line.
  std::string opened() const {
    std::ifstream in(session_->opened_file());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string address(const std::string& path) const { return session_->sim.http_base() + path; }

  Child program_;

 private:
  struct Session {
    Session() {
      char pattern[] = "/tmp/trovix-desktop-XXXXXX";
      folder = mkdtemp(pattern);
      for (const char* sub : {"bin", "home", "config", "run"})
        std::filesystem::create_directories(folder / sub);
      std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
      const std::filesystem::path opener = folder / "bin" / "xdg-open";
      std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file() << "'\n";
      std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

      // Xvfb names its free display on the descriptor it is given.
      const std::filesystem::path number = folder / "display";
      xvfb = Child({"sh", "-c",
                    "exec Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>'" +
                        number.string() + "'"},
                   base_env());
      const auto named_display = [&] {
        std::ifstream in(number);
        std::string line;
        return std::getline(in, line) && !line.empty();  // written whole, with its newline
      };
      if (!wait_for(named_display)) {
        problem = "Xvfb named no display";
        return;
      }
      std::ifstream(number) >> display;
      display = ":" + display;
      window_manager = Child({"openbox"}, session_env());
      // The notification area comes up once the window manager has; a tray
      // host started while the window manager still sets up is tried again.
      for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
        tray = Child({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                      "--width", "120", "--heighttype", "pixel", "--height", "28"},
                     session_env());
        ready = wait_for(
            [&] {
              return run_shell("env DISPLAY=" + display +
                               " xdotool search --onlyvisible --class trayer >/dev/null")
                         .exit_code == 0;
            },
            5s);
      }
      if (!ready) problem = "no notification area on " + display;
    }
    ~Session() {
      tray.stop();
      window_manager.stop();
      xvfb.stop();
      std::filesystem::remove_all(folder, error);
    }
    std::string opened_file() const { return (folder / "opened").string(); }
    // The test's environment without anything that would lead the program
    // elsewhere (another display, a session bus, the offscreen platform).
    std::vector<std::string> base_env() const {
      std::vector<std::string> env;
      for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key == "DISPLAY" || key == "WAYLAND_DISPLAY" || key == "QT_QPA_PLATFORM" ||
            key == "DBUS_SESSION_BUS_ADDRESS" || key == "HOME" || key == "XDG_CONFIG_HOME" ||
            key == "XDG_DATA_HOME" || key == "XDG_RUNTIME_DIR" || key == "PATH")
          continue;
        env.push_back(entry);
      }
      const char* path = std::getenv("PATH");
      env.push_back("PATH=" + (folder / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
      env.push_back("HOME=" + (folder / "home").string());
      env.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
      env.push_back("XDG_DATA_HOME=" + (folder / "data").string());
      env.push_back("XDG_RUNTIME_DIR=" + (folder / "run").string());
      return env;
    }
    std::vector<std::string> session_env() const {
      std::vector<std::string> env = base_env();
      env.push_back("DISPLAY=" + display);
      return env;
    }
    std::vector<std::string> program_env() const {
      std::vector<std::string> env = session_env();
      env.push_back("QT_QPA_PLATFORM=xcb");
      return env;
    }

    std::filesystem::path folder;
    std::error_code error;
    testing::SiteSimulator sim;
    Child xvfb, window_manager, tray;
    std::string display;
    bool ready = false;
    std::string problem;
  };
  static inline Session* session_ = nullptr;
  static inline std::string missing_;
};

TEST_F(ProgramOnADesktop, ThePopupClosedWhileTheWindowIsInTheTrayEndsNothing) {
  start_program();
  const std::optional<Window> main = main_window_after_update_window();
  ASSERT_TRUE(main);
  const std::optional<Window> popup = wait_window(is_popup);
  ASSERT_TRUE(popup);
  ASSERT_TRUE(wait_window(is_tray_icon));

  xdotool("windowminimize " + main->id);
  ASSERT_TRUE(gone(named("TrovixV1.1.5")));
  click(*popup, 224, 14);  // its close button
  ASSERT_TRUE(gone(is_popup));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(program_.running());

  // The window comes back from the icon, and the menu's "退出软件" ends the
  // program at once, without the exit link.
  const std::optional<Window> icon = window(is_tray_icon);
  ASSERT_TRUE(icon);
  click(*icon, icon->width / 2, icon->height / 2, 1, 2);
  EXPECT_TRUE(wait_window(named("TrovixV1.1.5"), 5s));
  exit_from_tray_menu();
  EXPECT_EQ(program_.wait_exit(5s), 0);
  EXPECT_EQ(opened(), "");
}

TEST_F(ProgramOnADesktop, ClosingTheMainWindowWhileThePopupShowsEndsAfterTheExitLink) {
  start_program();
  const std::optional<Window> main = main_window_after_update_window();
  ASSERT_TRUE(main);
  ASSERT_TRUE(wait_window(is_popup));
  close_window(*main);
  EXPECT_EQ(program_.wait_exit(5s), 0);
  EXPECT_TRUE(wait_for([this] { return !opened().empty(); }, 5s));
  EXPECT_EQ(opened(), address("/thx") + "\n");
}

// A silent information page holds the check for its whole time-out (10 s
// here); the notice is on the screen from the start and gives way to the
// update window when the check answers.
TEST_F(ProgramOnADesktop, TheCheckingNoticeStandsUntilTheCheckAnswers) {
  start_program("/scenario/stall/qnvt/qnvt.html");
  const std::optional<Window> notice = wait_window(named("正在检测更新"));
  ASSERT_TRUE(notice);
  EXPECT_FALSE(window(named("更新检测系统")));
  EXPECT_TRUE(wait_window(named("更新检测系统"), 30s));
  EXPECT_TRUE(gone(named("正在检测更新")));
}

// Unsaved changes on the sites page: closing the main window asks first, and
// once the user has agreed the program ends as at any close, exit link first.
TEST_F(ProgramOnADesktop, ClosingWithUnsavedSitesEndsOnceTheUserAgrees) {
  start_program();
  const std::optional<Window> main = main_window_after_update_window();
  ASSERT_TRUE(main);
  click(*main, 165, 11);               // the third tab, "站点设置"
  click(*main, 530, 297);              // the new address box below the list
  std::this_thread::sleep_for(500ms);  // the page reads its file meanwhile
  xdotool("type --delay 20 'http://127.0.0.1:1/x/'");
  xdotool("key Return");
  xdotool("windowactivate --sync " + main->id);
  xdotool("key --clearmodifiers alt+F4");
  const std::optional<Window> question = wait_window(named("站点设置"), 5s);
  ASSERT_TRUE(question);
  xdotool("windowactivate --sync " + question->id);
  xdotool("key --clearmodifiers Return");
  EXPECT_EQ(program_.wait_exit(5s), 0);
  EXPECT_TRUE(wait_for([this] { return !opened().empty(); }, 5s));
  EXPECT_EQ(opened(), address("/thx") + "\n");
}

TEST_F(ProgramOnADesktop, TheUpdateWindowsEndingsOpenNoExitLink) {
  // Refusing an offered update: closing the update window ends the program.
  start_program("/scenario/newer/qnvt/qnvt.html");
  const std::optional<Window> update = wait_window(named("更新检测系统"));
  ASSERT_TRUE(update);
  close_window(*update);
  EXPECT_EQ(program_.wait_exit(5s), 0);

  // No connection: the stop box alone, no empty update window under it; the
  // program ends when the box is closed.
  start_program("/qnvt/qnvt.html", "/connectivity/offline");
  const std::optional<Window> stop = wait_window(named("信息："));
  ASSERT_TRUE(stop);
  EXPECT_FALSE(window(named("更新检测系统")));
  EXPECT_FALSE(window(named("正在检测更新")));
  close_window(*stop);
  EXPECT_EQ(program_.wait_exit(5s), 1);

  std::this_thread::sleep_for(500ms);  // an opener started at the end would have written by now
  EXPECT_EQ(opened(), "");
}

}  // namespace
}  // namespace trovix
