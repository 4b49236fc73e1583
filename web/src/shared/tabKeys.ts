// The keys of a tab list: one Tab stop, the arrows and Home/End move between the tabs.

/** The index of the tab a key moves to from `index` among `count` tabs; null for any other key. */
export function tabAfterKey(key: string, index: number, count: number): number | null {
  switch (key) {
    case "ArrowRight":
      return (index + 1) % count;
    case "ArrowLeft":
      return (index - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}
