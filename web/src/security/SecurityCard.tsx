import type { ReactNode } from "react";
import { useAppStore } from "../core/appStore";

export type BadgeKind = "lock" | "setup" | "recovery" | "success";

// Drawn as vector shapes: these are the first screens of every start, and the colour emoji
// font would have to be loaded before their first frame.
const PADLOCK = (
  <>
    <rect x="5" y="11" width="14" height="10" rx="2" />
    <path d="M8 11V7a4 4 0 0 1 8 0v4" />
  </>
);
const SHIELD_CHECK = (
  <>
    <path d="M12 3l7 3v6c0 4.5-3 8-7 9-4-1-7-4.5-7-9V6z" />
    <path d="M9 12l2 2 4-4" />
  </>
);
const CHECK = <path d="M5 12l5 5 9-10" />;

const BADGES: Record<BadgeKind, { glyph: ReactNode; className: string }> = {
  lock: { glyph: PADLOCK, className: "bg-blue-100 text-blue-600 dark:bg-blue-900/50" },
  setup: { glyph: SHIELD_CHECK, className: "bg-green-100 text-green-600 dark:bg-green-900/50" },
  recovery: { glyph: PADLOCK, className: "bg-yellow-100 text-yellow-600 dark:bg-yellow-900/50" },
  success: { glyph: CHECK, className: "bg-green-100 text-green-600 dark:bg-green-900/50" },
};

interface SecurityCardProps {
  badge: BadgeKind;
  heading: string;
  line: string;
  error?: string;
  children: ReactNode;
}

/** The full-window frame shared by the setup, lock and recovery screens. */
export function SecurityCard({ badge, heading, line, error, children }: SecurityCardProps) {
  const shown = BADGES[badge];
  // These screens stand outside the routes' container, so they carry the dark class themselves.
  const isDarkMode = useAppStore((s) => s.isDarkMode);
  return (
    <div
      className={`flex min-h-screen items-center justify-center bg-gradient-to-br from-slate-900 via-slate-800 to-slate-900 p-4${
        isDarkMode ? " dark" : ""
      }`}
    >
      {/* Edged by a thin ring, not a drop shadow: a large blurred shadow is painted in software
          on the first frame of every start and costs more than the rest of the screen. */}
      <main className="w-full max-w-md rounded-2xl bg-white p-8 text-gray-900 ring-1 ring-black/5 dark:bg-slate-800 dark:text-gray-100 dark:ring-slate-700">
        <div className="mb-6 text-center">
          <div
            aria-hidden="true"
            className={`mx-auto mb-4 flex h-16 w-16 items-center justify-center rounded-full ${shown.className}`}
          >
            <svg
              viewBox="0 0 24 24"
              className="h-8 w-8"
              fill="none"
              stroke="currentColor"
              strokeWidth={2}
              strokeLinecap="round"
              strokeLinejoin="round"
            >
              {shown.glyph}
            </svg>
          </div>
          <h1 className="text-2xl font-bold">{heading}</h1>
          <p className="mt-2 text-gray-600 dark:text-gray-400">{line}</p>
        </div>
        {error ? (
          <div
            role="alert"
            className="mb-4 rounded-lg border border-red-200 bg-red-50 p-3 text-sm break-words text-red-700 dark:border-red-800 dark:bg-red-900/30 dark:text-red-300"
          >
            {error}
          </div>
        ) : null}
        {children}
      </main>
    </div>
  );
}

export const INPUT_CLASS =
  "w-full rounded-lg border border-gray-300 bg-white px-4 py-3 text-gray-900 focus:border-blue-500 focus:ring-2 focus:ring-blue-500 focus:outline-none disabled:bg-gray-100 disabled:text-gray-500 dark:border-slate-600 dark:bg-slate-700 dark:text-white";

export const PRIMARY_BUTTON_CLASS =
  "w-full rounded-lg bg-blue-600 px-4 py-3 font-semibold text-white transition-colors hover:bg-blue-700 disabled:cursor-not-allowed disabled:bg-gray-400";

export const LABEL_CLASS = "mb-2 block text-sm font-medium text-gray-700 dark:text-gray-300";

/** An error thrown by a store action or the native half, as the user reads it. */
export function errorText(error: unknown): string {
  return String(error);
}
