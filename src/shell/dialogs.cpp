/*
 * Turns dialog options into a native GTK file chooser, and the user's response into one answer to
 * the page. Setup runs first: filters, start folder and suggested name go onto the chooser before
 * it is shown, and a heap-allocated record carries what the response handler needs. That handler
 * converts the chosen names to UTF-8, stores the folder in the shared folder map, answers, and
 * then frees everything. File names cross between UTF-8 and the file system's encoding in both
 * directions, so each use has to pick the right form.
 */
#include "shell/dialogs.hpp"

#include "shell/script_reply.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vellacorde::shell {

namespace {

// Lives from showing the dialog until its response. It owns one reference on the reply and the one
// on the chooser; `folders` is only borrowed.
struct PendingDialog {
  DialogOptions options;
  WebKitScriptMessageReply *reply;
  GtkFileChooserNative *chooser;
  DialogFolders *folders;
};

// Paths are handed to the page as UTF-8 text; a name in another encoding cannot be.
bool to_utf8(const char *filename, std::string &out) {
  gchar *utf8 = g_filename_to_utf8(filename, -1, nullptr, nullptr, nullptr);
  if (!utf8)
    return false;
  out = utf8;
  g_free(utf8);
  return true;
}

// Any response but accept leaves `chosen` empty, which is answered as a cancel and leaves the
// remembered folder alone.
void on_response(GtkNativeDialog *dialog, gint response, gpointer data) {
  auto *pending = static_cast<PendingDialog *>(data);
  std::vector<std::string> chosen;
  bool readable = true;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList *files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList *f = files; f; f = f->next) {
      std::string path;
      // One unreadable name rejects the whole choice: `readable` stays false, and the later paths
      // are pushed empty but not used.
      readable = readable && to_utf8(static_cast<const char *>(f->data), path);
      chosen.push_back(std::move(path));
    }
    g_slist_free_full(files, g_free);
  }
  if (readable) {
    if (!chosen.empty()) {
      // `chosen` holds UTF-8, while the remembered folder is later tested on disk, so it is
      // converted back to the file system's encoding.
      gchar *local = g_filename_from_utf8(chosen.front().c_str(), -1, nullptr, nullptr, nullptr);
      if (local) {
        remember_folder(*pending->folders, pending->options, local);
        g_free(local);
      }
    }
    reply_json(pending->reply, dialog_reply(pending->options, chosen));
  } else {
    reject_reply(pending->reply, "the chosen path is not valid UTF-8");
  }
  // Only after the answer is sent. `dialog` and `pending->chooser` are the same object, so it is
  // destroyed before its last owned reference goes.
  webkit_script_message_reply_unref(pending->reply);
  gtk_native_dialog_destroy(dialog);
  g_object_unref(pending->chooser);
  delete pending;
}

FolderPlaces user_places() {
  FolderPlaces places;
  if (const char *documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS))
    places.documents = documents;
  if (const char *home = g_get_home_dir())
    places.home = home;
  // The error_code overload makes a missing or unreachable path false instead of throwing.
  places.is_folder = [](const std::string &path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
  };
  return places;
}

// Where the dialog starts, and the name or file it suggests. Without a folder of our own GTK
// would start in the process's working folder.
void apply_start(GtkFileChooser *chooser, const DialogOptions &options,
                 const DialogFolders &folders) {
  if (auto folder = start_folder(folders, options, user_places()))
    gtk_file_chooser_set_current_folder(chooser, folder->c_str());
  if (!options.default_path || options.default_path->empty())
    return;
  gchar *local = g_filename_from_utf8(options.default_path->c_str(), -1, nullptr, nullptr, nullptr);
  if (!local)
    return;
  std::filesystem::path path(local);
  g_free(local);

  std::error_code ec;
  if (options.kind == DialogKind::save) {
    // A default path naming a folder has already served as the start folder; its last part must
    // not become the file name.
    if (std::filesystem::is_directory(path, ec))
      return;
    // The suggested name is shown as typed text, which GTK takes in UTF-8.
    std::string name = std::filesystem::path(*options.default_path).filename().string();
    if (!name.empty())
      gtk_file_chooser_set_current_name(chooser, name.c_str());
  } else if (path.is_absolute() && std::filesystem::is_regular_file(path, ec)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

void add_filters(GtkFileChooser *chooser, const std::vector<DialogFilter> &filters) {
  for (const DialogFilter &f : filters) {
    GtkFileFilter *filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string &ext : f.extensions) {
      // "json" becomes "*.json", but "*" stays as it is, since "*.*" would miss names without a
      // dot.
      std::string pattern = ext == "*" ? "*" : "*." + ext;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter); // takes the floating reference
  }
}

} // namespace

void show_file_dialog(const DialogOptions &options, GtkWindow *parent,
                      WebKitScriptMessageReply *reply, DialogFolders &folders) {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_SAVE;
  if (options.kind == DialogKind::open) {
    action =
        options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  }
  const char *accept = options.kind == DialogKind::save ? "_Save" : "_Open";
  GtkFileChooserNative *chooser = gtk_file_chooser_native_new(
      options.title ? options.title->c_str() : nullptr, parent, action, accept, "_Cancel");
  auto *file_chooser = GTK_FILE_CHOOSER(chooser);

  if (options.kind == DialogKind::save) {
    gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
  } else {
    gtk_file_chooser_set_select_multiple(file_chooser, options.multiple);
  }
  add_filters(file_chooser, options.filters);
  apply_start(file_chooser, options, folders);

  // The options are copied because the response comes after this function has returned.
  auto *pending =
      new PendingDialog{options, webkit_script_message_reply_ref(reply), chooser, &folders};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

} // namespace vellacorde::shell
