// Test-only harness: runs the application's setup step against DIR/vellacorde.db without a
// window, then serves one JSON request per line ({"cmd": ..., "args": {...}}) from standard
// input through the same dispatcher, answering {"ok": <result>} or {"err": "<text>"} per line.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "lib/dispatcher.hpp"
#include "lib/setup.hpp"
#include "shell/credential_store.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

using namespace vellacorde;

int main(int argc, char **argv) {
  std::string data_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc)
      data_dir = argv[++i];
  }
  if (data_dir.empty()) {
    std::fprintf(stderr, "usage: vellacorde-invoke --data-dir DIR\n");
    return 2;
  }
  log::init_from_env();
  shell::install_secret_credential_store();
  auto database = lib::run_setup([&]() -> Result<std::filesystem::path> { return data_dir; });
  if (!database)
    return 101;

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty())
      continue;
    Json request = Json::parse(line, nullptr, false);
    std::string reply;
    if (request.is_discarded() || !request.is_object() || !request.contains("cmd") ||
        !request["cmd"].is_string()) {
      reply = compact(Json{{"err", "request must be a JSON object with a string \"cmd\""}});
    } else {
      Json args = request.contains("args") ? request["args"] : Json::object();
      auto result =
          lib::dispatch_or_reject(database->get(), request["cmd"].get<std::string>(), args);
      // The reply text is embedded as written, so its key order survives.
      reply = result ? "{\"ok\":" + *result + "}" : compact(Json{{"err", result.error()}});
    }
    std::cout << reply << '\n' << std::flush;
  }
  return 0;
}
