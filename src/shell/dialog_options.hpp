#pragma once
// The page's file-dialog calls: "plugin:dialog|open" and "plugin:dialog|save" with an
// argument object {"options": {...}}. Reading the options needs no GTK.
#include <functional>
#include <map>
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

// Which kind of file a dialog is for, to remember its folder by: the filters' extensions,
// lower-cased and sorted, so that saving a backup and choosing one to import share a folder. A
// dialog without filters is a kind of its own, and so is choosing a folder.
std::string dialog_file_kind(const DialogOptions &options);

// The folders the file dialogs were last used in during this run, by kind of file.
struct DialogFolders {
  std::map<std::string, std::string> last_used;
};

// Where the user's own folders are, and a test of whether a path is a folder now.
struct FolderPlaces {
  std::optional<std::string> documents; // the user's documents folder (XDG), if known
  std::optional<std::string> home;
  std::function<bool(const std::string &)> is_folder;
};

// The folder a dialog starts in: the folder an absolute default path names (or lies in), else
// the one last used for the dialog's kind of file, else the documents folder, else home. Never
// the process's working folder: a candidate that is not a folder (any longer) is passed over,
// and a default path that is only a name gives no folder.
std::optional<std::string> start_folder(const DialogFolders &folders, const DialogOptions &options,
                                        const FolderPlaces &places);

// Keeps the folder of the chosen path for the dialog's kind of file.
void remember_folder(DialogFolders &folders, const DialogOptions &options,
                     const std::string &chosen_path);

} // namespace vellacorde::shell
