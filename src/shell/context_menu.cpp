#include "shell/context_menu.hpp"

#include <vector>

namespace vellacorde::shell {

bool is_editing_action(WebKitContextMenuAction action) {
  switch (action) {
  case WEBKIT_CONTEXT_MENU_ACTION_CUT:
  case WEBKIT_CONTEXT_MENU_ACTION_COPY:
  case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
  case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
  case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
  case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
  case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
  case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
  case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    return true;
  default:
    return false;
  }
}

bool keep_editing_entries(WebKitContextMenu *menu) {
  // Decided over a copy of the list: removing an item changes the menu's own list.
  std::vector<WebKitContextMenuItem *> items;
  for (GList *l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next)
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(l->data));

  std::vector<WebKitContextMenuItem *> drop;
  WebKitContextMenuItem *pending_separator = nullptr;
  bool any_kept = false;
  for (WebKitContextMenuItem *item : items) {
    if (webkit_context_menu_item_is_separator(item)) {
      // A separator stays only between two kept entries.
      if (!any_kept || pending_separator != nullptr) {
        drop.push_back(item);
      } else {
        pending_separator = item;
      }
      continue;
    }
    // Submenus (input methods, fonts) are never editing entries of their own.
    if (webkit_context_menu_item_get_submenu(item) != nullptr ||
        !is_editing_action(webkit_context_menu_item_get_stock_action(item))) {
      drop.push_back(item);
      continue;
    }
    any_kept = true;
    pending_separator = nullptr;
  }
  if (pending_separator != nullptr)
    drop.push_back(pending_separator);
  for (WebKitContextMenuItem *item : drop)
    webkit_context_menu_remove(menu, item);
  return any_kept;
}

} // namespace vellacorde::shell
