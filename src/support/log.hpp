#pragma once
// One process-wide levelled logger on standard error. Records carry a target (the module
// path, e.g. "vellacorde_lib::commands"); VELLACORDE_LOG holds filter directives
// ("info", "vellacorde_lib=debug,vellacorde_lib::commands=warn"), errors only when unset;
// VELLACORDE_LOG_STYLE is auto, always or never for colour.
// Never pass a passphrase, key, recovery code or protected value to a log call.
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vellacorde::log {

enum class Level { trace = 0, debug, info, warn, error, off };

// Reads both variables; safe to call again (tests re-read the filter).
void init_from_env();
// Sets the filter from a directive text, as if it were VELLACORDE_LOG.
void set_filter(std::string_view directives);
bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);

template <class... Args>
void at(Level level, std::string_view target, fmt::format_string<Args...> format, Args &&...args) {
  if (enabled(level, target))
    write(level, target, fmt::format(format, std::forward<Args>(args)...));
}
// The loggers of each level: log::warn(target, "format {}", value).
template <Level L> struct LevelLog {
  template <class... Args>
  void operator()(std::string_view target, fmt::format_string<Args...> f, Args &&...a) const {
    at(L, target, f, std::forward<Args>(a)...);
  }
};
inline constexpr LevelLog<Level::info> info{};
inline constexpr LevelLog<Level::warn> warn{};
inline constexpr LevelLog<Level::error> error{};
inline constexpr LevelLog<Level::debug> debug{};

} // namespace vellacorde::log
