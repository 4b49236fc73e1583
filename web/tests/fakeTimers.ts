// Fake timers that Testing Library can live with: its async wrapper drains pending work with
// jest.advanceTimersByTime(0) when it sees fake timers under the name "jest", and otherwise
// waits on a real setTimeout(0), which fake timers never fire.
import userEvent from "@testing-library/user-event";
import { vi } from "vitest";

export function useFakeClock(now?: Date | string) {
  (globalThis as { jest?: unknown }).jest = { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) };
  vi.useFakeTimers();
  if (now !== undefined) vi.setSystemTime(now);
  return userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
}

export function useRealClock() {
  vi.useRealTimers();
  delete (globalThis as { jest?: unknown }).jest;
}

/** Lets pending promise chains (fake native replies and what follows them) run, without moving the clock. */
export async function settle() {
  const { act } = await import("@testing-library/react");
  await act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
}
