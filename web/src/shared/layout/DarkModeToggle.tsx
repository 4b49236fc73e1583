import { useAppStore } from "../../core/appStore";
import { IconButton } from "../IconButton";

export function DarkModeToggle() {
  const isDarkMode = useAppStore((s) => s.isDarkMode);
  const toggleDarkMode = useAppStore((s) => s.toggleDarkMode);
  const title = isDarkMode ? "Switch to Light Mode" : "Switch to Dark Mode";
  return (
    <IconButton
      label={title}
      glyph={isDarkMode ? "☀️" : "🌙"}
      onClick={toggleDarkMode}
      className="rounded-md p-2 text-xl hover:bg-slate-700"
    />
  );
}
