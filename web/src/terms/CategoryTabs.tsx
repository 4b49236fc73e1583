import { useRef, type KeyboardEvent } from "react";
import { tabAfterKey } from "../shared/tabKeys";
import { CLAUSE_TABS } from "./clauseConfig";

export type ClauseTabId = (typeof CLAUSE_TABS)[number]["id"];

/** The id of a category's tab, by which its panel is labelled. */
export const categoryTabId = (prefix: string, tab: string) => `${prefix}-tab-${tab}`;

interface CategoryTabsProps {
  /** Makes the ids unique to this dialog. */
  idPrefix: string;
  /** The id of the panel the tabs show. */
  panelId: string;
  active: string;
  onSelect: (tab: ClauseTabId) => void;
}

/**
 * The clause categories as a tab list: the selected tab is its one Tab stop, and the arrow
 * keys (wrapping), Home and End select the next, previous, first or last tab and move the
 * focus with it, so Tab goes on to the panel instead of through every category.
 */
export function CategoryTabs({ idPrefix, panelId, active, onSelect }: CategoryTabsProps) {
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const index = CLAUSE_TABS.findIndex((tab) => tab.id === active);
    const next = tabAfterKey(event.key, index, CLAUSE_TABS.length);
    if (next === null || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    onSelect(CLAUSE_TABS[next].id);
    tabs.current[next]?.focus();
  };

  return (
    <div
      role="tablist"
      aria-label="Clause categories"
      onKeyDown={onKeyDown}
      className="flex flex-wrap gap-1 border-b border-gray-200 px-6 pt-3 dark:border-gray-700"
    >
      {CLAUSE_TABS.map((tab, index) => {
        const selected = active === tab.id;
        return (
          <button
            key={tab.id}
            ref={(el) => {
              tabs.current[index] = el;
            }}
            id={categoryTabId(idPrefix, tab.id)}
            type="button"
            role="tab"
            aria-selected={selected}
            aria-controls={panelId}
            tabIndex={selected ? 0 : -1}
            onClick={() => onSelect(tab.id)}
            className={
              "rounded-t-md px-3 py-2 text-sm font-medium " +
              (selected
                ? "bg-blue-600 text-white"
                : "text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-700")
            }
          >
            {tab.label}
          </button>
        );
      })}
    </div>
  );
}
