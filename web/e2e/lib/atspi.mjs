// The window as assistive technology reads it: the accessibility tree over AT-SPI, read from
// outside by lib/accessible-entries.py (the system's Python with GObject introspection). Only
// suites whose app runs with the accessibility bridge on (scripts/e2e) can read it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";

const READER = fileURLToPath(new URL("./accessible-entries.py", import.meta.url));

const read = (args) =>
  JSON.parse(execFileSync("/usr/bin/python3", [READER, ...args], { encoding: "utf8", timeout: 30000 }));

/**
 * Every entry on the accessibility bus: {role, name, description, invalid, focused, attributes},
 * with `withBoxes` also its box in the window as [left, top, right, bottom] (null if unknown).
 */
export function accessibleEntries({ withBoxes = false } = {}) {
  return read(withBoxes ? ["--boxes"] : []);
}

/** Every object holding the focus, as {role, name}: what a screen reader announces. */
export function accessibleFocus() {
  return read(["--focused"]);
}

/**
 * Waits until AT-SPI shows the focus on an object named `name` whose role matches `role`
 * (the tree follows the page a little later); fails with what holds the focus instead.
 */
export async function waitForAccessibleFocus(app, role, name, { timeout = 20000 } = {}) {
  let seen = [];
  try {
    await app.browser.waitUntil(
      () => {
        seen = accessibleFocus();
        return seen.some((e) => role.test(e.role) && e.name === name);
      },
      { timeout, interval: 300 },
    );
  } catch {
    assert.fail(`AT-SPI shows the focus on ${JSON.stringify(seen)}, not on ${role} "${name}"`);
  }
}
