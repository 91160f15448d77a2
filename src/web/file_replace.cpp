#include "web/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <variant>

namespace trovix {

namespace {

namespace fs = std::filesystem;

std::string errno_text(int error) { return std::strerror(error); }

ReplaceResult failure(std::string why) { return {ReplaceStatus::failed, std::move(why)}; }

// Where the bytes of `path` really go. A symbolic link is followed link by
// link, as far as the kernel itself would go; the link is never the target.
struct Target {
  fs::path path;
  bool exists = false;
  struct stat info {};
};

std::variant<Target, std::string> resolve(fs::path path) {
  const fs::path requested = path;
  for (int hops = 0; hops <= 40; ++hops) {
    Target target{path, false, {}};
    if (::lstat(path.c_str(), &target.info) != 0) {
      const int error = errno;
      if (error != ENOENT) return path.string() + " 无法访问：" + errno_text(error);
      if (hops > 0)
        return "符号链接 " + requested.string() + " 指向的 " + path.string() + " 不存在";
      return target;
    }
    if (!S_ISLNK(target.info.st_mode)) {
      if (!S_ISREG(target.info.st_mode)) return path.string() + " 不是普通文件";
      target.exists = true;
      return target;
    }
    std::error_code error;
    const fs::path next = fs::read_symlink(path, error);
    if (error) return "无法读取符号链接 " + path.string() + "：" + error.message();
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return "符号链接 " + requested.string() + " 绕成了环，找不到它指向的文件";
}

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> read_all(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

ReplaceResult replace_file_atomically(const fs::path& requested, std::string_view bytes,
                                      const ReplaceOptions& options) {
  static std::atomic<unsigned> counter{0};
  if (requested.filename().empty()) return failure(requested.string() + " 不是文件名");
  if (options.create_folder && requested.has_parent_path()) {
    std::error_code error;
    fs::create_directories(requested.parent_path(), error);
    if (error)
      return failure("无法创建文件夹 " + requested.parent_path().string() + "：" + error.message());
  }
  auto resolved = resolve(requested);
  if (auto* why = std::get_if<std::string>(&resolved)) return failure(std::move(*why));
  const Target& target = std::get<Target>(resolved);
  const fs::path& path = target.path;

  if (options.expected_previous) {
    bool same = target.exists == options.expected_previous->exists;
    if (same && target.exists) {
      const std::optional<std::string> now = read_all(path);
      if (!now) return failure(path.string() + " 无法读取");
      same = *now == options.expected_previous->bytes;
    }
    if (!same)
      return {ReplaceStatus::changed_meanwhile, requested.string() + " 在读取之后被改过了"};
  }
  if (target.exists) {
    // The folder may allow a rename over it, but the file says it is not to
    // be changed: no write permission, or none marked at all (which the
    // superuser's access() would overlook).
    if (::access(path.c_str(), W_OK) != 0 || (target.info.st_mode & 0222) == 0)
      return failure(path.string() + " 是只读文件，没有保存");
  }

  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  // A short name of its own, unique to this process and call, so a target
  // name up to the file system's limit still leaves room for it; O_EXCL
  // refuses anything that already stands there.
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // Built by appending: GCC's -Wrestrict misfires on "." + string chains.
    std::string name(".trovix.");
    name.append(std::to_string(::getpid()));
    name.append(1, '.').append(std::to_string(counter++)).append(".tmp");
    temporary = folder / name;
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      return failure("无法在 " + folder.string() + " 里写文件：" + errno_text(errno));
  }
  if (fd < 0) return failure("无法在 " + folder.string() + " 里写文件：" + errno_text(EEXIST));

  auto give_up = [&](const std::string& what, int error) {
    ::unlink(temporary.c_str());
    return failure(what + "：" + errno_text(error) + "，原文件未改动");
  };
  if (target.exists && ::fchmod(fd, target.info.st_mode & 07777) != 0) {
    const int error = errno;
    ::close(fd);
    return give_up("写入 " + temporary.string() + " 失败", error);
  }
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      ::close(fd);
      return give_up("写入 " + temporary.string() + " 失败", error);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return give_up("写入 " + temporary.string() + " 失败", error);
  }
  if (::close(fd) != 0) return give_up("写入 " + temporary.string() + " 失败", errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0)
    return give_up("无法替换 " + path.string(), errno);
  return {ReplaceStatus::replaced, {}};
}

}  // namespace trovix
