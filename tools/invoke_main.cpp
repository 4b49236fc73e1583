// Test-only harness: runs the application's setup step against DIR/vellacorde.db without a
// window, then serves one JSON request per line ({"cmd": ..., "args": {...}}) from standard
// input through the same dispatcher, answering {"ok": <result>} or {"err": "<text>"} per line.
// Like the app it holds the data directory's one-instance lock and the database file's: while
// another process holds either, it prints "Vellacorde is already running" and exits with
// status 0. With --memory-credential-store the persisted data key is kept in memory instead of
// the Secret Service. Like the app's bridge it cleanses each request and reply once used, so a
// test can look for secrets left in its memory.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "dispatch/dispatcher.hpp"
#include "encryption/credential_store.hpp"
#include "shell/credential_store.hpp"
#include "shell/instance.hpp"
#include "startup/setup.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/secrets.hpp"

using namespace vellacorde;

int main(int argc, char **argv) {
  std::string data_dir;
  bool memory_store = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc)
      data_dir = argv[++i];
    else if (std::strcmp(argv[i], "--memory-credential-store") == 0)
      memory_store = true;
  }
  if (data_dir.empty()) {
    std::fprintf(stderr, "usage: vellacorde-invoke --data-dir DIR\n");
    return 2;
  }
  log::init_from_env();
  if (memory_store)
    encryption::set_credential_store(encryption::make_memory_credential_store());
  else
    shell::install_secret_credential_store();
  // No stdio buffer keeps a copy of a request or a reply.
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // The same one-instance locks as the app: never two processes on one database, whatever
  // folder reaches it. The database's goes first (declared after).
  std::optional<shell::InstanceLock> instance;
  std::optional<shell::InstanceLock> database_lock;
  auto take_instance_lock = [&instance,
                             &database_lock](const std::filesystem::path &dir) -> Status {
    auto lock = shell::lock_data_dir(dir);
    if (!lock)
      return fail("Failed to lock app data dir: " + lock.error().text);
    if (!*lock)
      return fail(ErrorCode::already_running, shell::kAlreadyRunning);
    instance = std::move(**lock);
    ASSIGN_OR_RETURN(auto db_lock, shell::lock_folder_database(dir));
    database_lock = std::move(db_lock);
    return {};
  };
  auto database = startup::run_setup([&]() -> Result<std::filesystem::path> { return data_dir; },
                                     take_instance_lock);
  if (!database && database.error().code == ErrorCode::already_running) {
    std::fprintf(stderr, "%s\n", shell::kAlreadyRunning);
    return 0;
  }
  if (!database) {
    std::fprintf(stderr, "%s\n", database.error().text.c_str());
    return 101;
  }

  encryption::Session session;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty())
      continue;
    auto parsed = support::parse_json_checked(line);
    Json request = parsed ? std::move(*parsed) : Json();
    std::string reply;
    // A text past the parser's limits (too deep, a number out of range) is told apart by its
    // code, so each limit is reported with its own text.
    if (!parsed && support::is_json_limit(parsed.error())) {
      reply = compact(Json{{"err", "invalid request: " + parsed.error().text}});
    } else if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      reply = compact(Json{{"err", "request must be a JSON object with a string \"cmd\""}});
    } else {
      Json args = request.contains("args") ? std::move(request["args"]) : Json::object();
      auto result = dispatch::dispatch_or_reject(database->get(), session,
                                                 request["cmd"].get<std::string>(), args);
      support::cleanse(args);
      // The reply text is embedded as written, so its key order survives.
      reply = result ? "{\"ok\":" + *result + "}" : compact(Json{{"err", result.error().text}});
      if (result)
        support::cleanse(*result);
    }
    std::cout << reply << '\n' << std::flush;
    support::cleanse(request);
    support::cleanse(line);
    support::cleanse(reply);
    support::cleanse_stack();
  }
  return 0;
}
