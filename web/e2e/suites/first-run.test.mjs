// First start on an empty data folder: the passphrase setup, the recovery codes (copied to the
// real clipboard), the lock screen, the unlock and the dashboard frame.
import assert from "node:assert/strict";
import { Key } from "webdriverio";
import { journey } from "../lib/journey.mjs";
import { CODE_PATTERN, PASSPHRASE, isFocused, resizeWindow, setPassphrase } from "../lib/flows.mjs";

// get_lock_state re-reads the stored state (and so locks again): the checks below ask
// check_lock_status and has_passphrase, which only report.
let codes = [];

journey("first run", (step) => {
  step("opens on the passphrase setup with the passphrase field focused", async (app) => {
    await app.find("heading", "Secure Your Vellacorde", { timeout: 20000 });
    await app.waitForText("Create a passphrase to protect your data");
    assert.ok(await isFocused(app, await app.field("Passphrase")), "the passphrase field has the focus");
    const setButton = await app.find("button", "Set Passphrase");
    assert.equal(await setButton.isEnabled(), false, "nothing to submit yet");
    assert.equal(await app.invoke("has_passphrase"), false);
    await app.screenshot("setup");
  });

  step("a passphrase without a symbol is refused on screen and nothing is stored", async (app) => {
    await app.fill("Passphrase", "abcdefgh");
    await app.waitForText("Weak");
    await app.fill("Passphrase", "abcdefgh1");
    await app.waitForText("Medium");
    await app.fill("Confirm Passphrase", "abcdefgh1");
    await app.click("button", "Set Passphrase");
    await app.waitForText("Passphrase must include at least one symbol (!@#$%^&*...)");
    assert.equal(await app.invoke("has_passphrase"), false);
  });

  step("a mismatched confirmation is refused", async (app) => {
    await app.fill("Passphrase", PASSPHRASE);
    await app.waitForText("Strong");
    await app.fill("Confirm Passphrase", `${PASSPHRASE}x`);
    await app.click("button", "Set Passphrase");
    await app.waitForText("Passphrases do not match");
    assert.equal(await app.invoke("has_passphrase"), false);
  });

  step("setting the passphrase shows eight recovery codes", async (app) => {
    codes = await setPassphrase(app, PASSPHRASE);
    for (const code of codes) assert.match(code, CODE_PATTERN);
    const dialog = await app.dialog("Recovery Codes");
    await app.waitForText("These codes will not be shown again.", { within: dialog });
    assert.equal(await app.invoke("has_passphrase"), true);
    assert.equal(await app.invoke("check_lock_status"), true);
    await app.screenshot("recovery-codes");
  });

  step("a code's copy button puts that code on the system clipboard", async (app) => {
    const dialog = await app.dialog("Recovery Codes");
    const copyButtons = await app.queryAll("button", "Copy code", { within: dialog });
    assert.equal(copyButtons.length, 8);
    await copyButtons[2].click();
    await app.browser.waitUntil(() => app.clipboard() === codes[2], {
      timeout: 5000,
      timeoutMsg: "the third code never reached the clipboard",
    });
  });

  step("Copy All Codes puts all codes on the clipboard, one per line", async (app) => {
    await app.click("button", "Copy All Codes");
    await app.find("button", "Copied!");
    await app.browser.waitUntil(() => app.clipboard() === codes.join("\n"), {
      timeout: 5000,
      timeoutMsg: "the clipboard does not hold all codes",
    });
    // The confirmation goes back after three seconds.
    await app.find("button", "Copy All Codes", { timeout: 6000 });
  });

  step("Copy & I'll Store Them Safely copies them all and leaves the dialog open", async (app) => {
    app.setClipboard("something else");
    assert.equal(app.clipboard(), "something else");
    await app.click("button", "Copy & I'll Store Them Safely");
    await app.browser.waitUntil(() => app.clipboard() === codes.join("\n"), {
      timeout: 5000,
      timeoutMsg: "the clipboard does not hold all codes",
    });
    await app.dialog("Recovery Codes");
  });

  step("at 1.5× text in an 800 × 600 window the codes dialog scrolls inside the window", async (app) => {
    await resizeWindow(app, [800, 600]);
    // Large text as the desktop's text scale gives it: every size in the page follows the root's.
    await app.browser.execute(() => {
      document.documentElement.style.fontSize = "150%";
    });
    try {
      const dialog = await app.dialog("Recovery Codes");
      const heading = await app.find("heading", "Recovery Codes", { within: dialog });
      await app.browser.pause(300);
      const inWindow = (el) =>
        app.browser.execute((el) => {
          const box = el.getBoundingClientRect();
          return { top: Math.round(box.top), bottom: Math.round(box.bottom), height: window.innerHeight };
        }, el);
      const card = await inWindow(dialog);
      assert.ok(card.top >= 0 && card.bottom <= card.height, `the dialog spans ${JSON.stringify(card)}`);
      const title = await inWindow(heading);
      assert.ok(title.top >= 0 && title.bottom <= title.height, `its heading spans ${JSON.stringify(title)}`);
      await app.screenshot("recovery-codes-large-text");
      // From the dialog as it opens (the card holds the focus), Shift+Tab reaches its last
      // control, which scrolls into view.
      await app.browser.execute((el) => el.focus(), dialog);
      await app.browser.keys([Key.Shift, Key.Tab]);
      const close = await app.find("button", "Close", { within: dialog });
      assert.ok(await isFocused(app, close), "Shift+Tab puts the focus on Close");
      const closeBox = await inWindow(close);
      assert.ok(closeBox.top >= 0 && closeBox.bottom <= closeBox.height, `Close spans ${JSON.stringify(closeBox)}`);
      await app.screenshot("recovery-codes-large-text-close");
      // The heading can be scrolled back to by keys.
      await app.browser.execute((el) => el.focus(), dialog);
      await app.browser.keys(Key.Home);
      await app.browser.waitUntil(
        async () => {
          const box = await inWindow(heading);
          return box.top >= 0 && box.bottom <= box.height;
        },
        { timeout: 5000, timeoutMsg: "Home does not bring the heading back into view" },
      );
    } finally {
      await app.browser.execute(() => {
        document.documentElement.style.fontSize = "";
      });
      await resizeWindow(app, [1200, 800]);
    }
  });

  step("Escape closes the codes dialog and the lock screen follows", async (app) => {
    await app.browser.keys("Escape");
    await app.waitGone("dialog", "Recovery Codes");
    await app.find("heading", "Vellacorde Locked");
    await app.waitForText("Enter your passphrase to continue");
    assert.ok(await isFocused(app, await app.field("Passphrase")), "the passphrase field has the focus");
    await app.screenshot("lock-screen");
  });

  step("Enter in the passphrase field unlocks into the dashboard frame", async (app) => {
    await app.fill("Passphrase", PASSPHRASE);
    await app.browser.keys("Enter");
    await app.find("button", "Lock App", { timeout: 15000 });
    await app.find("heading", "Dashboard");
    await app.find("heading", "Vellacorde");
    const nav = await app.find("navigation", "Main");
    for (const label of ["Dashboard", "Trusts", "Settings"]) await app.find("button", label, { within: nav });
    assert.equal(await app.invoke("check_lock_status"), false);
    assert.equal(await app.path(), "/");
    await app.screenshot("dashboard");
  });

  step("the dark-mode toggle switches the colour scheme both ways", async (app) => {
    const darkContainer = () => app.browser.execute(() => document.querySelector("#root .dark") !== null);
    assert.equal(await darkContainer(), false, "every start is light");
    await app.click("button", "Switch to Dark Mode");
    await app.find("button", "Switch to Light Mode");
    assert.equal(await darkContainer(), true);
    await app.screenshot("dashboard-dark");
    await app.click("button", "Switch to Light Mode");
    await app.find("button", "Switch to Dark Mode");
    assert.equal(await darkContainer(), false);
  });

  step("the sidebar navigates and collapses", async (app) => {
    await app.click("button", "Trusts");
    await app.find("heading", "Trusts");
    assert.equal(await app.path(), "/trusts");
    await app.click("button", "Collapse");
    await app.waitGone("heading", "Vellacorde");
    await app.click("button", "Expand");
    await app.find("heading", "Vellacorde");
    await app.click("button", "Dashboard");
    assert.equal(await app.path(), "/");
  });

  step("the header's Lock button locks the app", async (app) => {
    await app.click("button", "Lock App");
    await app.find("heading", "Vellacorde Locked");
    assert.equal(await app.invoke("check_lock_status"), true);
  });
});
