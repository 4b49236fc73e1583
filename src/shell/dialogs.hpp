#pragma once
// Native open and save dialogs for the page. Non-blocking: the reply is sent when the
// user has chosen or cancelled, while the event loop keeps serving other calls.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/dialog_options.hpp"

namespace vellacorde::shell {

// Takes its own reference on `reply` and answers it exactly once. The dialog starts in the
// folder start_folder picks from `folders`, and a chosen path's folder is kept there for the
// next dialog of its kind; `folders` must outlive the dialog.
void show_file_dialog(const DialogOptions &options, GtkWindow *parent,
                      WebKitScriptMessageReply *reply, DialogFolders &folders);

} // namespace vellacorde::shell
