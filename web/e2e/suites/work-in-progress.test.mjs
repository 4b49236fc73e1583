// What the user types survives the way people work: a date typed part by part at a normal
// pace is stored once and as typed, and the auto-lock (and the Lock button) gives back the
// same screen with the same open form and values, with none of it in the document while the
// lock screen shows.
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { Key } from "webdriverio";
import { journey } from "../lib/journey.mjs";
import { PASSPHRASE, setUpAndUnlock, unlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";

let sample;
const tab = (title) => new RegExp(`^${title}\\b.*\\d+ items$`);

/** Keys typed one at a time with a pause between them, as a person types. */
async function typeAtPace(app, keys, pauseMs = 150) {
  for (const key of keys) {
    await app.browser.keys(key);
    await sleep(pauseMs);
  }
}

/** The trust's audit entries of its own updates. */
async function trustUpdates(app) {
  const logs = await app.invoke("get_audit_logs", { trustId: sample.trust.id });
  return logs.filter((l) => l.action === "update" && l.entity_type === "trust");
}

/** Everything of the page a script or an assistive tool could read: markup and field values. */
function documentText(app) {
  return app.browser.execute(
    () =>
      document.documentElement.outerHTML +
      Array.from(document.querySelectorAll("input, textarea, [contenteditable]"))
        .map((el) => ("value" in el ? el.value : el.textContent))
        .join("\n"),
  );
}

/** The trust list, once it has drawn its trusts (a click before that may hit a redrawn button). */
async function openTrustList(app) {
  await app.click("button", "Trusts");
  await app.find("heading", "All Trusts");
  await app.waitForText("Willow Trust");
}

/** Locks with the header's button, checks that none of `secrets` is in the document, unlocks. */
async function lockAndUnlock(app, secrets) {
  await app.click("button", "Lock App");
  await app.find("heading", "Vellacorde Locked");
  const text = await documentText(app);
  for (const secret of secrets)
    assert.ok(!text.includes(secret), `"${secret}" is in the document behind the lock screen`);
  await unlock(app, PASSPHRASE);
}

journey("work in progress", (step) => {
  step("set up with a one-minute auto-lock and a sample trust", async (app) => {
    await setUpAndUnlock(app);
    await app.invoke("set_inactivity_timeout", { minutes: 1 });
    await app.restart();
    await unlock(app, PASSPHRASE);
    sample = { ...(await createSampleTrust(app, "Willow Trust")) };
    await openTrustList(app);
    await app.click("button", /^View /);
    await app.find("heading", "Willow Trust");
  });

  step("an effective date typed as 12/25/2031 is stored once, as typed", async (app) => {
    await app.click("button", tab("Tax ID"));
    const date = await app.field("Effective Date");
    const before = (await trustUpdates(app)).length;
    await app.browser.execute((el) => {
      el.focus();
      el.select();
    }, date);
    await typeAtPace(app, ["1", "2", "/", "2", "5", "/", "2", "0", "3", "1"]);
    // The pause after typing lets the one save happen, with the field still focused.
    await app.browser.waitUntil(
      async () => (await app.invoke("get_trust", { id: sample.trust.id })).effective_date === "2031-12-25",
      {
        timeout: 8000,
        timeoutMsg: "the typed date was not stored",
      },
    );
    await sleep(1500);
    assert.equal(await date.getValue(), "12/25/2031");
    await app.browser.keys(Key.Tab);
    await sleep(1500);
    assert.equal((await trustUpdates(app)).length - before, 1, "exactly one update of the trust");
    assert.equal((await app.invoke("get_trust", { id: sample.trust.id })).effective_date, "2031-12-25");
    assert.equal(await date.getValue(), "12/25/2031");
  });

  step(
    "the auto-lock keeps a half-filled beneficiary form; nothing of it is in the document while locked",
    async (app) => {
      await app.click("button", tab("Beneficiaries"));
      await app.click("button", "+ Add Beneficiary");
      await app.fill("Name *", "Rowan Quill");
      await app.fill("Email", "rowan.quill@example.com");
      await app.fill("Relationship", "Nephew");
      // A minute without input locks the app.
      await app.find("heading", "Vellacorde Locked", { timeout: 90000 });
      const text = await documentText(app);
      for (const secret of ["Rowan Quill", "rowan.quill@example.com", "Nephew", "Willow Trust"]) {
        assert.ok(!text.includes(secret), `"${secret}" is in the document behind the lock screen`);
      }
      await app.screenshot("locked-with-form-kept");
      await unlock(app, PASSPHRASE);
      await app.find("heading", "Willow Trust");
      assert.equal(await (await app.field("Name *")).getValue(), "Rowan Quill");
      assert.equal(await (await app.field("Email")).getValue(), "rowan.quill@example.com");
      assert.equal(await (await app.field("Relationship")).getValue(), "Nephew");
      await app.screenshot("form-back-after-unlock");
      // The kept form still saves.
      await app.fill("Phone", "5551239876");
      await app.click("button", "Save");
      await app.waitForText("Rowan Quill");
      const entities = await app.invoke("get_entities", { trustId: sample.trust.id });
      assert.ok(entities.beneficiaries.some((b) => b.name === "Rowan Quill" && b.relationship === "Nephew"));
    },
    { timeout: 180000 },
  );

  step("auto-save off and the auto-lock disabled in the settings", async (app) => {
    await app.click("button", "Settings");
    const autoSave = await app.find("switch", "Auto-save");
    await autoSave.click();
    await (await app.field("Auto-lock Timeout")).selectByAttribute("value", "0");
    await app.browser.waitUntil(async () => (await app.invoke("get_inactivity_timeout")) === 0, {
      timeout: 5000,
      timeoutMsg: "the timeout was not stored",
    });
  });

  step("the wizard comes back at step 2 with the trust and the parties typed", async (app) => {
    await openTrustList(app);
    await app.click("button", "+ New Trust");
    await app.fill("Trust Name", "Juniper Family Trust");
    await app.click("button", /^Living Trust/);
    await (await app.field("Governing State")).selectByAttribute("value", "OR");
    await app.click("button", "Next");
    await app.click("button", "+ Add Grantor");
    const grantor = await app.find("group", "Grantor 1");
    await (await app.field("Grantor name", { within: grantor })).setValue("Iris Juniper");
    await lockAndUnlock(app, ["Juniper Family Trust", "Iris Juniper"]);
    await app.find("heading", "Grantors");
    const back = await app.find("group", "Grantor 1");
    assert.equal(await (await app.field("Grantor name", { within: back })).getValue(), "Iris Juniper");
    await app.click("button", "Back");
    assert.equal(await (await app.field("Trust Name")).getValue(), "Juniper Family Trust");
    assert.equal(await (await app.field("Governing State")).getValue(), "OR");
  });

  step("an amendment clause not yet added is still there after the lock", async (app) => {
    const amendment = await app.invoke("create_amendment", {
      trustId: sample.trust.id,
      name: "First Amendment",
      description: null,
      effectiveDate: null,
    });
    assert.ok(amendment);
    await openTrustList(app);
    await app.click("button", /^View /);
    await app.click("link", /^Amendments\b/);
    await app.click("link", "View First Amendment");
    const clause = await app.find("textbox", "Enter new clause text").catch(() => app.field(/new clause/i));
    await clause.setValue("The trustee may sell the orchard.");
    await lockAndUnlock(app, ["sell the orchard"]);
    await app.find("heading", "First Amendment");
    const again = await app.find("textbox", "Enter new clause text").catch(() => app.field(/new clause/i));
    assert.equal(await again.getValue(), "The trustee may sell the orchard.");
  });

  step("terms typed with auto-save off are still in the open editor after the lock, and not stored", async (app) => {
    await openTrustList(app);
    await app.click("button", /^View /);
    await app.find("heading", "Willow Trust");
    await app.click("button", tab("Terms"));
    await app.click("button", "Edit Document");
    const editor = await app.find("textbox", "Trust Document");
    await app.browser.execute((el) => {
      el.focus();
      const range = document.createRange();
      range.selectNodeContents(el);
      range.collapse(false);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    }, editor);
    await app.browser.keys(" Orchard clause typed by hand.");
    const storedBefore = (await app.invoke("get_trust", { id: sample.trust.id })).terms;
    await lockAndUnlock(app, ["Orchard clause typed by hand."]);
    await app.find("heading", "Willow Trust");
    const shown = await app.find("textbox", "Trust Document");
    assert.ok((await shown.getText()).includes("Orchard clause typed by hand."), "the typed terms came back");
    assert.equal((await app.invoke("get_trust", { id: sample.trust.id })).terms, storedBefore, "nothing was stored");
    await app.screenshot("terms-back-after-unlock");
  });
});
