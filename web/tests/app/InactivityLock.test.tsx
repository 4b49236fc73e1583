import { act, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { InactivityLock } from "../../src/app/InactivityLock";
import { native } from "../fakeInvoke";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const WATCHED = ["mousedown", "mousemove", "keydown", "scroll", "touchstart"];

function Probe() {
  InactivityLock();
  return null;
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const lockCalls = () => native.names().filter((name) => name === "lock_app").length;

function watchedListeners(spy: { mock: { calls: unknown[][] } }): string[] {
  return spy.mock.calls.map((call) => String(call[0])).filter((name) => WATCHED.includes(name));
}

beforeEach(() => {
  vi.useFakeTimers();
  native.reset({ lock_app: null });
  useAppStore.setState({
    ...initialAppState,
    isInitialized: true,
    hasPassphrase: true,
    isLocked: false,
    appLockEnabled: true,
    inactivityTimeout: 5,
  });
});
afterEach(() => vi.useRealTimers());

describe("InactivityLock", () => {
  it("locks after 300,000 ms without input", async () => {
    render(<Probe />);
    await advance(299_999);
    expect(lockCalls()).toBe(0);
    await advance(1);
    expect(lockCalls()).toBe(1);
    expect(useAppStore.getState().isLocked).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each(["mouseMove", "mouseDown", "keyDown", "scroll", "touchStart"] as const)(
    "a %s at 299 s postpones the lock to 599 s",
    async (event) => {
      render(<Probe />);
      await advance(299_000);
      fireEvent[event](document);
      await advance(299_999);
      expect(lockCalls()).toBe(0);
      await advance(1);
      expect(lockCalls()).toBe(1);
    },
  );

  it.each([
    ["the timeout is Disabled", { inactivityTimeout: 0 }],
    ["the app lock is off", { appLockEnabled: false, inactivityTimeout: 15 }],
    ["the app is locked", { isLocked: true }],
  ])("arms no timer and no listeners while %s", async (_, state) => {
    useAppStore.setState(state);
    const added = vi.spyOn(document, "addEventListener");
    render(<Probe />);
    expect(vi.getTimerCount()).toBe(0);
    expect(watchedListeners(added)).toEqual([]);
    fireEvent.keyDown(document, { key: "a" });
    expect(vi.getTimerCount()).toBe(0);
    await advance(60 * 60_000);
    expect(lockCalls()).toBe(0);
  });

  it("typing while locked arms nothing; the unlock arms the full period", async () => {
    useAppStore.setState({ isLocked: true });
    render(<Probe />);
    for (const key of "passphrase") fireEvent.keyDown(document, { key });
    expect(vi.getTimerCount()).toBe(0);

    act(() => useAppStore.setState({ isLocked: false }));
    expect(vi.getTimerCount()).toBe(1);
    await advance(300_000);
    expect(lockCalls()).toBe(1);
  });

  it("locking by other means disarms it and removes the listeners", async () => {
    const removed = vi.spyOn(document, "removeEventListener");
    render(<Probe />);
    act(() => useAppStore.setState({ isLocked: true }));
    expect(vi.getTimerCount()).toBe(0);
    expect(watchedListeners(removed).sort()).toEqual([...WATCHED].sort());
    await advance(600_000);
    expect(lockCalls()).toBe(0);
  });

  it("a new timeout takes effect at once, counted from the change", async () => {
    render(<Probe />);
    await advance(200_000);
    act(() => useAppStore.setState({ inactivityTimeout: 10 }));
    await advance(599_999);
    expect(lockCalls()).toBe(0);
    await advance(1);
    expect(lockCalls()).toBe(1);
  });

  it("after a failed lock no timer runs until the next input, which arms the full period", async () => {
    native.set("lock_app", () => {
      throw "poisoned lock: another task failed inside";
    });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(<Probe />);
    await advance(300_000);
    expect(lockCalls()).toBe(1);
    expect(useAppStore.getState().isLocked).toBe(false);
    expect(vi.getTimerCount()).toBe(0);

    fireEvent.mouseMove(document);
    await advance(300_000);
    expect(lockCalls()).toBe(2);
  });
});
