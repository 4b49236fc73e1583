// The forms as a person types into them, key by key at a normal pace: dates typed, pasted and
// corrected in their MM/DD/YYYY fields, amounts shown with their cents, words that stay whole
// at both window sizes and in both themes, and undo and redo in the terms editor.
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { Key } from "webdriverio";
import { journey } from "../lib/journey.mjs";
import { resizeWindow, setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import { clearSends, recordSends, sends } from "../lib/sent.mjs";
import { eventually, openTrust, tabCard } from "../lib/terms-flows.mjs";

/** Between two key presses, as a person types. */
const GAP_MS = 150;
const MESSAGE = "Enter a date as MM/DD/YYYY";
const SIZES = [
  [1280, 800],
  [800, 600],
];
const TERMS = "I, {{GRANTOR_NAME}}, residing at {{GRANTOR_ADDRESS}}, declare this trust.";

let sample;
let trustId;

const storedDay = async (app, id = trustId) =>
  ((await app.invoke("get_trust", { id })).effective_date ?? "").split("T")[0];
const effectiveDateSends = async (app) =>
  (await sends(app))
    .filter((s) => s.cmd === "update_trust" && s.args.effectiveDate !== undefined)
    .map((s) => s.args.effectiveDate);

/** Focuses a text field with the caret at the end of its text. */
async function caretAtEnd(app, el) {
  await app.browser.execute((el) => {
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
  }, el);
}

/** Leaves the focused field as Tab does. */
const leave = (app) => app.browser.keys(Key.Tab);

/**
 * The words (runs of letters) under `root` whose letters are drawn on more than one line
 * although the word is narrower than the box it may use (the nearest block that is not
 * squeezed as a flex or grid item): such a word was broken where it needed no break. Masked
 * values and addresses are no words: one wider than the room beside its label must break.
 */
function brokenWords(root) {
  const found = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!parent) continue;
    let box = parent;
    for (;;) {
      const up = box.parentElement;
      if (!up) break;
      const own = getComputedStyle(box).display;
      const outer = getComputedStyle(up).display;
      if (own.startsWith("inline") || outer.includes("flex") || outer.includes("grid")) box = up;
      else break;
    }
    const style = getComputedStyle(box);
    const room = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    for (const match of node.data.matchAll(/\S+/g)) {
      if (!/^[\p{L}\p{M}]+[.,:;!?)]*$/u.test(match[0])) continue;
      const range = document.createRange();
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      const rects = Array.from(range.getClientRects()).filter((r) => r.width > 0);
      const lines = new Set(rects.map((r) => Math.round(r.top)));
      if (lines.size < 2) continue;
      const width = rects.reduce((sum, r) => sum + r.width, 0);
      if (width < room)
        found.push(
          `"${match[0]}" in <${parent.tagName.toLowerCase()}> (${Math.round(width)} px of ${Math.round(room)})`,
        );
    }
  }
  return found;
}

/**
 * Switches the theme with the sidebar's toggle; pressed from the page, since an open dialog
 * covers it.
 */
async function setTheme(app, dark) {
  const label = dark ? "Switch to Dark Mode" : "Switch to Light Mode";
  await app.browser.execute((label) => document.querySelector(`button[aria-label="${label}"]`)?.click(), label);
  await app.browser.waitUntil(
    () => app.browser.execute(() => document.querySelector(".dark") !== null).then((d) => d === dark),
    {
      timeout: 3000,
      timeoutMsg: `the theme did not become ${dark ? "dark" : "light"}`,
    },
  );
}

/** At both sizes and in both themes: a screenshot each, and no word broken on the screen. */
async function wordsStayWhole(app, name, within) {
  const broken = [];
  for (const theme of ["light", "dark"]) {
    await setTheme(app, theme === "dark");
    for (const size of SIZES) {
      await resizeWindow(app, size);
      await app.screenshot(`${name}-${theme}-${size[0]}x${size[1]}`);
      const root = within ?? (await app.browser.execute(() => document.body));
      for (const word of await app.browser.execute(brokenWords, root))
        broken.push(`${theme} ${size.join("×")}: ${word}`);
    }
  }
  await resizeWindow(app, SIZES[0]);
  await setTheme(app, false);
  assert.deepEqual(broken, [], `words broken inside on ${name}`);
}

/** The terms editor's text as it reads (each badge as its placeholder). */
const editorText = (app, editor) => app.browser.execute((el) => el.innerText.replace(/\n$/, ""), editor);

/** Presses `keys` in the editor and waits until it shows `want`; `failure` says what did not happen. */
async function pressUntilShown(app, editor, keys, want, failure) {
  await app.browser.keys(keys);
  await app.browser.waitUntil(async () => (await editorText(app, editor)) === want, {
    timeout: 3000,
    timeoutMsg: failure,
  });
}

journey("typing", (step) => {
  step("set up a trust with an effective date", async (app) => {
    await setUpAndUnlock(app);
    sample = await createSampleTrust(app, "Juniper Trust");
    trustId = sample.trust.id;
    await openTrust(app, "Juniper Trust");
    await (await tabCard(app, "Tax ID")).click();
    const field = await app.field("Effective Date");
    assert.equal(await field.getValue(), "05/01/2024");
    assert.equal(await field.getAttribute("placeholder"), "MM/DD/YYYY");
  });

  step("a date typed digit by digit moves on across the parts and is stored once", async (app) => {
    const field = await app.field("Effective Date");
    await recordSends(app, 0);
    await clearSends(app);
    await app.erase(field);
    const shown = [];
    for (const digit of "04012024") {
      await app.browser.keys(digit);
      shown.push(await field.getValue());
      await sleep(GAP_MS);
    }
    assert.deepEqual(shown, ["0", "04", "04/0", "04/01", "04/01/2", "04/01/20", "04/01/202", "04/01/2024"]);
    await eventually(
      () => storedDay(app),
      (d) => d === "2024-04-01",
      { message: "the typed date was not stored" },
    );
    await leave(app);
    await sleep(1500);
    assert.deepEqual(await effectiveDateSends(app), ["2024-04-01"], "sent once, and only the complete date");
    await app.screenshot("effective-date-typed");
  });

  step("a typed slash ends a part; an impossible date says so at the field and stores nothing", async (app) => {
    const field = await app.field("Effective Date");
    await clearSends(app);
    await app.erase(field);
    await app.pressKeys("4/1/", GAP_MS);
    assert.equal(await field.getValue(), "04/01/");
    await app.erase(field);
    await app.pressKeys("02302024", GAP_MS);
    assert.equal(await field.getValue(), "02/30/2024");
    await app.waitForText(MESSAGE);
    assert.equal(await field.getAttribute("aria-invalid"), "true");
    const described = await field.getAttribute("aria-describedby");
    assert.equal(await app.browser.execute((id) => document.getElementById(id)?.textContent, described), MESSAGE);
    await leave(app);
    await sleep(1500);
    await app.screenshot("effective-date-impossible");
    assert.equal(await storedDay(app), "2024-04-01");
    assert.deepEqual(await effectiveDateSends(app), [], "an impossible date is never sent");

    // Corrected with Backspace: back to "02/", then the right day.
    await caretAtEnd(app, field);
    await app.pressKeys(Array(7).fill(Key.Backspace), GAP_MS);
    assert.equal(await field.getValue(), "02/");
    await app.pressKeys("282024", GAP_MS);
    assert.equal(await field.getValue(), "02/28/2024");
    await app.browser.waitUntil(async () => (await field.getAttribute("aria-invalid")) === null, {
      timeout: 3000,
      timeoutMsg: "the field stays marked invalid",
    });
    assert.ok(!(await app.text()).includes(MESSAGE));
    await eventually(
      () => storedDay(app),
      (d) => d === "2024-02-28",
      { message: "the corrected date was not stored" },
    );
  });

  step("a pasted MM/DD/YYYY or YYYY-MM-DD is taken whole", async (app) => {
    const field = await app.field("Effective Date");
    for (const [pasted, shown, stored] of [
      ["12/25/2031", "12/25/2031", "2031-12-25"],
      ["2030-07-04", "07/04/2030", "2030-07-04"],
    ]) {
      await app.setClipboard(pasted);
      await app.browser.execute((el) => {
        el.focus();
        el.select();
      }, field);
      await app.browser.keys([Key.Ctrl, "v"]);
      await app.browser.waitUntil(async () => (await field.getValue()) === shown, {
        timeout: 3000,
        timeoutMsg: `pasting ${pasted} did not show ${shown}`,
      });
      await eventually(
        () => storedDay(app),
        (d) => d === stored,
        { message: `pasting ${pasted} was not stored` },
      );
    }
    await leave(app);
  });

  step("the wizard's date typed at a normal pace is the trust's effective date", async (app) => {
    await app.click("button", "Trusts");
    await app.click("button", "+ New Trust");
    await app.find("heading", "Create Trust");
    await app.fill("Trust Name", "Rowan Trust");
    await app.click("button", /^Revocable Trust/);
    await (await app.field("Governing State")).selectByAttribute("value", "CA");
    const field = await app.field("Effective Date (optional)");
    await field.click();
    await app.pressKeys("0315202", GAP_MS);
    const next = await app.find("button", "Next");
    assert.equal(await next.isEnabled(), false, "an unfinished date holds Next back");
    await leave(app);
    await app.waitForText(MESSAGE);
    await caretAtEnd(app, field);
    await app.pressKeys("4", GAP_MS);
    assert.equal(await field.getValue(), "03/15/2024");
    await app.browser.waitUntil(() => next.isEnabled(), { timeout: 3000, timeoutMsg: "Next stays disabled" });
    await next.click();
    await app.find("heading", "Grantors");
    await app.click("button", "Next");
    const trust = await eventually(
      async () => (await app.invoke("get_trusts", {})).find?.((t) => t.name === "Rowan Trust"),
      (t) => t !== undefined,
      { message: "the wizard created no trust" },
    );
    assert.equal((trust.effective_date ?? "").split("T")[0], "2024-03-15");
  });

  step(
    "amounts show their cents",
    async (app) => {
      const add = (name, value) =>
        app.invoke("create_entity", { entityType: "asset", trustId, name, data: { name, type: "investment", value } });
      await add("Brokerage Account", 12500050);
      await add("Savings Bond", 125050);
      await openTrust(app, "Juniper Trust");
      await (await tabCard(app, "Assets")).click();
      // Grouped as the window's locale groups (ungrouped under the C locale), always with cents.
      await app.waitForText(/Value: \$125,?000\.50\n/);
      await app.waitForText(/Value: \$1,?250\.50\n/);
    },
    { keepGoing: true },
  );

  step(
    "record cards keep their words whole",
    async (app) => {
      for (const name of ["Harrison Street Residence Holdings Partnership", "Lakeside Cottage"]) {
        await app.invoke("create_entity", {
          entityType: "asset",
          trustId,
          name,
          data: { name, type: "real_estate", value: 0 },
        });
      }
      await openTrust(app, "Juniper Trust");
      await (await tabCard(app, "Assets")).click();
      await app.find("article", "Lakeside Cottage");
      await wordsStayWhole(app, "asset-cards");
      await (await tabCard(app, "Beneficiaries")).click();
      await app.find("article", sample.beneficiary.name);
      await wordsStayWhole(app, "beneficiary-cards");
      // A grantor's card has the most buttons beside its title.
      const grantor = "Eleanor Whitfield Montgomery";
      await app.invoke("update_entity", {
        entityType: "grantor",
        id: sample.grantor.id,
        trustId,
        data: { name: grantor },
      });
      await openTrust(app, "Juniper Trust");
      await (await tabCard(app, "Grantors")).click();
      await app.find("article", grantor);
      await wordsStayWhole(app, "grantor-cards");
      await app.click("button", "Trusts");
      await app.find("heading", "All Trusts");
      await app.waitForText("Juniper Trust");
      await wordsStayWhole(app, "trust-list");
    },
    { keepGoing: true },
  );

  step(
    "the clause editor's amendment tab keeps Global and Include whole",
    async (app) => {
      await openTrust(app, "Juniper Trust");
      const amendment = await app.invoke("create_amendment", {
        trustId,
        name: "Second Amendment Concerning the Family Archive and the Successor Trustees",
        description: null,
        effectiveDate: null,
      });
      const clauseId = await app.invoke("add_amendment_clause", {
        amendmentId: amendment.id,
        clauseId: "",
        action: "add",
        originalText: null,
        newText: "The trustee may hold a family archive in trust for every beneficiary.",
        isIncludedInTerms: false,
      });
      await app.invoke("promote_amendment_clause_to_global", {
        clauseId: typeof clauseId === "string" ? clauseId : clauseId.id,
      });
      await (await tabCard(app, "Terms")).click();
      const section = await app.find("region", "Trust Document");
      await app.click("button", "+/- Clauses", { within: section });
      const dialog = await app.dialog("Add/Remove Clauses");
      await app.click("tab", "Amendment Clauses", { within: dialog });
      await app.waitForText("Global", { within: dialog });
      try {
        await wordsStayWhole(app, "amendment-clauses", dialog);
      } finally {
        await app.click("button", "Done", { within: dialog });
      }
    },
    { keepGoing: true },
  );

  step(
    "Ctrl+Z brings back a placeholder removed by Backspace; redo takes it again; auto-save stores each",
    async (app) => {
      await app.invoke("update_trust_terms", { trustId, terms: TERMS });
      await openTrust(app, "Juniper Trust");
      await (await tabCard(app, "Terms")).click();
      const section = await app.find("region", "Trust Document");
      await app.click("button", "Edit Document", { within: section });
      const editor = await app.find("textbox", "Trust Document", { within: section });
      assert.equal(await editorText(app, editor), TERMS);
      const stored = async () => (await app.invoke("get_trust", { id: trustId })).terms;
      // The caret just after the first badge, as a click there puts it.
      await app.browser.execute((el) => {
        el.focus();
        const range = document.createRange();
        range.setStartAfter(el.querySelector("[data-variable]"));
        range.collapse(true);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
      }, editor);
      const removed = "I, , residing at {{GRANTOR_ADDRESS}}, declare this trust.";
      await pressUntilShown(app, editor, Key.Backspace, removed, "Backspace after the badge did not remove it");
      await eventually(stored, (t) => t === removed, { timeout: 10000, message: "the removal was not stored" });

      await sleep(GAP_MS);
      await pressUntilShown(app, editor, [Key.Ctrl, "z"], TERMS, "Ctrl+Z did not bring the placeholder back");
      assert.equal(
        await app.browser.execute((el) => el.querySelectorAll("[data-variable]").length, editor),
        2,
        "the badge came back as a badge",
      );
      await eventually(stored, (t) => t === TERMS, { timeout: 10000, message: "the undone text was not stored" });

      await sleep(GAP_MS);
      await pressUntilShown(app, editor, [Key.Ctrl, Key.Shift, "z"], removed, "Ctrl+Shift+Z did not redo the removal");
      await sleep(GAP_MS);
      await pressUntilShown(app, editor, [Key.Ctrl, "z"], TERMS, "second Ctrl+Z");
      await app.screenshot("terms-undo");
    },
  );

  step("typing is undone as one step and redone with Ctrl+Y; what is shown is what is stored", async (app) => {
    const section = await app.find("region", "Trust Document");
    const editor = await app.find("textbox", "Trust Document", { within: section });
    const stored = async () => (await app.invoke("get_trust", { id: trustId })).terms;
    await app.browser.keys([Key.Ctrl, Key.End]);
    await app.pressKeys(" Amen", GAP_MS);
    const typed = `${TERMS} Amen`;
    assert.equal(await editorText(app, editor), typed);
    await sleep(GAP_MS);
    await pressUntilShown(app, editor, [Key.Ctrl, "z"], TERMS, "Ctrl+Z did not take back the typing");
    await sleep(GAP_MS);
    await pressUntilShown(app, editor, [Key.Ctrl, "y"], typed, "Ctrl+Y did not redo the typing");
    await eventually(stored, (t) => t === typed, { timeout: 10000, message: "the redone text was not stored" });
    await app.click("button", "Save", { within: section });
  });

  step("a month, a day or an hour selected and typed over takes the digits typed", async (app) => {
    // The terms' "Saved" notice of the step before closes by itself.
    await app.dialog("Saved");
    await app.waitGone("dialog", "Saved");
    await openTrust(app, "Juniper Trust");
    await (await tabCard(app, "Meetings")).click();
    await app.click("button", "+ Add Meeting");
    await app.fill("Meeting Name", "Typed over");
    const date = await app.field("Meeting Date");
    const time = await app.field("Meeting Time");
    const typeOver = async (el, start, end, keys) => {
      await app.browser.execute((el, start, end) => (el.focus(), el.setSelectionRange(start, end)), el, start, end);
      await app.pressKeys(keys, GAP_MS);
      return el.getValue();
    };
    await date.click();
    await app.pressKeys("03152026", GAP_MS);
    assert.equal(await typeOver(date, 0, 2, "12"), "12/15/2026");
    // One digit left in the day is that day once the field is left.
    await typeOver(date, 3, 5, "7");
    await leave(app);
    assert.equal(await date.getValue(), "12/07/2026");
    await time.click();
    await app.pressKeys("0210a", GAP_MS);
    assert.equal(await typeOver(time, 0, 2, "11"), "11:10 AM");
    await app.click("button", "Save");
    await app.find("article", "Typed over", { timeout: 15000 });
    const [meeting] = (await app.invoke("get_entities", { trustId })).meeting_minutes;
    assert.deepEqual([meeting.meeting_date.split("T")[0], meeting.meeting_time], ["2026-12-07", "11:10"]);
  });
});
