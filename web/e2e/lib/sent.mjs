// What the page sends to the native half: the commands it calls, counted from inside the page,
// with the replies held back for a while, so that a second press can land before the reply of
// the first, as it does on a slow disk.
import assert from "node:assert/strict";

/**
 * From now on every command the page sends is recorded, and its reply is handed to the page
 * `delayMs` after the native half gave it. Calls made by the suite itself (App.invoke) are
 * recorded too but not delayed. Idempotent: a second call only changes the delay.
 */
export function recordSends(app, delayMs = 600) {
  return app.browser.execute((delayMs) => {
    const handler = window.webkit.messageHandlers.ipc;
    const state = (window.__e2eSends ??= { log: [], delayMs, original: handler.postMessage.bind(handler) });
    state.delayMs = delayMs;
    if (handler.postMessage.__e2eRecording) return;
    const recording = function (message) {
      state.log.push({ cmd: message?.cmd, args: message?.args, at: Date.now() });
      const reply = state.original(message);
      const hold = state.delayMs;
      if (hold <= 0) return reply;
      const later = (settle) => (value) => new Promise((resolve) => setTimeout(() => resolve(settle(value)), hold));
      return reply.then(
        later((value) => value),
        later((error) => Promise.reject(error)),
      );
    };
    recording.__e2eRecording = true;
    handler.postMessage = recording;
  }, delayMs);
}

/** Replies reach the page at once again; the record goes on. */
export function stopDelaying(app) {
  return app.browser.execute(() => {
    if (window.__e2eSends) window.__e2eSends.delayMs = 0;
  });
}

/** Forgets what was recorded so far. */
export function clearSends(app) {
  return app.browser.execute(() => {
    if (window.__e2eSends) window.__e2eSends.log = [];
  });
}

/** The commands sent since recording began (or was cleared), oldest first: [{cmd, args}]. */
export function sends(app) {
  return app.browser.execute(() => (window.__e2eSends?.log ?? []).map(({ cmd, args }) => ({ cmd, args })));
}

/** How often `cmd` was sent since recording began (or was cleared). */
export async function sentCount(app, cmd) {
  return (await sends(app)).filter((s) => s.cmd === cmd).length;
}

/** Waits until no command has been sent for `quietMs` and every held reply has arrived. */
export async function settle(app, quietMs = 1500) {
  await app.browser.waitUntil(
    () =>
      app.browser.execute((quietMs) => {
        const log = window.__e2eSends?.log ?? [];
        const last = log.at(-1)?.at ?? 0;
        return Date.now() - last > quietMs + (window.__e2eSends?.delayMs ?? 0);
      }, quietMs),
    { timeout: 30000, interval: 200, timeoutMsg: "the page kept sending commands" },
  );
}

/** A real double-click on the element: two presses of the pointer in quick succession. */
export async function doubleClick(app, el) {
  await el.scrollIntoView({ block: "center" });
  await el.doubleClick();
}

/** Gives the element the focus and presses Enter twice in quick succession. */
export async function enterTwice(app, el) {
  await app.browser.execute((el) => el.focus(), el);
  await app.browser.keys(["Enter", "Enter"]);
}

/** Asserts that `cmd` was sent exactly `count` times since the record was cleared. */
export async function assertSent(app, cmd, count, what) {
  const all = await sends(app);
  const n = all.filter((s) => s.cmd === cmd).length;
  assert.equal(n, count, `${what}: ${cmd} sent ${n} times (${all.map((s) => s.cmd).join(", ")})`);
}
