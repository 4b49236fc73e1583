// The amendment screens (list, create, editor: status, clause, promotion, signature, delete)
// and the clause editor dialog (include toggle, wording stored once after 3 s, reset, vesting
// age, the trust's amendment clause and a global amendment clause), checked against the stored
// amendment records, clause configuration and terms.
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { Key } from "webdriverio";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";

const CLAUSE_TEXT = "The trustee may hold and manage digital assets of the trust.";
let trustId;
let amendmentId;
let templates = [];

const parseText = (value) => (typeof value === "string" ? JSON.parse(value) : value);

async function storedConfig(app) {
  const reply = parseText(await app.invoke("get_trust_clause_configs", { trustId }));
  const clauses = parseText(reply?.clauses ?? reply);
  return Array.isArray(clauses) ? clauses : [];
}

const terms = async (app) => (await app.invoke("get_trust", { id: trustId })).terms ?? "";
const detail = async (app) => parseText(await app.invoke("get_amendment_detail", { amendmentId }));

async function openTrust(app) {
  await app.click("button", "Trusts");
  await app.click("button", /^View /);
  await app.find("heading", "Clause Trust");
}

async function openClauseEditor(app) {
  await openTrust(app);
  await app.click("button", /^Terms\b.*\d+ items$/);
  await app.click("button", "+/- Clauses");
  const dialog = await app.dialog("Add/Remove Clauses");
  await app.find("tab", "Core", { within: dialog });
  await app.browser.waitUntil(async () => !(await app.text(dialog)).includes("Loading clauses..."), {
    timeout: 10000,
    timeoutMsg: "the clauses never loaded",
  });
  return dialog;
}

/**
 * Waits for the dialog's own "Synced" after a change before the test reads the storage, as a
 * user would, then for the mark to go, so the next change shows a fresh one.
 */
async function afterSync(app, dialog) {
  await app.waitForText("Synced", { within: dialog });
  await app.browser.waitUntil(async () => !(await app.text(dialog)).includes("Synced"), {
    timeout: 4000,
    timeoutMsg: "Synced never cleared",
  });
}

async function typeAtEnd(app, editor, text) {
  await app.browser.execute((el) => el.focus(), editor);
  await app.browser.keys([Key.Ctrl, Key.End]);
  await app.pressKeys(text);
}

journey("amendments and clauses", (step) => {
  step("set up a sample trust and open its amendments from the detail page", async (app) => {
    await setUpAndUnlock(app);
    trustId = (await createSampleTrust(app, "Clause Trust")).trust.id;
    templates = await app.invoke("get_templates");
    await openTrust(app);
    await app.click("link", /^Amendments\b.*0 items$/);
    await app.find("heading", "Amendments");
    await app.waitForText("No amendments yet. Create your first amendment.");
  });

  step("create: a blank name keeps the button disabled; the amendment opens in its editor", async (app) => {
    await app.click("link", "New Amendment");
    await app.find("heading", "Create Amendment");
    const create = await app.find("button", "Create Amendment");
    await app.fill("Name *", "   ");
    assert.equal(await create.isEnabled(), false);
    await app.fill("Name *", "First Amendment 2026");
    await app.fill("Description", "Adds digital assets.");
    await app.click("button", "Create Amendment");
    await app.find("heading", "First Amendment 2026");
    amendmentId = (await app.path()).split("/").at(-1);
    const stored = await detail(app);
    assert.deepEqual(
      [stored.amendment.name, stored.amendment.description, stored.amendment.status],
      ["First Amendment 2026", "Adds digital assets.", "draft"],
    );
    await app.waitForText("Not set");
  });

  step("the status drop-down stores at once", async (app) => {
    await (await app.field("Status")).selectByAttribute("value", "signed");
    await app.browser.waitUntil(async () => (await detail(app)).amendment.status === "signed", {
      timeout: 5000,
      timeoutMsg: "the status was not stored",
    });
  });

  step("a clause is added, counted and promoted to the global templates", async (app) => {
    await app.find("button", /^Amendment Clauses \(0\)/);
    await app.fill("Enter new clause text", CLAUSE_TEXT);
    await app.click("button", "Add Clause");
    await app.find("button", /^Amendment Clauses \(1\)/);
    await app.waitForText(CLAUSE_TEXT);
    assert.equal(await (await app.field("Enter new clause text")).getValue(), "");
    const clauses = (await detail(app)).clauses;
    assert.deepEqual(
      clauses.map((c) => [c.new_text, c.action, c.is_included_in_terms]),
      [[CLAUSE_TEXT, "add", false]],
    );
    await app.click("button", /^Promote to Global/);
    const notice = await app.dialog("Success");
    await app.waitForText("Clause promoted to global templates", { within: notice });
    await app.waitGone("dialog", "Success", { timeout: 6000 });
    const globals = (await app.invoke("get_templates")).filter((t) => t.category === "amendment");
    assert.ok(
      globals.some((t) => t.default_terms === CLAUSE_TEXT),
      "the clause is now a global amendment template",
    );
  });

  step("a signature is added with today's UTC date", async (app) => {
    await app.fill("Signer name", "Wendy Witness");
    await (await app.field("Signer type")).selectByAttribute("value", "witness");
    await app.fill("Notes (optional)", "Signed in person");
    await app.click("button", "Add Signature");
    const today = new Date().toISOString().slice(0, 10);
    await app.waitForText(`witness - ${today} - Signed in person`);
    assert.equal(await (await app.field("Signer name")).getValue(), "");
    const signatures = (await detail(app)).signatures;
    assert.deepEqual(
      signatures.map((s) => [s.signer_name, s.signer_type, s.signed_date, s.notes]),
      [["Wendy Witness", "witness", today, "Signed in person"]],
    );
    await app.screenshot("amendment-editor");
  });

  step("the list shows the amendment; a second one is deleted after confirmation", async (app) => {
    await app.click("button", "Back");
    await app.find("heading", "Amendments");
    await app.waitForText("Status: signed");
    await app.click("link", "New Amendment");
    await app.fill("Name *", "Mistaken Amendment");
    await app.click("button", "Create Amendment");
    await app.find("heading", "Mistaken Amendment");
    await app.click("button", "Back");
    await app.waitForText("Mistaken Amendment");
    const card = await (
      await app.find("heading", "Mistaken Amendment")
    ).$("./ancestor::*[.//button[normalize-space()='Delete']][1]");
    await app.click("button", /^Delete\b/, { within: card });
    const dialog = await app.find("dialog", null);
    await app.waitForText("Delete this amendment?", { within: dialog });
    await app.click("button", "Confirm", { within: dialog });
    await app.waitGone("heading", "Mistaken Amendment");
    const left = parseText(await app.invoke("get_amendments", { trustId }));
    assert.deepEqual(
      left.map((a) => a.name),
      ["First Amendment 2026"],
    );
  });

  step("the include box of a core clause is stored and regenerates the terms", async (app) => {
    const dialog = await openClauseEditor(app);
    const config = await storedConfig(app);
    const core = templates.filter((t) => t.category === "core");
    const target = core.find((t) => config.length === 0 || config.some((c) => c.clause_id === t.id && c.is_included));
    assert.ok(target, "a core clause is included");
    assert.ok((await terms(app)).includes(target.default_terms.slice(0, 60)), "the included clause is in the terms");
    const card = await app.find("article", target.name, { within: dialog });
    await app.click("checkbox", /^Include\b/, { within: card });
    await afterSync(app, dialog);
    await app.browser.waitUntil(
      async () => (await storedConfig(app)).some((c) => c.clause_id === target.id && c.is_included === false),
      {
        timeout: 5000,
        timeoutMsg: "the excluded clause was not stored",
      },
    );
    await app.browser.waitUntil(async () => !(await terms(app)).includes(target.default_terms.slice(0, 60)), {
      timeout: 5000,
      timeoutMsg: "the terms still hold the excluded clause",
    });
    await app.click("checkbox", /^Include\b/, { within: card });
    await afterSync(app, dialog);
    await app.browser.waitUntil(
      async () => (await storedConfig(app)).some((c) => c.clause_id === target.id && c.is_included === true),
      {
        timeout: 5000,
        timeoutMsg: "the clause was not included again",
      },
    );
    await app.screenshot("clause-editor");
  });

  step("a wording edit is stored once, 3 s after typing; Reset to Default stores null", async (app) => {
    const dialog = await app.dialog("Add/Remove Clauses");
    const config = await storedConfig(app);
    const target = templates.find(
      (t) => t.category === "core" && config.some((c) => c.clause_id === t.id && c.is_included),
    );
    const card = await app.find("article", target.name, { within: dialog });
    await app.click("button", "Expand", { within: card });
    const editor = await app.find("textbox", target.name, { within: card });
    await typeAtEnd(app, editor, " Extra.");
    await sleep(2000);
    const early = (await storedConfig(app)).find((c) => c.clause_id === target.id);
    assert.ok(!(early.custom_text ?? "").endsWith(" Extra."), "nothing is stored within 3 s of the last key");
    await afterSync(app, dialog);
    await app.browser.waitUntil(
      async () =>
        ((await storedConfig(app)).find((c) => c.clause_id === target.id).custom_text ?? "").endsWith(" Extra."),
      {
        timeout: 4000,
        timeoutMsg: "the wording was not stored",
      },
    );
    assert.equal(
      (await storedConfig(app)).find((c) => c.clause_id === target.id).custom_text,
      `${target.default_terms} Extra.`,
    );
    await app.browser.waitUntil(async () => (await terms(app)).includes(" Extra."), {
      timeout: 5000,
      timeoutMsg: "the terms lack the new wording",
    });
    await app.click("button", /^Reset to Default/, { within: card });
    await afterSync(app, dialog);
    await app.browser.waitUntil(
      async () => (await storedConfig(app)).find((c) => c.clause_id === target.id).custom_text === null,
      {
        timeout: 5000,
        timeoutMsg: "Reset to Default did not store null",
      },
    );
  });

  step("the vesting age 30 replaces every placeholder of the template", async (app) => {
    const vesting = templates.find((t) => t.id === "age_based_vesting");
    assert.ok(vesting, "the seed templates hold age_based_vesting");
    const dialog = await app.dialog("Add/Remove Clauses");
    const label = {
      core: "Core",
      trustee: "Trustee",
      beneficiary: "Beneficiary",
      distribution: "Distribution",
      administrative: "Administrative",
      special: "Special",
    }[vesting.category];
    await app.click("tab", label, { within: dialog });
    const card = await app.find("article", vesting.name, { within: dialog });
    const include = await app.find("checkbox", /^Include\b/, { within: card });
    if (!(await include.isSelected())) {
      await include.click();
      await afterSync(app, dialog);
    }
    await app.click("button", "Expand", { within: card });
    const age = await app.field("Vesting Age", { within: card });
    assert.equal(await age.getValue(), "25");
    await age.setValue("30");
    await afterSync(app, dialog);
    const expected = vesting.default_terms.replaceAll("{{VESTING_AGE}}", "30");
    await app.browser.waitUntil(
      async () => (await storedConfig(app)).find((c) => c.clause_id === "age_based_vesting")?.custom_text === expected,
      {
        timeout: 6000,
        timeoutMsg: "the vesting age was not stored",
      },
    );
  });

  step("the amendment tab includes the trust's clause and appends the global one with the next order", async (app) => {
    const dialog = await app.dialog("Add/Remove Clauses");
    await app.click("tab", "Amendment Clauses", { within: dialog });
    const own = await app.find("article", "First Amendment 2026", { within: dialog });
    await app.click("checkbox", /^Include\b/, { within: own });
    await sleep(1000); // this toggle shows no sync mark; let its regeneration finish
    await app.browser.waitUntil(async () => (await detail(app)).clauses[0].is_included_in_terms === true, {
      timeout: 5000,
      timeoutMsg: "the clause was not included",
    });
    await app.browser.waitUntil(async () => (await terms(app)).includes(CLAUSE_TEXT), {
      timeout: 5000,
      timeoutMsg: "the terms lack the amendment clause",
    });

    const global = (await app.invoke("get_templates")).find(
      (t) => t.category === "amendment" && t.default_terms === CLAUSE_TEXT,
    );
    const before = await storedConfig(app);
    const globalCard = (await app.queryAll("article", global.name, { within: dialog })).at(-1);
    await app.click("checkbox", /^Include\b/, { within: globalCard });
    await afterSync(app, dialog);
    await app.browser.waitUntil(async () => (await storedConfig(app)).length === before.length + 1, {
      timeout: 5000,
      timeoutMsg: "no entry was appended",
    });
    const added = (await storedConfig(app)).at(-1);
    assert.deepEqual(
      [added.clause_id, added.category, added.is_included, added.custom_text, added.order],
      [global.id, "amendment", true, null, before.length + 1],
    );
    await app.click("button", "Done", { within: dialog });
    await app.waitGone("dialog", "Add/Remove Clauses");
  });
});
