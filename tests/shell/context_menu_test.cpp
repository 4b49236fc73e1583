/*
 * Checks the filter that cuts a WebKit context menu down to its editing entries. Two tests write a
 * menu as a list of actions, build a real WebKitContextMenu from it, let keep_editing_entries
 * change that menu in place, and read the result back as a list to compare. The third asks
 * is_editing_action about single actions, with no menu involved.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/context_menu.hpp"

namespace vellacorde::shell {
namespace {

// Used in both directions, by menu_of and actions_of, so a whole menu with its separators can be
// written and compared as one flat vector.
constexpr WebKitContextMenuAction kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// A menu as the engine builds it: stock entries, with NO_ACTION standing for a separator.
WebKitContextMenu *menu_of(const std::vector<WebKitContextMenuAction> &actions) {
  // The caller owns the returned menu and unrefs it; the new items are floating references that
  // the menu takes over on append.
  WebKitContextMenu *menu = webkit_context_menu_new();
  for (WebKitContextMenuAction action : actions) {
    webkit_context_menu_append(menu, action == kSeparator
                                         ? webkit_context_menu_item_new_separator()
                                         : webkit_context_menu_item_new_from_stock_action(action));
  }
  return menu;
}

std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu *menu) {
  std::vector<WebKitContextMenuAction> out;
  // The list belongs to the menu, so it is walked here but not freed.
  for (GList *l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto *item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    out.push_back(webkit_context_menu_item_is_separator(item)
                      ? kSeparator
                      : webkit_context_menu_item_get_stock_action(item));
  }
  return out;
}

TEST(ContextMenu, NavigationEntriesGoAndNothingIsLeftOnPlainText) {
  // The engine's menu on a page's text: nothing but navigation.
  WebKitContextMenu *menu =
      menu_of({WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
               WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator,
               WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT});
  // False means that no entry is left. The separator has to go as well, although it is not an
  // action that could be refused.
  EXPECT_FALSE(keep_editing_entries(menu));
  EXPECT_TRUE(actions_of(menu).empty());
  g_object_unref(menu);
}

TEST(ContextMenu, AnEditableFieldKeepsItsEditingEntriesWithOneSeparatorBetweenGroups) {
  WebKitContextMenu *menu = menu_of(
      {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
       kSeparator, WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
       WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator,
       WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
       WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK});
  // Removing entries must not leave stray separators. GO_BACK stood between two, which become one;
  // the separator after RELOAD stays because SELECT_ALL follows it; the last one goes because
  // INSERT_EMOJI and OPEN_LINK after it are both dropped.
  EXPECT_TRUE(keep_editing_entries(menu));
  EXPECT_EQ(actions_of(menu),
            (std::vector<WebKitContextMenuAction>{
                WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, kSeparator,
                WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                WEBKIT_CONTEXT_MENU_ACTION_PASTE, kSeparator,
                WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}));
  g_object_unref(menu);
}

TEST(ContextMenu, OnlyEditingActionsStay) {
  for (WebKitContextMenuAction kept :
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
        WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
        WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
        WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR}) {
    // The streamed value is the action's enum number, which tells the failing entry of the loop
    // apart.
    EXPECT_TRUE(is_editing_action(kept)) << kept;
  }
  for (WebKitContextMenuAction gone :
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, WEBKIT_CONTEXT_MENU_ACTION_CUSTOM}) {
    EXPECT_FALSE(is_editing_action(gone)) << gone;
  }
}

} // namespace
} // namespace vellacorde::shell
