// What the window tests share: one QApplication on the offscreen platform for
// the whole executable, and a main window whose message boxes and shell
// "open" calls are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/common/desktop_hooks.h"
#include "app/main_window/main_window.h"
#include "app/resources/skin.h"
#include "search/engine_list.h"
#include "search/engine_sites.h"
#include "sites/service_addresses.h"

namespace trovix::testing {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "trovix_app_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

inline const bool qt_app_environment_registered = [] {
  ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
  return true;
}();

struct ShownMessage {
  QMessageBox::Icon icon;
  QString title;
  QString text;
};

// Hooks that record the message boxes and the shell's "open" calls into the
// two lists instead of showing or opening anything; the rest stay empty.
inline DesktopHooks recording_hooks(std::vector<ShownMessage>& messages,
                                    std::vector<QString>& opened) {
  DesktopHooks hooks;
  hooks.message = [&messages](QMessageBox::Icon icon, const QString& title, const QString& text) {
    messages.push_back({icon, title, text});
  };
  hooks.open_address = [&opened](const QString& address) { opened.push_back(address); };
  return hooks;
}

// Addresses that lead nowhere (nothing is opened, only recorded) and a
// default folder inside a fresh temporary directory.
inline ServiceAddresses test_addresses(const std::filesystem::path& folder) {
  ServiceAddresses addresses = default_service_addresses();
  addresses.website = "http://127.0.0.1:9/site";
  addresses.group_join = "http://127.0.0.1:9/group";
  addresses.share_page = "http://127.0.0.1:9/share";
  addresses.default_folder = (folder / "Trovix").string();
  return addresses;
}

// The program's skin on the whole application for one scope; the look before
// it comes back at the end.
class ScopedSkin {
 public:
  ScopedSkin()
      : sheet_(qApp->styleSheet()),
        palette_(QApplication::palette()),
        style_(QApplication::style()->name()),
        applied_(apply_skin(*qApp)) {}
  ~ScopedSkin() {
    qApp->setStyleSheet(sheet_);
    QApplication::setStyle(QStyleFactory::create(style_));
    QApplication::setPalette(palette_);
  }
  ScopedSkin(const ScopedSkin&) = delete;
  ScopedSkin& operator=(const ScopedSkin&) = delete;
  bool applied() const { return applied_; }

 private:
  QString sheet_;
  QPalette palette_;
  QString style_;
  bool applied_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    temp_ = std::filesystem::temp_directory_path() /
            (std::string("trovix_app_") + info->test_suite_name() + "_" + info->name() + "_" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(temp_);
    std::filesystem::create_directories(temp_);
    window_ = std::make_unique<MainWindow>(test_addresses(temp_), program_engines());
    record_desktop();
  }

  // The window's message boxes and shell "open" calls are recorded from here on.
  void record_desktop() {
    const DesktopHooks recording = recording_hooks(messages_, opened_);
    window_->hooks().message = recording.message;
    window_->hooks().open_address = recording.open_address;
  }

  void TearDown() override {
    window_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(temp_, ignored);
  }

  template <typename Widget>
  Widget* control(const char* name) const {
    auto* widget = window_->findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Lets queued notices arrive until `done` holds (or `ms` pass).
  template <typename Predicate>
  bool wait_until(Predicate done, int ms = 10000) {
    return QTest::qWaitFor(done, ms);
  }

  std::filesystem::path temp_;
  std::unique_ptr<MainWindow> window_;
  std::vector<ShownMessage> messages_;
  std::vector<QString> opened_;
};

}  // namespace trovix::testing
