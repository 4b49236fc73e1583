// The terms tab against the real native half: the stored text with its placeholders as
// badges, one auto-save per pause in typing, typed text written when the user leaves or the
// app locks, Cancel, Save, the preview, auto-save switched off in the settings, the notarized
// flag, and the variables help dialog copying to the system clipboard.
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { journey } from "../lib/journey.mjs";
import { isOn, setUpAndUnlock, unlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import { caretToEnd, eventually, openTermsTab, storedTrust, typeSlowly, watchCommand } from "../lib/terms-flows.mjs";

const TRUST = "Rowan Family Trust";
let sample;
let trustId;

/** The stored terms text. */
const storedTerms = async (app) => (await storedTrust(app, trustId)).terms;

/** Opens the editor of the terms section and puts the caret at the end of the text. */
async function editAtEnd(app, section) {
  await app.click("button", "Edit Document", { within: section });
  const editor = await app.find("textbox", "Trust Document", { within: section });
  await caretToEnd(app, editor);
  return editor;
}

/** The drawn badges of an editor: the placeholder each shows. */
const badges = (app, editor) =>
  app.browser.execute((el) => Array.from(el.querySelectorAll("[data-variable]"), (b) => b.textContent), editor);

journey("terms panel", (step) => {
  step("the terms tab shows the stored terms; the editor draws placeholders as badges", async (app) => {
    await setUpAndUnlock(app);
    sample = await createSampleTrust(app, TRUST);
    trustId = sample.trust.id;
    const stored = await storedTerms(app);
    assert.match(stored, /^\{\{GRANTOR_NAME\}\}, residing at \{\{GRANTOR_ADDRESS\}\}/);
    const section = await openTermsTab(app, TRUST);
    await app.waitForText("{{GRANTOR_NAME}}, residing at {{GRANTOR_ADDRESS}}", { within: section });
    await app.screenshot("terms-tab");
    const editor = await editAtEnd(app, section);
    const shown = await badges(app, editor);
    assert.equal(shown[0], "{{GRANTOR_NAME}}");
    assert.equal(shown.length, (stored.match(/\{\{[A-Z0-9_]+\}\}/g) ?? []).length, "one badge per placeholder");
    const editable = await app.browser.execute((el) => el.querySelector("[data-variable]").isContentEditable, editor);
    assert.equal(editable, false, "a badge cannot be typed into");
    await app.screenshot("terms-editor");
    assert.equal(await storedTerms(app), stored, "opening the tab and the editor stores nothing");
  });

  step("three characters typed one second apart are stored once, about 3 s after the last", async (app) => {
    const section = await app.find("region", "Trust Document");
    const before = await storedTerms(app);
    const watch = await watchCommand(app, "get_trust", { id: trustId });
    const lastKey = await typeSlowly(app, "xyz", 1000);
    // "Auto-saving..." lasts only as long as the write; the "Saved" mark two seconds.
    await app.waitForText(/Auto-saving\.\.\.|Saved/, { within: section, timeout: 6000 });
    await app.waitForText("Saved", { within: section, timeout: 3000 });
    await app.screenshot("auto-saved");
    await sleep(1500);
    const seen = await watch.stop();
    const writes = seen.slice(1);
    assert.equal(writes.length, 1, `one write, not ${writes.map((w) => JSON.stringify(w.value.terms.slice(-5)))}`);
    assert.equal(writes[0].value.terms, `${before}xyz`);
    const delay = writes[0].at - lastKey;
    assert.ok(delay >= 2700 && delay <= 4500, `stored ${delay} ms after the last key`);
    // The mark goes after two seconds.
    await app.browser.waitUntil(async () => !(await app.text(section)).includes("Saved"), {
      timeout: 4000,
      timeoutMsg: "the Saved mark stays",
    });
  });

  step("leaving the page within 3 s of typing still stores the text", async (app) => {
    const before = await storedTerms(app);
    const watch = await watchCommand(app, "get_trust", { id: trustId });
    const lastKey = await typeSlowly(app, "Q1", 50);
    await app.click("button", "Dashboard");
    await app.find("heading", "Dashboard");
    // The watch polls every 200 ms: wait until it too has seen the write.
    await eventually(
      () => watch.seen(),
      (seen) => seen.some((s) => s.value.terms === `${before}Q1`),
      {
        timeout: 5000,
        message: "the text typed before leaving was not stored",
      },
    );
    const seen = await watch.stop();
    const stored = seen.find((s) => s.value.terms === `${before}Q1`);
    assert.ok(stored.at - lastKey < 2500, `stored ${stored.at - lastKey} ms after the last key, not at once`);
    assert.equal(seen.length, 2, "one write");
    const section = await openTermsTab(app, TRUST);
    await app.waitForText("xyzQ1", { within: section });
  });

  step("locking within 3 s of typing still stores the text", async (app) => {
    const section = await app.find("region", "Trust Document");
    const before = await storedTerms(app);
    await editAtEnd(app, section);
    await typeSlowly(app, "L", 0);
    await app.click("button", "Lock App");
    await app.find("heading", "Vellacorde Locked");
    await unlock(app);
    assert.equal(await storedTerms(app), `${before}L`);
  });

  step("Cancel shows the stored terms and stores nothing, not even later", async (app) => {
    const section = await openTermsTab(app, TRUST);
    const before = await storedTerms(app);
    await app.waitForText("xyzQ1L", { within: section });
    await editAtEnd(app, section);
    await typeSlowly(app, "CAN", 100);
    await app.click("button", "Cancel", { within: section });
    await app.find("button", "Edit Document", { within: section });
    await eventually(
      () => app.text(section),
      (t) => t.includes("xyzQ1L") && !t.includes("CAN"),
      {
        message: "the shown text is not the stored one",
      },
    );
    await sleep(3800);
    assert.equal(await storedTerms(app), before, "the stale auto-save did not fire after Cancel");
  });

  step("Save stores the text at once and shows the notice", async (app) => {
    const section = await app.find("region", "Trust Document");
    const base = await storedTerms(app);
    await editAtEnd(app, section);
    await typeSlowly(app, "S", 0);
    await app.click("button", "Save", { within: section });
    const notice = await app.dialog("Saved");
    await app.waitForText("Terms saved successfully!", { within: notice });
    assert.equal(await storedTerms(app), `${base}S`);
    await app.screenshot("saved-notice");
    // The success notice closes itself after three seconds.
    await app.waitGone("dialog", "Saved", { timeout: 6000 });
    await app.find("button", "Edit Document", { within: section });
  });

  step("the preview fills in the values, protected ones masked; Edit returns to the same text", async (app) => {
    const section = await app.find("region", "Trust Document");
    await app.click("button", "Edit Document", { within: section });
    await app.click("button", "Preview", { within: section });
    const text = await app.waitForText(`${sample.grantor.name}, residing at ****,`, { within: section });
    assert.ok(!text.includes(sample.grantor.address), "the grantor's address is masked in the preview");
    assert.ok(!text.includes("{{GRANTOR_NAME}}"));
    assert.equal(
      await (await app.find("button", "Save", { within: section })).isEnabled(),
      false,
      "Save is off while previewing",
    );
    await app.screenshot("preview");
    await app.click("button", "Edit", { within: section });
    const editor = await app.find("textbox", "Trust Document", { within: section });
    assert.match(await app.text(editor), /\{\{GRANTOR_NAME\}\}, residing at/);
    await app.click("button", "Cancel", { within: section });
  });

  step("the notarized check box is stored and shows the badge", async (app) => {
    const box = await app.find("checkbox", "Mark as Notarized");
    assert.equal(await isOn(box), false);
    await box.click();
    await app.waitForText("✓ Notarized");
    assert.equal((await storedTrust(app, trustId)).terms_notarized, true);
    assert.equal(await isOn(await app.find("checkbox", "Mark as Notarized")), true);
    await app.screenshot("notarized");
    await (await app.find("checkbox", "Mark as Notarized")).click();
    await app.browser.waitUntil(async () => !(await app.text()).includes("✓ Notarized"), {
      timeout: 5000,
      timeoutMsg: "the badge stays after unticking",
    });
    assert.equal((await storedTrust(app, trustId)).terms_notarized, false);
  });

  step("the variables help dialog lists, filters and copies a placeholder to the system clipboard", async (app) => {
    await app.click("button", "View available variables");
    const dialog = await app.dialog("Available Variables");
    await app.fill("Search variables...", "STATE", { within: dialog });
    await app.find("button", /^\{\{GRANTOR_STATE\}\}/, { within: dialog });
    const listed = await app.browser.execute(
      (d) => Array.from(d.querySelectorAll("button code"), (c) => c.textContent),
      dialog,
    );
    assert.deepEqual(listed, [
      "{{BENEFICIARY_STATE}}",
      "{{GRANTOR_STATE}}",
      "{{TRUSTEE_STATE}}",
      "{{TRUST_STATE}}",
      "{{GOVERNING_STATE}}",
      "{{REVOCABILITY_STATEMENT}}",
      "{{BOND_STATEMENT}}",
    ]);
    await app.screenshot("variables-dialog");
    await app.click("button", /^\{\{GOVERNING_STATE\}\}/, { within: dialog });
    await eventually(
      () => app.clipboard(),
      (c) => c === "{{GOVERNING_STATE}}",
      {
        timeout: 5000,
        message: "the clipboard does not hold the placeholder",
      },
    );
    await app.find("dialog", "Available Variables");
    await app.fill("Search variables...", "no such variable", { within: dialog });
    await app.waitForText("No variables match your search.", { within: dialog });
    await app.fill("Search variables...", "STATE", { within: dialog });
    await app.click("button", "Close", { within: dialog });
    await app.waitGone("dialog", "Available Variables");
    // Reopened, it keeps the last filter.
    await app.click("button", "View available variables");
    const again = await app.dialog("Available Variables");
    assert.equal(await (await app.field("Search variables...", { within: again })).getValue(), "STATE");
    await app.click("button", "Close", { within: again });
  });

  step(
    "a copied placeholder pasted into the editor becomes a badge",
    async (app) => {
      const section = await app.find("region", "Trust Document");
      const editor = await editAtEnd(app, section);
      const before = (await badges(app, editor)).length;
      await app.browser.keys(["Control", "v"]);
      await app.browser.keys(["Control"]);
      await eventually(
        () => badges(app, editor),
        (b) => b.length === before + 1 && b.at(-1) === "{{GOVERNING_STATE}}",
        {
          timeout: 5000,
          message: "the pasted placeholder did not become a badge",
        },
      );
      await app.click("button", "Cancel", { within: section });
    },
    { keepGoing: true },
  );

  step("joining two lines with Backspace or Delete keeps the badge that starts the second", async (app) => {
    await app.invoke("update_trust_terms", { trustId, terms: "left\n{{TRUST_NAME}}right\n{{GRANTOR_NAME}} end" });
    const section = await openTermsTab(app, TRUST);
    await app.click("button", "Edit Document", { within: section });
    const editor = await app.find("textbox", "Trust Document", { within: section });
    // The editor opens on the stored text, not the page's older copy of the terms.
    const lines = await app.browser.execute((el) => Array.from(el.children, (d) => d.textContent), editor);
    assert.deepEqual(lines, ["left", "{{TRUST_NAME}}right", "{{GRANTOR_NAME}} end"]);
    /** Puts the caret at the start or the end of a line of the editor. */
    const caretAt = (line, edge) =>
      app.browser.execute(
        (el, line, edge) => {
          el.focus();
          const div = el.children[line];
          const range = document.createRange();
          if (edge === "start") range.setStart(div, 0);
          else range.setStart(div.lastChild, div.lastChild.textContent.length);
          range.collapse(true);
          window.getSelection().removeAllRanges();
          window.getSelection().addRange(range);
        },
        editor,
        line,
        edge,
      );
    await caretAt(1, "start");
    await app.browser.keys("Backspace");
    await eventually(
      () => storedTerms(app),
      (t) => t === "left{{TRUST_NAME}}right\n{{GRANTOR_NAME}} end",
      {
        message: "Backspace at the start of the line lost text",
      },
    );
    await caretAt(0, "end");
    await app.browser.keys("Delete");
    const joined = "left{{TRUST_NAME}}right{{GRANTOR_NAME}} end";
    await eventually(
      () => storedTerms(app),
      (t) => t === joined,
      { message: "Delete at the end of the line lost text" },
    );
    assert.deepEqual(await badges(app, editor), ["{{TRUST_NAME}}", "{{GRANTOR_NAME}}"]);
    // The caret stays at the seam: typing goes there.
    await app.browser.keys("X");
    await eventually(
      () => storedTerms(app),
      (t) => t === "left{{TRUST_NAME}}rightX{{GRANTOR_NAME}} end",
      {
        message: "the typed letter did not land at the seam",
      },
    );
    await app.click("button", "Cancel", { within: section });
  });
});

// The app started again on the same data: the setting is read when the panel opens.
journey("terms panel with auto-save off", (step) => {
  step("with auto-save off in the settings, typing stores nothing until Save", async (app) => {
    await unlock(app);
    await app.click("button", "Settings");
    const toggle = await app.find("switch", "Auto-save");
    assert.equal(await isOn(toggle), true);
    await toggle.click();
    await app.browser.waitUntil(async () => !(await isOn(await app.find("switch", "Auto-save"))), {
      timeout: 5000,
      timeoutMsg: "the switch stays on",
    });
    assert.equal(JSON.parse(await app.localStorage("vellacorde-settings")).state.autoSave, false);
    const section = await openTermsTab(app, TRUST);
    const before = await storedTerms(app);
    const watch = await watchCommand(app, "get_trust", { id: trustId });
    await editAtEnd(app, section);
    await typeSlowly(app, "off", 200);
    await sleep(4000);
    const seen = await watch.stop();
    assert.equal(seen.length, 1, "nothing was stored while typing");
    assert.ok(!(await app.text(section)).includes("Auto-saving..."));
    await app.click("button", "Save", { within: section });
    await app.dialog("Saved");
    assert.equal(await storedTerms(app), `${before}off`);
    await app.click("button", "OK");
  });
});
