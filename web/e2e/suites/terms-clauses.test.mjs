// The clause editor dialog with what the amendments-and-clauses suite leaves out: a wording
// typed one key a second stored exactly once (configuration and terms), a pending wording
// written when the user leaves the page and when the app locks, quick toggles stored in
// order so the newest configuration wins, a clause's variable list, new terms from the dialog
// replacing the text of an open terms editor, and the default list the dialog builds for a
// trust whose stored configuration is empty (stored whole on the first change).
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { journey } from "../lib/journey.mjs";
import { isOn, setUpAndUnlock, unlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import {
  caretToEnd,
  clauseCard,
  eventually,
  openClauses,
  openTermsTab,
  storedClauses,
  storedTrust,
  typeSlowly,
  watchCommand,
} from "../lib/terms-flows.mjs";

const TRUST = "Hawthorn Trust";
const CLAUSE = "grantor_identification";
const CLAUSE_NAME = "Grantor Identification";
const AMENDMENT_TEXT = "The trustee may keep the family archive in trust.";
let trustId;
let templates = [];

const entry = async (app, id = CLAUSE) => (await storedClauses(app, trustId)).find((c) => c.clause_id === id);
const defaultTerms = (id) => templates.find((t) => t.id === id).default_terms;

/** Opens a clause card and returns its wording editor with the caret at the end. */
async function wordingEditor(app, dialog, name) {
  const card = await clauseCard(app, dialog, name);
  await app.click("button", "Expand", { within: card });
  const editor = await app.find("textbox", name, { within: card });
  await caretToEnd(app, editor);
  return { card, editor };
}

/** The configuration entry of a watched reply (the reply's `clauses` is itself JSON text). */
const entryOf = (value, id = CLAUSE) => JSON.parse(value.clauses).find((c) => c.clause_id === id);

journey("clause editor", (step) => {
  step("a wording typed one key a second is stored once, 3 s after the last key, terms with it", async (app) => {
    await setUpAndUnlock(app);
    trustId = (await createSampleTrust(app, TRUST)).trust.id;
    templates = await app.invoke("get_templates");
    const section = await openTermsTab(app, TRUST);
    const dialog = await openClauses(app);
    const { editor } = await wordingEditor(app, dialog, CLAUSE_NAME);
    const badges = await app.browser.execute((el) => el.querySelectorAll("[data-variable]").length, editor);
    assert.ok(badges > 0, "the wording shows its placeholders as badges");
    const configs = await watchCommand(app, "get_trust_clause_configs", { trustId });
    const trust = await watchCommand(app, "get_trust", { id: trustId });
    const lastKey = await typeSlowly(app, "abc", 1000);
    await app.waitForText(/Syncing\.\.\.|Synced/, { within: dialog, timeout: 6000 });
    await app.screenshot("wording-synced");
    await sleep(1500);
    const configWrites = (await configs.stop()).slice(1);
    const termsWrites = (await trust.stop()).slice(1);
    assert.equal(configWrites.length, 1, `one configuration write, not ${configWrites.length}`);
    assert.equal(entryOf(configWrites[0].value).custom_text, `${defaultTerms(CLAUSE)}abc`);
    const delay = configWrites[0].at - lastKey;
    assert.ok(delay >= 2700 && delay <= 4500, `stored ${delay} ms after the last key`);
    assert.equal(termsWrites.length, 1, "the terms were regenerated and stored once");
    assert.ok(termsWrites[0].value.terms.includes("Trust Agreement.abc"), "the stored terms carry the new wording");
    await app.click("button", "Done", { within: dialog });
    await app.waitGone("dialog", "Add/Remove Clauses");
    await app.waitForText("Trust Agreement.abc", { within: section });
  });

  step("the clause's variable list names its placeholders with their descriptions", async (app) => {
    const dialog = await openClauses(app);
    const card = await clauseCard(app, dialog, CLAUSE_NAME);
    await app.click("button", "Expand", { within: card });
    await app.click("button", /^Variables of/, { within: card });
    const items = await app.browser.execute(
      (c) => Array.from(c.querySelectorAll("li"), (li) => li.innerText.replace(/\s+/g, " ").trim()),
      card,
    );
    const names = defaultTerms(CLAUSE).match(/\{\{[A-Z0-9_]+\}\}/g);
    assert.deepEqual(
      items.map((i) => i.split(" ")[0]),
      names,
      "in order of occurrence, repeats kept",
    );
    assert.equal(items[0], "{{GRANTOR_NAME}} Full name(s) of the grantor(s), comma-separated if multiple");
    assert.equal(items[1], "{{GRANTOR_ADDRESS}} Street address of the first grantor");
    await app.screenshot("clause-variables");
    await app.click("button", "Done", { within: dialog });
  });

  step("a wording typed just before Done and leaving the page is stored at once", async (app) => {
    const dialog = await openClauses(app);
    await wordingEditor(app, dialog, CLAUSE_NAME);
    const watch = await watchCommand(app, "get_trust_clause_configs", { trustId });
    const lastKey = await typeSlowly(app, "Q", 0);
    await app.click("button", "Done", { within: dialog });
    await app.click("button", "Dashboard");
    await app.find("heading", "Dashboard");
    const wanted = `${defaultTerms(CLAUSE)}abcQ`;
    const seen = await eventually(
      () => watch.seen(),
      (s) => s.some((w) => w.value?.clauses && entryOf(w.value).custom_text === wanted),
      {
        timeout: 5000,
        message: "the wording was not written on leaving",
      },
    );
    await watch.stop();
    const written = seen.find((w) => w.value?.clauses && entryOf(w.value).custom_text === wanted);
    // Done writes it at once; the watch sees it within one of its polls.
    assert.ok(written.at - lastKey < 2800, `written ${written.at - lastKey} ms after the key, not before its timer`);
  });

  step("a wording typed just before locking is not lost", async (app) => {
    await openTermsTab(app, TRUST);
    const dialog = await openClauses(app);
    await wordingEditor(app, dialog, CLAUSE_NAME);
    await typeSlowly(app, "L", 0);
    await app.click("button", "Done", { within: dialog });
    await app.click("button", "Lock App");
    await app.find("heading", "Vellacorde Locked");
    await unlock(app);
    // The lock takes the panel and its dialog off the screen: the pending wording was written
    // then, not dropped with its timer.
    assert.equal((await entry(app)).custom_text, `${defaultTerms(CLAUSE)}abcQL`);
  });

  step("a wording typed just before Done never wipes what is typed in the terms afterwards", async (app) => {
    const section = await openTermsTab(app, TRUST);
    const dialog = await openClauses(app);
    await wordingEditor(app, dialog, CLAUSE_NAME);
    await typeSlowly(app, "D", 0);
    await app.click("button", "Done", { within: dialog });
    await app.waitGone("dialog", "Add/Remove Clauses");
    await app.waitForText("Trust Agreement.abcQLD", { within: section });
    await app.click("button", "Edit Document", { within: section });
    const editor = await app.find("textbox", "Trust Document", { within: section });
    await caretToEnd(app, editor);
    await typeSlowly(app, "MINE", 50);
    // The clause's own wording sync would have come 3 s after its key.
    await sleep(4500);
    assert.ok((await app.text(editor)).trim().endsWith("MINE"), "the typed terms are still in the editor");
    const stored = (await storedTrust(app, trustId)).terms;
    assert.ok(
      stored.includes("Trust Agreement.abcQLD") && stored.endsWith("MINE"),
      "the typing was auto-saved with the wording",
    );
    await app.click("button", "Cancel", { within: section });
  });

  step("a line break typed before a badge and taken back with Backspace keeps the wording whole", async (app) => {
    const before = (await entry(app)).custom_text;
    await openTermsTab(app, TRUST);
    const dialog = await openClauses(app);
    const { editor } = await wordingEditor(app, dialog, CLAUSE_NAME);
    await app.browser.execute((el) => {
      el.focus();
      const range = document.createRange();
      range.setStartBefore(el.querySelectorAll("[data-variable]")[1]);
      range.collapse(true);
      window.getSelection().removeAllRanges();
      window.getSelection().addRange(range);
    }, editor);
    await app.browser.keys("Enter");
    await app.browser.keys("Backspace");
    await app.browser.keys("J");
    const second = [...before.matchAll(/\{\{[A-Z0-9_]+\}\}/g)][1].index;
    const expected = `${before.slice(0, second)}J${before.slice(second)}`;
    await eventually(
      () => entry(app),
      (e) => e.custom_text === expected,
      {
        message: "the joined wording was not stored whole",
      },
    );
    await app.click("button", "Done", { within: dialog });
  });

  step("quick toggles are stored in order: the newest configuration is the one kept", async (app) => {
    await openTermsTab(app, TRUST);
    const dialog = await openClauses(app);
    const names = ["Trust Declaration", "Effective Date", "Revocability Statement"];
    const boxes = [];
    for (const name of names)
      boxes.push(await app.find("checkbox", /^Include\b/, { within: await clauseCard(app, dialog, name) }));
    // Off, off, off, then the first on again, as fast as the clicks go.
    for (const box of boxes) await box.click();
    await boxes[0].click();
    await app.waitForText("Synced", { within: dialog, timeout: 10000 });
    const config = await storedClauses(app, trustId);
    const included = (id) => config.find((c) => c.clause_id === id).is_included;
    assert.deepEqual(["trust_declaration", "trust_effective_date", "revocability_statement"].map(included), [
      true,
      false,
      false,
    ]);
    const generated = await app.invoke("generate_terms_command", { trustId });
    assert.equal(
      (await storedTrust(app, trustId)).terms,
      generated,
      "the stored terms belong to the newest configuration",
    );
    assert.ok(!generated.includes("This Trust shall become effective on"), "the excluded clause left the terms");
    assert.equal(
      await isOn(await app.find("checkbox", /^Include\b/, { within: await clauseCard(app, dialog, "Effective Date") })),
      false,
    );
    for (const name of names.slice(1))
      await (await app.find("checkbox", /^Include\b/, { within: await clauseCard(app, dialog, name) })).click();
    await eventually(
      () => storedClauses(app, trustId),
      (c) => c.filter((e) => e.category === "core").every((e) => e.is_included),
      { message: "the clauses were not included again" },
    );
    await app.click("button", "Done", { within: dialog });
  });

  step("new terms from the dialog replace the text of an open terms editor", async (app) => {
    const amendment = await app.invoke("create_amendment", {
      trustId,
      name: "Archive Amendment",
      description: null,
      effectiveDate: null,
    });
    await app.invoke("add_amendment_clause", {
      amendmentId: amendment.id,
      clauseId: "",
      action: "add",
      originalText: null,
      newText: AMENDMENT_TEXT,
      isIncludedInTerms: false,
    });
    const section = await app.find("region", "Trust Document");
    await app.click("button", "Edit Document", { within: section });
    const dialog = await openClauses(app);
    await app.click("tab", "Amendment Clauses", { within: dialog });
    const card = await clauseCard(app, dialog, "Archive Amendment");
    await app.waitForText("(not included)", { within: card });
    await app.click("checkbox", /^Include\b/, { within: card });
    await app.waitForText(AMENDMENT_TEXT, { within: card });
    await app.click("button", "Done", { within: dialog });
    const editor = await app.find("textbox", "Trust Document", { within: section });
    await app.waitForText(AMENDMENT_TEXT, { within: editor });
    assert.ok((await storedTrust(app, trustId)).terms.includes(AMENDMENT_TEXT));
    await app.screenshot("editor-with-amendment");
    await app.click("button", "Cancel", { within: section });
  });

  step("an empty stored configuration shows the default list; the first change stores it whole", async (app) => {
    const other = await createSampleTrust(app, "Blackthorn Irrevocable Trust", { trustType: "irrevocable" });
    trustId = other.trust.id;
    await app.invoke("save_trust_clause_configs", { trustId, clauses: "[]" });
    await openTermsTab(app, "Blackthorn Irrevocable Trust");
    const dialog = await openClauses(app);
    const revocability = await clauseCard(app, dialog, "Revocability Statement");
    await app.waitForText("(not included)", { within: revocability });
    assert.equal(
      await isOn(
        await app.find("checkbox", /^Include\b/, { within: await clauseCard(app, dialog, "Irrevocability Statement") }),
      ),
      true,
    );
    await app.screenshot("default-list");
    assert.deepEqual(await storedClauses(app, trustId), [], "opening stores nothing");
    await app.click("checkbox", /^Include\b/, { within: await clauseCard(app, dialog, "Effective Date") });
    const stored = await eventually(
      () => storedClauses(app, trustId),
      (c) => c.length > 0,
      { message: "nothing was stored" },
    );
    const expected = templates.filter((t) =>
      ["core", "trustee", "beneficiary", "distribution", "administrative", "special"].includes(t.category),
    );
    assert.equal(stored.length, expected.length, "every template of the six categories has an entry");
    assert.deepEqual(
      stored.map((e) => e.order),
      stored.map((_, i) => i + 1),
    );
    const flags = Object.fromEntries(stored.map((e) => [e.clause_id, e.is_included]));
    assert.equal(flags.revocability_statement, false);
    assert.equal(flags.irrevocability_statement, true);
    assert.equal(flags.trust_effective_date, false, "the change itself is in the stored list");
    assert.ok(
      stored.filter((e) => e.category !== "core").every((e) => !e.is_included),
      "only core clauses are included",
    );
    await app.click("button", "Done", { within: dialog });
  });
});
