// The real window under test: sessions of the automation build driven through WebKitWebDriver,
// the app's own command bridge called from the page, the preset answers of its file dialogs,
// the system clipboard and screenshots. scripts/e2e sets the environment read here:
//   E2E_PORT       the port WebKitWebDriver listens on (127.0.0.1)
//   E2E_APP        the automation executable
//   E2E_DRIVER_PID the driver's process id (its children are the app processes)
//   E2E_OUT        where screenshots and logs of this suite go
//   XDG_DATA_HOME  this suite's fresh data folder (the app's lives below it)
//   E2E_FORCE_SESSION_TIMEOUT=1  (tests of the retry only) the first session start is given up
//                  as timed out once its app is up, so that the retry below runs
// A driver this module starts in place of a stuck one ends, with its app, when the suite's
// process does; it also writes its id to E2E_OUT/driver-pids, which scripts/e2e ends with the
// suite should that process be stopped.
import { execFileSync, spawn } from "node:child_process";
import {
  appendFileSync,
  closeSync,
  existsSync,
  mkdirSync,
  openSync,
  readdirSync,
  readFileSync,
  readlinkSync,
} from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { remote } from "webdriverio";
import { locateInPage, textInPage } from "./locate.mjs";

export const BROWSER_NAME = "vellacorde-automation";
export const APP_DIR_NAME = "com.vellacorde.app";
// The file the app holds an exclusive flock on while it runs (see src/shell/instance.hpp).
const INSTANCE_LOCK = "vellacorde.lock";
// A session whose app has not come up by then is given up and tried once more.
const SESSION_START_TIMEOUT = 60000;
// Whether the next session start is to be given up on (once, for tests of the retry).
let forceSessionTimeout = process.env.E2E_FORCE_SESSION_TIMEOUT === "1";

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the suites through scripts/e2e`);
  return value;
}

/** The app's own data folder of this suite. */
export function appDataDir() {
  return join(required("XDG_DATA_HOME"), APP_DIR_NAME);
}

/** A fresh folder for files a suite writes or offers to the dialogs. */
export function workDir(name) {
  const dir = join(required("E2E_OUT"), "files", name);
  mkdirSync(dir, { recursive: true });
  return dir;
}

let shotCount = 0;

/**
 * Child processes of the driver (by default the current one) running the app (the app of an
 * ended session may linger).
 */
export function appProcesses(driver = Number(process.env.E2E_DRIVER_PID)) {
  const app = required("E2E_APP");
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === driver && readlinkSync(`/proc/${entry}/exe`) === app) found.push(Number(entry));
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

/**
 * Whether some process holds the app's instance lock on this suite's data folder. Tried by
 * taking it for an instant (util-linux flock): the kernel's lock table (/proc/locks) does not
 * list every held lock here.
 */
export function instanceLockHeld() {
  const file = join(appDataDir(), INSTANCE_LOCK);
  if (!existsSync(file)) return false; // no app has run on this folder yet
  try {
    execFileSync("flock", ["--nonblock", "--conflict-exit-code", "75", file, "true"], {
      stdio: "ignore",
      timeout: 5000,
    });
    return false;
  } catch (e) {
    if (e.status === 75) return true;
    throw e;
  }
}

/**
 * Waits until the previous app is gone: no app process under the driver and its instance lock
 * released. The lock is the one that matters: a start that finds it held takes itself for a
 * second instance and ends at once, and the driver then waits for it without end. The lock
 * outlives the process as the test sees it: once the main thread has ended, the process's
 * executable can no longer be read while its last threads, still holding the lock, finish.
 */
async function waitForPreviousApp() {
  const deadline = Date.now() + 30000;
  for (;;) {
    const running = appProcesses();
    if (running.length === 0 && !instanceLockHeld()) return;
    if (Date.now() > deadline) {
      throw new Error(
        running.length > 0
          ? `the previous app process did not end (${running.join(", ")})`
          : "the previous app still holds the data folder's instance lock",
      );
    }
    await sleep(100);
  }
}

/**
 * A new WebDriver session on the current driver, which starts the app. Fails after
 * SESSION_START_TIMEOUT, or as soon as the app it started has ended without a session.
 */
async function startSession() {
  const pending = remote({
    hostname: "127.0.0.1",
    port: Number(required("E2E_PORT")),
    logLevel: process.env.E2E_WDIO_LOG ?? "error",
    connectionRetryTimeout: SESSION_START_TIMEOUT,
    connectionRetryCount: 1,
    waitforTimeout: 10000,
    capabilities: {
      browserName: BROWSER_NAME,
      "wdio:enforceWebDriverClassic": true,
      "webkitgtk:browserOptions": { binary: required("E2E_APP"), args: ["--automation"] },
    },
  });
  let settled = false;
  const forced = forceSessionTimeout;
  forceSessionTimeout = false;
  const watch = (async () => {
    const deadline = Date.now() + SESSION_START_TIMEOUT;
    let seen = false;
    while (!settled) {
      const running = appProcesses().length > 0;
      if (running) seen = true;
      else if (seen) throw timedOut("the app ended before its session started");
      // The driver is left as a stuck one is: with its app running and the request unanswered.
      if (forced && running) throw timedOut("given up on for a test of the retry");
      if (Date.now() > deadline) throw timedOut(`no session within ${SESSION_START_TIMEOUT / 1000} s`);
      await sleep(200);
    }
  })();
  try {
    return await (forced ? watch : Promise.race([pending, watch]));
  } catch (e) {
    // The client's own time-out of the request (UND_ERR_HEADERS_TIMEOUT and the like).
    if (/timeout|timed out/i.test(String(e?.message ?? e))) e.sessionStartTimedOut = true;
    throw e;
  } finally {
    settled = true;
    // A session given up on may still fail or even start later; either way it is not ours.
    pending.catch(() => undefined);
    watch.catch(() => undefined);
  }
}

function timedOut(text) {
  const e = new Error(text);
  e.sessionStartTimedOut = true;
  return e;
}

// The drivers started here that are still running. A child this process waits for would keep
// it alive after the suite's last test, and such a driver ends by itself only with the suite's
// D-Bus session, which outlives this process: each is let go (unref) and ended, with its app,
// when this process ends.
const ownDrivers = new Set();

process.on("exit", () => {
  for (const pid of ownDrivers) endDriver(pid);
});

/**
 * Ends a driver and the app it started: a driver that is ended leaves its app running (as a
 * process of its own), so the app goes first, while it can still be told by its parent.
 */
function endDriver(pid, appSignal = "SIGTERM") {
  for (const app of appProcesses(pid)) {
    try {
      process.kill(app, appSignal);
    } catch {
      // already gone
    }
  }
  try {
    process.kill(pid, "SIGTERM");
  } catch {
    // already gone
  }
}

/** Ends the current driver and whatever app it started, and starts a new driver in its place. */
async function replaceDriver() {
  endDriver(Number(required("E2E_DRIVER_PID")), "SIGKILL");
  const out = required("E2E_OUT");
  for (let attempt = 0; attempt < 10; attempt += 1) {
    const port = 20000 + Math.floor(Math.random() * 30000);
    const log = openSync(join(out, "driver.log"), "a");
    const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", log, log] });
    closeSync(log);
    driver.unref();
    appendFileSync(join(out, "driver-pids"), `${driver.pid}\n`);
    ownDrivers.add(driver.pid);
    let exited = false;
    driver.on("exit", () => {
      exited = true;
      ownDrivers.delete(driver.pid);
    });
    for (let i = 0; i < 50 && !exited; i += 1) {
      const up = await fetch(`http://127.0.0.1:${port}/status`).then(
        (r) => r.ok,
        () => false,
      );
      if (up) {
        process.env.E2E_PORT = String(port);
        process.env.E2E_DRIVER_PID = String(driver.pid);
        console.log(`e2e: a fresh driver listens on port ${port}`);
        return;
      }
      await sleep(100);
    }
    driver.kill("SIGKILL");
  }
  throw new Error("a fresh WebKitWebDriver did not start (see driver.log)");
}

export class App {
  constructor(browser) {
    this.browser = browser;
  }

  /** Starts the app in a new session and waits until the page has drawn its first screen. */
  static async start() {
    await waitForPreviousApp();
    let browser;
    try {
      browser = await startSession();
    } catch (e) {
      if (!e.sessionStartTimedOut) throw e;
      // Once, with a driver of its own: a driver that lost its app during a session start
      // never answers that request again.
      console.log(`e2e: the app's session did not start (${e.message}); retrying once with a fresh driver`);
      await replaceDriver();
      await waitForPreviousApp();
      browser = await startSession();
      console.log("e2e: the retried session started");
    }
    const app = new App(browser);
    await browser.waitUntil(
      () => browser.execute(() => document.readyState === "complete" && !!document.getElementById("root")?.firstChild),
      { timeout: 20000, timeoutMsg: "the page did not draw" },
    );
    return app;
  }

  /** Ends the session, which closes the window and ends the app. */
  async stop() {
    try {
      await this.browser.deleteSession();
    } finally {
      const deadline = Date.now() + 15000;
      while (appProcesses().length > 0 && Date.now() < deadline) await sleep(100);
    }
  }

  /**
   * Ends the app and starts it again on the same data folder; this object drives the new one.
   * `whileStopped` runs in between, e.g. to put a data folder in place.
   */
  async restart({ whileStopped } = {}) {
    await this.stop();
    await whileStopped?.();
    const next = await App.start();
    this.browser = next.browser;
  }

  /** Calls a native command through the page's bridge, as the interface does. */
  async invoke(cmd, args = {}) {
    const result = await this.browser.executeAsync(
      function (cmd, args, done) {
        window.webkit.messageHandlers.ipc.postMessage({ cmd, args }).then(
          (reply) => done({ ok: true, value: JSON.parse(String(reply)) }),
          (e) => done({ ok: false, error: e instanceof Error ? e.message : String(e) }),
        );
      },
      cmd,
      args,
    );
    if (!result.ok) throw new Error(result.error);
    return result.value;
  }

  /** Presets the answers of the next file dialogs: a path, null (cancelled) or a list of paths. */
  queueDialogs(...answers) {
    return this.invoke("plugin:dialog|queue", { paths: answers });
  }

  /** The options of every dialog asked for so far, oldest first. */
  dialogHistory() {
    return this.invoke("plugin:dialog|history");
  }

  /** The text on the system clipboard of this display. */
  clipboard() {
    return execFileSync("xclip", ["-o", "-selection", "clipboard"], { encoding: "utf8", timeout: 5000 });
  }

  /** Puts `text` on the clipboard from outside the app (xclip keeps serving it meanwhile). */
  setClipboard(text) {
    execFileSync("xclip", ["-i", "-selection", "clipboard"], {
      input: text,
      timeout: 5000,
      stdio: ["pipe", "ignore", "ignore"],
    });
  }

  /** A PNG of the window into the suite's output folder; returns its path. */
  async screenshot(name) {
    const dir = required("E2E_OUT");
    mkdirSync(dir, { recursive: true });
    shotCount += 1;
    const path = join(dir, `${String(shotCount).padStart(2, "0")}-${name}.png`);
    // The window draws on the next frames after a change; a snapshot before that is blank.
    await this.browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
    await this.browser.saveScreenshot(path);
    return path;
  }

  /** The page's local storage value of `key` (null when absent). */
  localStorage(key) {
    return this.browser.execute((key) => window.localStorage.getItem(key), key);
  }

  path() {
    return this.browser.execute(() => window.location.pathname);
  }

  // --- The screen as the user sees it -------------------------------------------------------

  /** The first drawn element of `role` named `name` (text or RegExp), or null; no waiting. */
  async query(role, name, { within } = {}) {
    const ref = await this.browser.execute(locateInPage, role, nameSpec(name), within ?? null, false);
    return ref ? this.browser.$(ref) : null;
  }

  async queryAll(role, name, { within } = {}) {
    const refs = await this.browser.execute(locateInPage, role, nameSpec(name), within ?? null, true);
    return Promise.all(refs.map((ref) => this.browser.$(ref)));
  }

  /** Waits until an element of `role` named `name` is drawn and returns it. */
  async find(role, name, { within, timeout = 10000 } = {}) {
    let el = null;
    await this.browser
      .waitUntil(async () => (el = await this.query(role, name, { within })) !== null, { timeout, interval: 100 })
      .catch(async () => {
        throw new Error(
          `no ${role} named ${describe(name)} on screen; it shows:\n${await this.text().catch(() => "?")}`,
        );
      });
    return el;
  }

  async waitGone(role, name, { within, timeout = 10000 } = {}) {
    await this.browser
      .waitUntil(async () => (await this.query(role, name, { within })) === null, { timeout, interval: 100 })
      .catch(() => {
        throw new Error(`the ${role} named ${describe(name)} is still on screen`);
      });
  }

  async click(role, name, options) {
    const deadline = Date.now() + (options?.timeout ?? 10000);
    for (;;) {
      const el = await this.find(role, name, options);
      try {
        await this.browser.waitUntil(() => el.isEnabled(), {
          timeout: Math.max(deadline - Date.now(), 1000),
          timeoutMsg: `the ${role} named ${describe(name)} stays disabled`,
        });
        await el.click();
        return el;
      } catch (error) {
        // Drawn again between being found and clicked (a slow machine widens that moment):
        // the control is still there under a new node, so it is found again.
        if (!isStale(error) || Date.now() > deadline) throw error;
      }
    }
  }

  /** The form control labelled `label`. */
  field(label, options) {
    return this.find("field", label, options);
  }

  /** Replaces the text of the field labelled `label` by typing `value`. */
  async fill(label, value, options) {
    const el = await this.field(label, options);
    if (value === "") await this.erase(el);
    else await el.setValue(value);
    return el;
  }

  /**
   * Sets a date or time field. A date field (MM/DD/YYYY) is emptied and the date (given as
   * YYYY-MM-DD) typed into it as key presses. A time field, whose typed form depends on the
   * locale, is set the way its picker does: the value, then the input and change events.
   */
  async pick(label, value, options) {
    const el = await this.field(label, options);
    if ((await el.getAttribute("type")) === "text") {
      const [year, month, day] = value.split("-");
      await this.erase(el);
      await this.pressKeys(`${month}${day}${year}`);
      return el;
    }
    await this.browser.execute(
      (el, value) => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
        setter.call(el, value);
        el.dispatchEvent(new Event("input", { bubbles: true }));
        el.dispatchEvent(new Event("change", { bubbles: true }));
      },
      el,
      value,
    );
    return el;
  }

  /** Presses each character (or named key) of `keys` in turn, `gapMs` apart, in the focused element. */
  async pressKeys(keys, gapMs = 0) {
    for (const [i, key] of [...keys].entries()) {
      if (i > 0 && gapMs > 0) await sleep(gapMs);
      await this.browser.keys(key);
    }
  }

  /** Empties a text field as a user does: select everything, then Backspace. */
  async erase(el) {
    await this.browser.execute((el) => {
      el.focus();
      el.select();
    }, el);
    await el.addValue("\uE003");
  }

  /** The drawn text of the page (or of one element). */
  text(within) {
    return this.browser.execute(textInPage, within ?? null);
  }

  /** Waits until the page (or `within`) shows `text` (a text it contains, or a RegExp). */
  async waitForText(text, { within, timeout = 10000 } = {}) {
    let last = "";
    const ok = await this.browser
      .waitUntil(
        async () => {
          last = await this.text(within);
          return typeof text === "string" ? norm(last).includes(norm(text)) : text.test(last);
        },
        { timeout, interval: 100 },
      )
      .catch(() => false);
    if (!ok) throw new Error(`the screen never showed ${describe(text)}; it shows:\n${last}`);
    return last;
  }

  /** The modal dialog titled `title`, once it is drawn. */
  dialog(title, options) {
    return this.find("dialog", title, options);
  }
}

function norm(s) {
  return String(s).replace(/\s+/g, " ").trim();
}

function nameSpec(name) {
  if (name instanceof RegExp) return { re: name.source, flags: name.flags };
  return name ?? null;
}

/** A WebDriver error saying the node found earlier is no longer in the page. */
function isStale(error) {
  const text = `${error?.message ?? ""} ${error?.cause?.message ?? ""} ${error?.name ?? ""}`;
  return /stale element|was not found when running/i.test(text);
}

function describe(name) {
  return name instanceof RegExp ? String(name) : JSON.stringify(name);
}

/** Runs `fn` with a started app and always stops it, screenshotting the window on failure. */
export async function withApp(name, fn) {
  const app = await App.start();
  try {
    return await fn(app);
  } catch (e) {
    await app.screenshot(`${name}-failure`).catch(() => undefined);
    throw e;
  } finally {
    await app.stop().catch(() => undefined);
  }
}
