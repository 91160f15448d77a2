// Window tests of the start-up round trip: one site simulator for the suite,
// and a main window whose addresses point at it (messages and shell "open"
// calls recorded, sounds observed instead of only played).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/server/sound_player.h"
#include "app/server/update_window.h"
#include "support/simulator_suite.h"

namespace trovix::testing {

class ServerWindowTest : public testing::SimulatorSuite<WindowTest> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    set_sound_observer([this](Sound sound) { sounds_.push_back(sound); });
  }
  void TearDown() override {
    set_sound_observer({});
    WindowTest::TearDown();
  }

  // A fresh main window on the simulator, with `info_path` as the page.
  void make_window(std::string_view info_path, std::string_view connectivity = "/connectivity") {
    ServiceAddresses addresses = test_addresses(temp_);
    addresses.info_page = http(info_path);
    addresses.connectivity_check = http(connectivity);
    addresses.counter = http("/count1/count.asp");
    addresses.website = http("/site");
    addresses.manual_download = http("/manual");
    window_ = std::make_unique<MainWindow>(std::move(addresses));
    record_desktop();
  }

  // What an update window uses of the main window.
  UpdateWindow::Host update_host() const {
    return {window_.get(), window_->about_page().update_history, &window_->hooks()};
  }

  std::vector<Sound> sounds_;
};

// A server-window test that opens the update window over its main window.
class UpdateWindowFixture : public ServerWindowTest {
 protected:
  // Opens the update window on `info_path` and waits for the check to end.
  UpdateWindow& open(std::string_view info_path, std::string_view connectivity = "/connectivity") {
    update_.reset();  // a child of the main window that make_window replaces
    make_window(info_path, connectivity);
    values_ = std::make_shared<ServerValues>();
    update_ = std::make_unique<UpdateWindow>(values_, window_->addresses(), update_host());
    update_->set_popup_opener([this](const PopupParameters& p) { popups_.push_back(p); });
    update_->start();
    EXPECT_TRUE(wait_until([this] { return update_->state() != UpdateWindow::State::checking; }));
    return *update_;
  }

  void TearDown() override {
    update_.reset();
    ServerWindowTest::TearDown();
  }

  std::shared_ptr<ServerValues> values_;
  std::unique_ptr<UpdateWindow> update_;
  std::vector<PopupParameters> popups_;
};

}  // namespace trovix::testing
