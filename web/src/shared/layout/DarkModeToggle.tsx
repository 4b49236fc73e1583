import { useAppStore } from "../../core/appStore";

export function DarkModeToggle() {
  const isDarkMode = useAppStore((s) => s.isDarkMode);
  const toggleDarkMode = useAppStore((s) => s.toggleDarkMode);
  const title = isDarkMode ? "Switch to Light Mode" : "Switch to Dark Mode";
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={toggleDarkMode}
      className="rounded-md p-2 text-xl hover:bg-slate-700"
    >
      <span aria-hidden="true">{isDarkMode ? "☀️" : "🌙"}</span>
    </button>
  );
}
