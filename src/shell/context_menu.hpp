#pragma once
// The web view's right-click menu: only the editing entries of the engine's menu stay. The
// engine also offers Back, Forward, Stop and Reload, which would leave a screen half done
// (a wizard's typed trust, an edit in progress) or reload the page behind the user's back.
#include <webkit2/webkit2.h>

namespace vellacorde::shell {

// Whether an entry of this action stays in the menu: cut, copy, paste, select all and the
// spelling entries.
bool is_editing_action(WebKitContextMenuAction action);

// Removes every entry but the editing ones from `menu`, and the separators left at either end
// or next to another. Returns whether anything is left to show.
bool keep_editing_entries(WebKitContextMenu *menu);

} // namespace vellacorde::shell
