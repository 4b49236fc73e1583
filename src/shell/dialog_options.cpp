/*
 * Checks the page's JSON options for a file dialog, writes the chosen paths as the JSON reply, and
 * keeps a starting folder for each kind of file. The bridge maps the command to a kind with
 * dialog_kind first, then has read_dialog_options read the arguments. start_folder and
 * remember_folder share the key built by dialog_file_kind, so a folder stored for one dialog is
 * found by the next of the same kind. Whether a folder exists is asked only through the callback
 * in FolderPlaces.
 */
#include "shell/dialog_options.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vellacorde::shell {

namespace {

Status bad(std::string_view what) { return fail("invalid dialog options: " + std::string(what)); }

// A missing or null option succeeds and leaves `out` as it was, so the defaults of DialogOptions
// stand; another type is an error. read_flag and read_filters keep the same rule.
Status read_text(const Json &options, const char *key, std::optional<std::string> &out) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null())
    return {};
  if (!it->is_string())
    return bad(std::string("`") + key + "` must be a string");
  out = it->get<std::string>();
  return {};
}

Status read_flag(const Json &options, const char *key, bool &out) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null())
    return {};
  if (!it->is_boolean())
    return bad(std::string("`") + key + "` must be a boolean");
  out = it->get<bool>();
  return {};
}

Status read_filters(const Json &options, std::vector<DialogFilter> &out) {
  auto it = options.find("filters");
  if (it == options.end() || it->is_null())
    return {};
  if (!it->is_array())
    return bad("`filters` must be a list");
  for (const Json &f : *it) {
    if (!f.is_object())
      return bad("each filter must be an object");
    DialogFilter filter;
    auto name = f.find("name");
    if (name == f.end() || !name->is_string())
      return bad("a filter's `name` must be a string");
    filter.name = name->get<std::string>();
    auto exts = f.find("extensions");
    if (exts == f.end() || !exts->is_array())
      return bad("a filter's `extensions` must be a list");
    for (const Json &e : *exts) {
      if (!e.is_string())
        return bad("a filter's `extensions` must be strings");
      std::string ext = e.get<std::string>();
      // One leading dot is dropped, so ".pdf" and "pdf" both give "pdf"; "" and "." leave nothing
      // and are skipped.
      if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
      if (!ext.empty())
        filter.extensions.push_back(std::move(ext));
    }
    out.push_back(std::move(filter));
  }
  return {};
}

} // namespace

std::optional<DialogKind> dialog_kind(std::string_view command) {
  if (command == kDialogOpen)
    return DialogKind::open;
  if (command == kDialogSave)
    return DialogKind::save;
  return std::nullopt;
}

Result<DialogOptions> read_dialog_options(DialogKind kind, const Json &args) {
  DialogOptions result;
  result.kind = kind;
  // Arguments without options are no error: the dialog opens with its defaults.
  if (!args.is_object())
    return result;
  auto it = args.find("options");
  if (it == args.end() || it->is_null())
    return result;
  if (!it->is_object())
    return fail(std::string("invalid dialog options: `options` must be an object"));
  const Json &options = *it;

  // The first option that does not read ends the reading.
  Status ok = read_text(options, "title", result.title);
  if (ok)
    ok = read_text(options, "defaultPath", result.default_path);
  if (ok)
    ok = read_filters(options, result.filters);
  // A save dialog has no use for the two flags, so they are not read and keep their defaults.
  if (ok && kind == DialogKind::open)
    ok = read_flag(options, "directory", result.directory);
  if (ok && kind == DialogKind::open)
    ok = read_flag(options, "multiple", result.multiple);
  RETURN_IF_ERROR(ok);
  return result;
}

std::string dialog_reply(const DialogOptions &options, const std::vector<std::string> &chosen) {
  if (chosen.empty())
    return "null";
  // The shape follows the request, not the number chosen: with `multiple` a single file still
  // comes as a list.
  if (options.kind == DialogKind::open && options.multiple)
    return compact(Json(chosen));
  return compact(Json(chosen.front()));
}

// Order, case and repeats do not change the key: "PNG", "jpg" and "jpg", "png", "png" both give
// "files:jpg,png". Without extensions it is "files:".
std::string dialog_file_kind(const DialogOptions &options) {
  if (options.kind == DialogKind::open && options.directory)
    return "folder";
  std::vector<std::string> extensions;
  for (const auto &filter : options.filters) {
    for (std::string ext : filter.extensions) {
      std::transform(ext.begin(), ext.end(), ext.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      extensions.push_back(std::move(ext));
    }
  }
  std::sort(extensions.begin(), extensions.end());
  // unique drops only neighbouring repeats, so the sort has to come first.
  extensions.erase(std::unique(extensions.begin(), extensions.end()), extensions.end());
  std::string kind = "files:";
  for (std::size_t i = 0; i < extensions.size(); ++i)
    kind += (i > 0 ? "," : "") + extensions[i];
  return kind;
}

std::optional<std::string> start_folder(const DialogFolders &folders, const DialogOptions &options,
                                        const FolderPlaces &places) {
  // Without an `is_folder` callback no folder counts as usable, and start_folder returns nullopt.
  auto usable = [&](const std::optional<std::string> &folder) {
    return folder && !folder->empty() && places.is_folder && places.is_folder(*folder);
  };
  if (options.default_path) {
    std::filesystem::path path(*options.default_path);
    if (path.is_absolute()) {
      // A default path may name a file: for "/home/a/report.pdf" the first test fails and
      // "/home/a" is tried. A relative path is ignored.
      if (usable(path.string()))
        return path.string();
      if (usable(path.parent_path().string()))
        return path.parent_path().string();
    }
  }
  auto last = folders.last_used.find(dialog_file_kind(options));
  // Tested again, since the folder may have gone after it was remembered.
  if (last != folders.last_used.end() && usable(last->second))
    return last->second;
  if (usable(places.documents))
    return places.documents;
  if (usable(places.home))
    return places.home;
  return std::nullopt;
}

void remember_folder(DialogFolders &folders, const DialogOptions &options,
                     const std::string &chosen_path) {
  // The parent is kept for a chosen folder too: "/a/b" remembers "/a", the place where it was
  // picked.
  std::filesystem::path folder = std::filesystem::path(chosen_path).parent_path();
  if (folder.empty() || !folder.is_absolute())
    return;
  folders.last_used[dialog_file_kind(options)] = folder.string();
}

} // namespace vellacorde::shell
