import { useRef, type ReactNode } from "react";
import { useAppStore } from "../../core/appStore";
import { Sidebar } from "./Sidebar";
import { usePageFocus } from "./usePageFocus";

export function AppLayout({ title, children }: { title: string; children: ReactNode }) {
  const collapsed = useAppStore((s) => s.sidebarCollapsed);
  const hasPassphrase = useAppStore((s) => s.hasPassphrase);
  const lock = useAppStore((s) => s.lock);
  const heading = useRef<HTMLHeadingElement>(null);
  const content = useRef<HTMLElement>(null);
  usePageFocus(heading, content);

  return (
    <div className="flex min-h-screen bg-gray-100 text-gray-900 dark:bg-gray-950 dark:text-gray-100">
      <Sidebar />
      <div className={`flex min-w-0 flex-1 flex-col transition-[margin] duration-300 ${collapsed ? "ml-16" : "ml-64"}`}>
        {/* A long title (a trust's name) wraps: the heading is the one place that names the page. */}
        <header className="flex min-h-16 items-center justify-between gap-4 bg-white px-6 py-3 shadow-sm dark:bg-gray-800">
          {/* Focusable only for the focus that follows a page change, never a Tab stop. */}
          <h1 ref={heading} tabIndex={-1} className="min-w-0 text-2xl font-semibold outline-none">
            {title}
          </h1>
          {hasPassphrase && (
            <button
              type="button"
              title="Lock App"
              onClick={() => void lock()}
              className="flex shrink-0 items-center gap-2 rounded-md px-3 py-2 text-gray-700 hover:bg-gray-100 dark:text-gray-200 dark:hover:bg-gray-700"
            >
              <span aria-hidden="true">🔒</span>
              <span className="hidden sm:inline">Lock</span>
            </button>
          )}
        </header>
        <main ref={content} className="flex-1 p-6">
          {children}
        </main>
      </div>
    </div>
  );
}
