import { useLocation, useNavigate } from "react-router";
import { useAppStore } from "../../core/appStore";
import { IconButton } from "../IconButton";
import { DarkModeToggle } from "./DarkModeToggle";
import { NAV_ITEMS } from "./navItems";

export function Sidebar() {
  const collapsed = useAppStore((s) => s.sidebarCollapsed);
  const toggleSidebar = useAppStore((s) => s.toggleSidebar);
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const toggleTitle = collapsed ? "Expand" : "Collapse";

  return (
    <nav
      aria-label="Main"
      className={`fixed inset-y-0 left-0 z-30 flex flex-col bg-slate-900 text-white transition-[width] duration-300 ${
        collapsed ? "w-16" : "w-64"
      }`}
    >
      <div className="flex h-16 items-center justify-between border-b border-slate-700 px-4">
        {/* The page title is the one level-1 heading of a page. */}
        {!collapsed && <h2 className="text-xl font-bold">Vellacorde</h2>}
        <IconButton
          label={toggleTitle}
          glyph={collapsed ? "→" : "←"}
          onClick={toggleSidebar}
          className="rounded-md p-2 hover:bg-slate-700"
        />
      </div>
      <ul className="flex-1 space-y-1 p-2">
        {NAV_ITEMS.map((item) => {
          const active = pathname === item.path;
          return (
            <li key={item.id}>
              <button
                type="button"
                onClick={() => navigate(item.path)}
                aria-current={active ? "page" : undefined}
                aria-label={collapsed ? item.label : undefined}
                title={collapsed ? item.label : undefined}
                className={`flex w-full items-center gap-3 rounded-md px-3 py-2 text-left ${
                  active ? "bg-blue-600 text-white" : "text-slate-300 hover:bg-slate-800 hover:text-white"
                }`}
              >
                <span aria-hidden="true" className="text-lg">
                  {item.icon}
                </span>
                {!collapsed && <span>{item.label}</span>}
              </button>
            </li>
          );
        })}
      </ul>
      <div className="border-t border-slate-700 p-3">
        <DarkModeToggle />
      </div>
    </nav>
  );
}
