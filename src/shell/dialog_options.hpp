#pragma once
// The page's file-dialog calls: "plugin:dialog|open" and "plugin:dialog|save" with an
// argument object {"options": {...}}. Reading the options needs no GTK.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::shell {

inline constexpr std::string_view kDialogOpen = "plugin:dialog|open";
inline constexpr std::string_view kDialogSave = "plugin:dialog|save";

enum class DialogKind { open, save };

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions; // without the dot, e.g. "json"
};

struct DialogOptions {
  DialogKind kind = DialogKind::open;
  std::optional<std::string> title;
  std::optional<std::string> default_path; // a folder, a file name or a full path
  std::vector<DialogFilter> filters;
  bool directory = false; // open only: choose folders
  bool multiple = false;  // open only: answer a list of paths
};

std::optional<DialogKind> dialog_kind(std::string_view command);

// Reads args["options"] (absent or null means all defaults); a member of the wrong kind
// fails with a text that names it.
Result<DialogOptions> read_dialog_options(DialogKind kind, const Json &args);

// The reply for the chosen paths: null when none was chosen (the user cancelled), one path
// as a string, or a list of strings for a multiple open.
std::string dialog_reply(const DialogOptions &options, const std::vector<std::string> &chosen);

} // namespace vellacorde::shell
