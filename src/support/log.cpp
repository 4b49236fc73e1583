/*
 * Parses a comma-separated filter text into directives, tests a record's level and target against
 * them, and writes records to standard error through spdlog. One mutex guards the directives and
 * the logger. Only enabled applies the filter, and the at template asks it first; write puts out
 * whatever it is given. Neither needs init_from_env to have run: the state starts at errors only,
 * and write makes a logger if there is none.
 */
#include "support/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vellacorde::log {
namespace {

struct Directive {
  std::string target; // empty: every target
  Level level;
};

struct State {
  std::mutex mutex;
  std::vector<Directive> directives{{"", Level::error}};
  std::shared_ptr<spdlog::logger> logger;
};

// Built on the first call, so a record logged while other globals are still being constructed
// finds it ready.
State &state() {
  static State s;
  return s;
}

// Each level's name in the filter and spdlog's level, in the order of Level.
struct LevelNames {
  std::string_view name;
  spdlog::level::level_enum spdlog_level;
};
constexpr LevelNames kLevels[] = {{"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},
                                  {"info", spdlog::level::info},   {"warn", spdlog::level::warn},
                                  {"error", spdlog::level::err},   {"off", spdlog::level::off}};
// parse_level and to_spdlog take a Level's number as an index into kLevels, so a level added
// without a row must not compile.
static_assert(std::size(kLevels) == static_cast<std::size_t>(Level::off) + 1);

std::optional<Level> parse_level(std::string_view text) {
  std::string lower;
  for (char c : text)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (std::size_t i = 0; i < std::size(kLevels); ++i)
    if (lower == kLevels[i].name)
      return static_cast<Level>(i);
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ')
    s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ')
    s.remove_suffix(1);
  return s;
}

// "info, vellacorde_lib=debug" gives {"", info} and {"vellacorde_lib", debug}. An item with an
// unknown level after the '=' is dropped; when nothing remains, the filter is errors only.
std::vector<Directive> parse_directives(std::string_view text) {
  std::vector<Directive> result;
  while (!text.empty()) {
    auto comma = text.find(',');
    auto part = trim(text.substr(0, comma));
    // Without a comma the rest is emptied to end the loop: npos + 1 would wrap to 0 and give the
    // same text again.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (part.empty())
      continue;
    auto eq = part.find('=');
    if (eq == std::string_view::npos) {
      if (auto level = parse_level(part)) {
        result.push_back({"", *level});
      } else {
        result.push_back({std::string(part), Level::trace}); // a bare target: everything
      }
    } else if (auto level = parse_level(trim(part.substr(eq + 1)))) {
      result.push_back({std::string(trim(part.substr(0, eq))), *level});
    }
  }
  if (result.empty())
    result.push_back({"", Level::error});
  return result;
}

spdlog::level::level_enum to_spdlog(Level level) {
  return kLevels[static_cast<std::size_t>(level)].spdlog_level;
}

std::shared_ptr<spdlog::logger> make_logger(spdlog::color_mode mode) {
  auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode);
  auto logger = std::make_shared<spdlog::logger>("vellacorde", sink);
  // time (UTC), level, then "target: message"
  logger->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%-5l%$ %v", spdlog::pattern_time_type::utc);
  // spdlog itself must hold nothing back, since enabled has already decided.
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  return logger;
}

} // namespace

void set_filter(std::string_view directives) {
  auto parsed = parse_directives(directives);
  std::lock_guard<std::mutex> guard(state().mutex);
  state().directives = std::move(parsed);
}

void init_from_env() {
  const char *filter = std::getenv("VELLACORDE_LOG");
  set_filter(filter != nullptr ? filter : "");
  const char *style = std::getenv("VELLACORDE_LOG_STYLE");
  std::string_view s = style != nullptr ? style : "auto";
  auto mode = s == "always"  ? spdlog::color_mode::always
              : s == "never" ? spdlog::color_mode::never
                             : spdlog::color_mode::automatic;
  auto logger = make_logger(mode);
  std::lock_guard<std::mutex> guard(state().mutex);
  state().logger = std::move(logger);
}

bool enabled(Level level, std::string_view target) {
  std::lock_guard<std::mutex> guard(state().mutex);
  // The most specific directive whose target is a prefix of the record's target wins.
  const Directive *best = nullptr;
  for (const auto &d : state().directives) {
    if (target.substr(0, d.target.size()) != d.target)
      continue;
    // With "info,vellacorde_lib=warn", the target "vellacorde_lib::commands" matches both and the
    // longer one sets warn, so an info record is refused (2 >= 3 fails). Between equal lengths the
    // later directive wins.
    if (best == nullptr || d.target.size() >= best->target.size())
      best = &d;
  }
  // A target no directive matches is silent, errors included. Off needs its own test, since a
  // record of level off would pass the comparison.
  Level threshold = best != nullptr ? best->level : Level::off;
  return threshold != Level::off && level >= threshold;
}

void write(Level level, std::string_view target, std::string_view message) {
  std::shared_ptr<spdlog::logger> logger;
  {
    std::lock_guard<std::mutex> guard(state().mutex);
    if (!state().logger)
      state().logger = make_logger(spdlog::color_mode::automatic);
    // The copy keeps the logger alive if init_from_env replaces it meanwhile, and lets the output
    // happen outside the lock.
    logger = state().logger;
  }
  logger->log(to_spdlog(level), "{}: {}", target, message);
}

} // namespace vellacorde::log
