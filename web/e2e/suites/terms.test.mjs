// The terms document panel against the stored terms: one auto-save 3 s after the last of three
// keystrokes, Cancel dropping the pending save (back to the stored text), leaving the page and
// locking the app both writing a pending edit at once, explicit Save, and auto-save switched
// off in the settings.
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { Key } from "webdriverio";
import { journey } from "../lib/journey.mjs";
import { PASSPHRASE, setUpAndUnlock, unlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";

let trustId;
const storedTerms = async (app) => (await app.invoke("get_trust", { id: trustId })).terms ?? "";

/** Moves the caret to the end of the editor (Ctrl+End) and types `text` key by key. */
async function typeAtEnd(app, editor, text, { pauseMs = 0 } = {}) {
  await app.browser.execute((el) => el.focus(), editor);
  await app.browser.keys([Key.Ctrl, Key.End]);
  await app.pressKeys(text, pauseMs);
}

async function openTerms(app) {
  await app.click("button", "Trusts");
  await app.click("button", /^View /);
  await app.find("heading", "Terms Trust");
  await app.click("button", /^Terms\b.*\d+ items$/);
  await app.find("button", "Edit Document");
}

async function startEditing(app) {
  await app.click("button", "Edit Document");
  return app.find("textbox", "Trust Document");
}

journey("terms document panel", (step) => {
  step("set up and open the terms tab of a sample trust", async (app) => {
    await setUpAndUnlock(app);
    trustId = (await createSampleTrust(app, "Terms Trust")).trust.id;
    await openTerms(app);
    const stored = await storedTerms(app);
    assert.ok(stored.includes("{{GRANTOR_NAME}}"), "the stored terms keep their placeholders");
    await app.screenshot("terms-tab");
  });

  step("three keystrokes one second apart are stored once, 3 s after the last", async (app) => {
    const before = await storedTerms(app);
    const editor = await startEditing(app);
    await typeAtEnd(app, editor, "Q7Z", { pauseMs: 1000 });
    // A save started by the first or second key would have landed by now.
    await sleep(2000);
    assert.equal(await storedTerms(app), before, "nothing is stored before 3 s have passed since the last key");
    await app.browser.waitUntil(async () => (await storedTerms(app)) !== before, {
      timeout: 4000,
      timeoutMsg: "the auto-save never came",
    });
    const after = await storedTerms(app);
    assert.equal(after, `${before}Q7Z`, "the one save carries all three characters");
    await app.waitForText("Saved");
  });

  step("Cancel drops the pending auto-save and shows the stored terms", async (app) => {
    const before = await storedTerms(app);
    const editor = await app.find("textbox", "Trust Document");
    await typeAtEnd(app, editor, "DROPPED");
    await app.click("button", "Cancel");
    await app.find("button", "Edit Document");
    await sleep(4000);
    assert.equal(await storedTerms(app), before, "the stale timer stored nothing after Cancel");
    const shown = await app.text();
    assert.ok(
      !shown.includes("DROPPED") && shown.includes("Q7Z"),
      "Cancel shows the stored terms, the saved Q7Z included",
    );
  });

  step("Save stores the text at once and shows the notice", async (app) => {
    const editor = await startEditing(app);
    await typeAtEnd(app, editor, " Saved now.");
    await app.click("button", "Save");
    const notice = await app.dialog("Saved");
    await app.waitForText("Terms saved successfully!", { within: notice });
    assert.ok((await storedTerms(app)).endsWith(" Saved now."));
    await app.click("button", "OK", { within: notice });
    await app.waitGone("dialog", "Saved");
    await app.find("button", "Edit Document");
  });

  step("leaving the page within 3 s of typing still stores the text", async (app) => {
    const editor = await startEditing(app);
    await typeAtEnd(app, editor, " Left behind.");
    await app.click("button", "Dashboard");
    await app.find("heading", "Dashboard");
    await app.browser.waitUntil(async () => (await storedTerms(app)).endsWith(" Left behind."), {
      timeout: 1500,
      timeoutMsg: "the pending edit was not written when the panel went away",
    });
  });

  step("locking within 3 s of typing stores the text before the lock", async (app) => {
    await openTerms(app);
    const editor = await startEditing(app);
    await typeAtEnd(app, editor, " Locked in.");
    await app.click("button", "Lock App");
    await app.find("heading", "Vellacorde Locked");
    await unlock(app, PASSPHRASE);
    assert.ok((await storedTerms(app)).endsWith(" Locked in."), "the edit typed before locking was stored");
  });

  step("with auto-save off in the settings, typing stores nothing until Save", async (app) => {
    await app.click("button", "Settings");
    await app.click("switch", "Auto-save");
    await openTerms(app);
    const before = await storedTerms(app);
    const editor = await startEditing(app);
    await typeAtEnd(app, editor, " Manual.");
    await sleep(4000);
    assert.equal(await storedTerms(app), before);
    await app.click("button", "Save");
    await app.click("button", "OK", { within: await app.dialog("Saved") });
    assert.ok((await storedTerms(app)).endsWith(" Manual."));
  });

  step("Preview fills in the values", async (app) => {
    await startEditing(app);
    await app.click("button", "Preview");
    await app.waitForText("Terms Trust Grantor");
    await app.screenshot("terms-preview");
    await app.click("button", "Edit");
    await app.find("textbox", "Trust Document");
    await app.click("button", "Cancel");
  });

  step("Mark as Notarized stores the flag and shows the badge", async (app) => {
    await app.click("checkbox", "Mark as Notarized");
    await app.waitForText("✓ Notarized");
    assert.equal((await app.invoke("get_trust", { id: trustId })).terms_notarized, true);
    await app.click("checkbox", "Mark as Notarized");
    await app.browser.waitUntil(
      async () => (await app.invoke("get_trust", { id: trustId })).terms_notarized === false,
      {
        timeout: 3000,
        timeoutMsg: "unticking did not store false",
      },
    );
  });
});
