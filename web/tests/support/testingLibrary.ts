// Testing Library for the runtime the page ships (preact/compat), with the timing and events
// the tests were written against: an awaited act or user action lets pending promises settle
// and their renders land, and fireEvent.change reaches an onChange on a text field, which the
// runtime listens for as "input"; unmounting and cleanup run inside act, so the effects'
// cleanups, which the runtime defers until after paint, have run when they return.
import { configure, fireEvent as domFireEvent } from "@testing-library/dom";
import {
  cleanup as preactCleanup,
  render as preactRender,
  renderHook as preactRenderHook,
} from "@testing-library/preact/pure";
import { act as preactAct } from "preact/test-utils";
import { setImmediate } from "node:timers";
// The runtime as the page sets it up.
import "../../src/runtime/optionValues";

export * from "@testing-library/preact/pure";

// Not faked by vi.useFakeTimers, so an awaited act also settles under fake timers.
const nextMacrotask = () => new Promise<void>((resolve) => setImmediate(resolve));

function isThenable(value: unknown): value is PromiseLike<unknown> {
  return typeof (value as { then?: unknown } | null)?.then === "function";
}

export function act<T>(callback: () => T): T extends PromiseLike<unknown> ? Promise<Awaited<T>> : void;
export function act(callback: () => unknown): unknown {
  let returned: unknown;
  const done = preactAct(() => {
    returned = callback();
    return returned as void;
  });
  if (!isThenable(returned)) return undefined;
  return (async () => {
    await done;
    await nextMacrotask();
    await preactAct(() => undefined);
    return await returned;
  })();
}

// As the React build does: a user action ends with a zero timeout, which the clock of a test
// with fake timers and a `jest` shim moves on by itself.
function fakeClock(): { advanceTimersByTime(ms: number): void } | null {
  const jest = (globalThis as { jest?: { advanceTimersByTime(ms: number): void } }).jest;
  const faked = Object.prototype.hasOwnProperty.call(setTimeout, "clock");
  return jest && faked ? jest : null;
}

configure({
  asyncWrapper: async (callback) => {
    const result = await callback();
    await new Promise<void>((resolve) => {
      setTimeout(resolve, 0);
      fakeClock()?.advanceTimersByTime(0);
    });
    return result;
  },
  eventWrapper: (callback) => {
    let result: unknown;
    preactAct(() => {
      result = callback();
    });
    return result;
  },
});

const TEXT_INPUT = /^(?!checkbox$|radio$|file$)/;

function listensToInput(element: Element | Node | Document | Window): boolean {
  if (element instanceof HTMLTextAreaElement) return true;
  return element instanceof HTMLInputElement && TEXT_INPUT.test(element.type);
}

type FireEvent = typeof domFireEvent;

export const fireEvent: FireEvent = Object.assign(
  ((...args: Parameters<FireEvent>) => domFireEvent(...args)) as FireEvent,
  domFireEvent,
);
fireEvent.change = (element, init) =>
  listensToInput(element) ? domFireEvent.input(element, init) : domFireEvent.change(element, init);

function unmountingInAct<T extends { unmount: () => void }>(view: T): T {
  const unmount = view.unmount;
  return { ...view, unmount: () => preactAct(unmount) };
}

export const render = ((...args: Parameters<typeof preactRender>) =>
  unmountingInAct(preactRender(...args))) as typeof preactRender;

export const renderHook = ((...args: Parameters<typeof preactRenderHook>) =>
  unmountingInAct(preactRenderHook(...args))) as typeof preactRenderHook;

export const cleanup: typeof preactCleanup = () => preactAct(() => preactCleanup());
