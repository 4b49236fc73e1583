#include "shell/instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

namespace vellacorde::shell {

namespace {

constexpr const char *kLockFile = "vellacorde.lock";
// In the data directory, which only its owner can enter.
constexpr const char *kSocketFile = "vellacorde.sock";

std::optional<sockaddr_un> socket_address(const std::filesystem::path &dir) {
  std::string path = (dir / kSocketFile).string();
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path)
    return std::nullopt;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

} // namespace

InstanceLock::InstanceLock(InstanceLock &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0)
    ::close(fd_); // releases the lock
}

Result<std::optional<InstanceLock>> lock_data_dir(const std::filesystem::path &dir) {
  // Close-on-exec: the web view's helper processes must not keep the lock alive.
  int fd = ::open((dir / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return fail(std::strerror(errno));
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    if (error == EINTR)
      continue;
    ::close(fd);
    if (error == EWOULDBLOCK)
      return std::optional<InstanceLock>();
    return fail(std::strerror(error));
  }
  return std::optional<InstanceLock>(InstanceLock(fd));
}

bool ask_running_instance_to_show(const std::filesystem::path &dir) {
  auto addr = socket_address(dir);
  if (!addr)
    return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  bool reached = ::connect(fd, reinterpret_cast<const sockaddr *>(&*addr), sizeof *addr) == 0;
  if (reached) {
    const char request[] = "show\n";
    reached = ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) > 0;
  }
  ::close(fd);
  return reached;
}

Result<std::optional<InstanceLock>> lock_or_show_running(const std::filesystem::path &dir,
                                                         std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    auto lock = lock_data_dir(dir);
    if (!lock || lock->has_value())
      return lock;
    if (ask_running_instance_to_show(dir) || std::chrono::steady_clock::now() >= deadline)
      return lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void serve_show_requests(const std::filesystem::path &dir, std::function<void()> show) {
  if (!socket_address(dir))
    return;
  // Only the lock holder gets here, so a socket file left by an earlier run is stale.
  std::string path = (dir / kSocketFile).string();
  ::unlink(path.c_str());
  GSocketAddress *address = g_unix_socket_address_new(path.c_str());
  GSocketService *service = g_socket_service_new();
  GError *error = nullptr;
  bool listening =
      g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  g_object_unref(address);
  if (!listening) {
    g_clear_error(&error);
    g_object_unref(service);
    return;
  }
  // Any connection is a request; nothing is read from it. Runs on the main loop.
  auto *callback = new std::function<void()>(std::move(show));
  g_signal_connect_data(
      service, "incoming",
      G_CALLBACK(+[](GSocketService *, GSocketConnection *, GObject *, gpointer data) -> gboolean {
        (*static_cast<std::function<void()> *>(data))();
        return FALSE;
      }),
      callback,
      [](gpointer data, GClosure *) { delete static_cast<std::function<void()> *>(data); },
      GConnectFlags(0));
  g_socket_service_start(service);
  // The service lives as long as the process.
}

void stop_serving_show_requests(const std::filesystem::path &dir) {
  if (socket_address(dir))
    ::unlink((dir / kSocketFile).c_str());
}

} // namespace vellacorde::shell
