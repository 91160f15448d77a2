// A running process under a chosen program name (a copy of sleep), for the
// checks that look for a download tool among the running processes. It runs
// until the object goes away.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace trovix::testing {

class NamedProcess {
 public:
  NamedProcess(const std::filesystem::path& folder, const std::string& name) {
    path_ = folder / name;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("/bin/sleep", path_,
                               std::filesystem::copy_options::overwrite_existing);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(path_.c_str(), path_.c_str(), "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Running once /proc shows the new program rather than the forked test.
    for (int i = 0; i < 200; ++i) {
      std::error_code error;
      if (std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error) == path_)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~NamedProcess() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  NamedProcess(const NamedProcess&) = delete;
  NamedProcess& operator=(const NamedProcess&) = delete;

 private:
  std::filesystem::path path_;
  pid_t pid_ = -1;
};

}  // namespace trovix::testing
