#include "shell/instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include "support/app_identity.hpp"
#include "support/private_files.hpp"

namespace vellacorde::shell {

namespace {

constexpr const char *kLockFile = "vellacorde.lock";
// In the data directory, which only its owner can enter.
constexpr const char *kSocketFile = "vellacorde.sock";
// A second start sends "show", or "show ID" with its launch's startup notification id, and a
// newline; the running instance answers "shown" and a newline once its window is shown.
constexpr const char *kShowRequest = "show";
constexpr const char kShownReply[] = "shown\n";
constexpr std::size_t kMaxRequest = 512;
constexpr std::size_t kMaxStartupId = 256;

// Startup ids and activation tokens are opaque printable ASCII without spaces; anything else
// (from another process) is not handed to the desktop.
bool is_startup_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxStartupId)
    return false;
  for (unsigned char c : id) {
    if (c < 0x21 || c > 0x7e)
      return false;
  }
  return true;
}

// The database file's lock is an open-file-description lock on one byte that SQLite never locks
// (its own locks sit at 1 GiB and above, wherever the file ends). It belongs to the descriptor,
// not the process, so SQLite closing a descriptor of its own does not drop it, as that would a
// POSIX lock; and on a byte SQLite leaves alone it never meets SQLite's locks, which a flock
// would on NFS (emulated there by whole-file byte-range locks). It needs no more of the file
// system than SQLite's own locking does.
constexpr off_t kDatabaseLockByte = 0;

// Opens the file `path` names, creating it when missing, for writing where it can be (SQLite
// opens a file it cannot write read-only, and so does this).
int open_database_file(const std::filesystem::path &path, bool &writable) {
  writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, support::kPrivateFileMode);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  return fd;
}

// One attempt: the locked descriptor, -1 when another holds the lock, or the system's text.
Result<int> try_lock_database_file(const std::filesystem::path &path) {
  // A few rounds in case the name is pointed at another file between the open and the lock.
  for (int attempt = 0; attempt < 5; ++attempt) {
    bool writable = true;
    int fd = open_database_file(path, writable);
    if (fd < 0)
      return fail(std::strerror(errno));
    // A read-only descriptor can only take a shared lock: it still excludes a writer.
    struct flock range {};
    range.l_type = writable ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = kDatabaseLockByte;
    range.l_len = 1;
    int locked = 0;
    while ((locked = ::fcntl(fd, F_OFD_SETLK, &range)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      int error = errno;
      ::close(fd);
      if (error == EAGAIN || error == EACCES)
        return -1;
      return fail(std::strerror(error));
    }
    // SQLite opens the name again: it must still reach the file that is locked.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      return fd;
    ::close(fd);
  }
  return fail(std::string("the database file was replaced while it was being locked"));
}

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

Result<std::optional<InstanceLock>> lock_database_file(const std::filesystem::path &path,
                                                       std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    auto fd = try_lock_database_file(path);
    if (!fd)
      return fail(fd.error());
    if (*fd >= 0)
      return std::optional<InstanceLock>(InstanceLock(*fd));
    if (std::chrono::steady_clock::now() >= deadline)
      return std::optional<InstanceLock>();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

Result<InstanceLock> lock_folder_database(const std::filesystem::path &dir) {
  // Time for a killed holder, which may let go of the folder's lock first, to let go of this.
  constexpr std::chrono::seconds kPatience{2};
  auto lock = lock_database_file(dir / support::kDatabaseFileName, kPatience);
  if (!lock)
    return fail(lock.error().code, "Failed to lock database file: " + lock.error().text);
  if (!*lock)
    return fail(ErrorCode::already_running, kAlreadyRunning);
  return std::move(**lock);
}

std::string launch_startup_id() {
  for (const char *name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
    const char *value = std::getenv(name);
    if (value != nullptr && value[0] != '\0')
      return is_startup_id(value) ? std::string(value) : std::string();
  }
  return {};
}

bool ask_running_instance_to_show(const std::filesystem::path &dir, const std::string &startup_id,
                                  std::chrono::steady_clock::time_point deadline) {
  auto addr = socket_address(dir);
  if (!addr)
    return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  std::string reply;
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&*addr), sizeof *addr) == 0) {
    std::string request = std::string(kShowRequest);
    if (is_startup_id(startup_id))
      request += " " + startup_id;
    request += "\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      // A connection alone proves nothing: the kernel accepts it for a listener whose loop
      // has ended. Only the answer, given once the window is shown, does.
      while (reply.size() < sizeof kShownReply && reply.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
          break;
        pollfd ready{fd, POLLIN, 0};
        int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
          continue;
        if (polled <= 0)
          break;
        char buffer[16];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
          break;
        reply.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  ::close(fd);
  return reply == kShownReply;
}

Result<std::optional<InstanceLock>> lock_or_show_running(const std::filesystem::path &dir,
                                                         const std::string &startup_id,
                                                         std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    auto lock = lock_data_dir(dir);
    if (!lock || lock->has_value())
      return lock;
    if (ask_running_instance_to_show(dir, startup_id, deadline) ||
        std::chrono::steady_clock::now() >= deadline)
      return lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

namespace {

// One second start's connection, from its request to the answer.
// It lives while a read of it is in flight, so its socket is not closed under that read.
struct Asker {
  GSocketConnection *connection = nullptr;
  bool done = false;
  std::string request;
  char buffer[128];
  Asker() = default;
  Asker(const Asker &) = delete;
  Asker &operator=(const Asker &) = delete;
  ~Asker() {
    if (connection != nullptr)
      g_object_unref(connection);
  }
};

struct Server {
  GSocketService *service = nullptr;
  ShowRequest show;
  bool serving = false;
  std::set<std::shared_ptr<Asker>> askers;
};

// Never destroyed: the process may end with askers still held.
Server &server() {
  static Server *value = new Server;
  return *value;
}

// Lets the asker go: it reads the end of the stream (and, without an answer, waits for the
// lock).
void let_go(const std::shared_ptr<Asker> &asker) {
  if (asker->done)
    return;
  asker->done = true;
  g_socket_shutdown(g_socket_connection_get_socket(asker->connection), TRUE, TRUE, nullptr);
  server().askers.erase(asker);
}

void answer(const std::shared_ptr<Asker> &asker, bool shown) {
  if (asker->done)
    return;
  if (shown && server().serving) {
    int fd = g_socket_get_fd(g_socket_connection_get_socket(asker->connection));
    // A few bytes into an empty socket buffer: never blocks.
    (void)::send(fd, kShownReply, sizeof kShownReply - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  let_go(asker);
}

void handle_request(const std::shared_ptr<Asker> &asker) {
  std::string line = asker->request.substr(0, asker->request.find('\n'));
  std::string startup_id;
  if (line.starts_with(std::string(kShowRequest) + " ")) {
    startup_id = line.substr(std::strlen(kShowRequest) + 1);
    if (!is_startup_id(startup_id))
      startup_id.clear();
  } else if (line != kShowRequest) {
    let_go(asker);
    return;
  }
  if (!server().serving || !server().show) {
    let_go(asker);
    return;
  }
  server().show(startup_id, [asker](bool shown) { answer(asker, shown); });
}

void read_more(const std::shared_ptr<Asker> &asker);

void on_read(GObject *stream, GAsyncResult *result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Asker>> held(static_cast<std::shared_ptr<Asker> *>(data));
  std::shared_ptr<Asker> asker = *held;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
  if (asker->done)
    return;
  if (n <= 0) {
    let_go(asker);
    return;
  }
  asker->request.append(asker->buffer, static_cast<std::size_t>(n));
  if (asker->request.find('\n') != std::string::npos) {
    handle_request(asker);
  } else if (asker->request.size() > kMaxRequest) {
    let_go(asker);
  } else {
    read_more(asker);
  }
}

void read_more(const std::shared_ptr<Asker> &asker) {
  GInputStream *in = g_io_stream_get_input_stream(G_IO_STREAM(asker->connection));
  g_input_stream_read_async(in, asker->buffer, sizeof asker->buffer, G_PRIORITY_DEFAULT, nullptr,
                            on_read, new std::shared_ptr<Asker>(asker));
}

gboolean on_incoming(GSocketService *, GSocketConnection *connection, GObject *, gpointer) {
  if (!server().serving)
    return FALSE; // dropped with the last reference: the asker reads the end of the stream
  auto asker = std::make_shared<Asker>();
  asker->connection = G_SOCKET_CONNECTION(g_object_ref(connection));
  server().askers.insert(asker);
  read_more(asker);
  return TRUE;
}

} // namespace

void serve_show_requests(const std::filesystem::path &dir, ShowRequest show) {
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
  Server &s = server();
  if (s.service != nullptr) {
    g_socket_service_stop(s.service);
    g_socket_listener_close(G_SOCKET_LISTENER(s.service));
    g_object_unref(s.service);
  }
  s.service = service;
  s.show = std::move(show);
  s.serving = true;
  // Runs on the main loop; the service lives until serving stops.
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), nullptr);
  g_socket_service_start(service);
}

void stop_serving_show_requests(const std::filesystem::path &dir) {
  Server &s = server();
  s.serving = false;
  if (s.service != nullptr) {
    g_socket_service_stop(s.service);
    g_socket_listener_close(G_SOCKET_LISTENER(s.service));
    g_object_unref(s.service);
    s.service = nullptr;
  }
  auto askers = s.askers;
  for (const auto &asker : askers)
    let_go(asker);
  if (socket_address(dir))
    ::unlink((dir / kSocketFile).c_str());
}

} // namespace vellacorde::shell
