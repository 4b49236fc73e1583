// Steps several suites share, done the way a user does them in the window.
import assert from "node:assert/strict";

export const PASSPHRASE = "Harbour-Lantern-42";
export const CODE_PATTERN = /^[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}$/;

/** Whether a switch, check box or toggle button is on. */
export async function isOn(el) {
  const checked = await el.getAttribute("aria-checked");
  if (checked !== null) return checked === "true";
  const pressed = await el.getAttribute("aria-pressed");
  if (pressed !== null) return pressed === "true";
  return el.isSelected();
}

/** Sets the window to `width` × `height` and waits until the page is laid out at that size. */
export async function resizeWindow(app, [width, height]) {
  await app.browser.setWindowSize(width, height);
  await app.browser.waitUntil(() => app.browser.execute((w) => Math.abs(window.innerWidth - w) < 40, width), {
    timeout: 5000,
    timeoutMsg: `the window did not become ${width} wide`,
  });
  await app.browser.pause(300);
}

/** Whether the element has the keyboard focus. */
export function isFocused(app, el) {
  return app.browser.execute((el) => document.activeElement === el, el);
}

/** The first-run setup up to the open codes dialog; returns the eight codes it shows. */
export async function setPassphrase(app, passphrase = PASSPHRASE) {
  await app.find("heading", "Secure Your Vellacorde", { timeout: 20000 });
  await app.fill("Passphrase", passphrase);
  await app.fill("Confirm Passphrase", passphrase);
  await app.click("button", "Set Passphrase");
  const dialog = await app.dialog("Recovery Codes");
  const codes = (
    await app.browser.execute(
      (d) => Array.from(d.querySelectorAll("code, li")).map((e) => e.textContent.trim()),
      dialog,
    )
  ).flatMap((t) => t.match(/[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}/g) ?? []);
  const unique = [...new Set(codes)];
  assert.equal(unique.length, 8, `the codes dialog shows eight codes, not ${unique.join(", ")}`);
  return unique;
}

/** The setup with its codes dialog closed; the lock screen is up afterwards. */
export async function setUpPassphrase(app, passphrase = PASSPHRASE) {
  const codes = await setPassphrase(app, passphrase);
  await app.click("button", "Close");
  await app.find("heading", "Vellacorde Locked");
  return codes;
}

/** Unlocks from the lock screen and waits for the dashboard frame. */
export async function unlock(app, passphrase = PASSPHRASE) {
  await app.find("heading", "Vellacorde Locked", { timeout: 20000 });
  await app.fill("Passphrase", passphrase);
  await app.click("button", "Unlock");
  await app.find("button", "Lock App", { timeout: 15000 });
}

/** A fresh app from first start to the dashboard; returns the recovery codes. */
export async function setUpAndUnlock(app, passphrase = PASSPHRASE) {
  const codes = await setUpPassphrase(app, passphrase);
  await unlock(app, passphrase);
  return codes;
}

/** Goes to a page through the sidebar, as a user does. */
export async function openFromSidebar(app, label) {
  await app.click("button", label);
}
