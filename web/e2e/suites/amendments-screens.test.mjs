// The amendment screens with what the amendments-and-clauses suite leaves out: a name sent as
// typed with its blanks, an empty description stored as null and an effective date shown on
// the list, blank clause and signature entries that do nothing, a clause's line breaks, the
// collapsible clause section, the stored status shown after reopening, a signature's default
// type and UTC date, the "Included in Terms" badge, a delete that is cancelled, newest first,
// and a failed create telling the user.
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { Key } from "webdriverio";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import { eventually, openTrust, tabCard } from "../lib/terms-flows.mjs";

const TRUST = "Linden Trust";
const NAME = "  Second Amendment  ";
const DATE = "2027-01-15";
let trustId;
let amendmentId;

const parse = (value) => (typeof value === "string" ? JSON.parse(value) : value);
const detail = async (app) => parse(await app.invoke("get_amendment_detail", { amendmentId }));

/** Types a date (given as YYYY-MM-DD) into its MM/DD/YYYY field, key by key. */
async function setDate(app, label, value) {
  const field = await app.pick(label, value);
  const [year, month, day] = value.split("-");
  assert.equal(await field.getValue(), `${month}/${day}/${year}`);
}

/** Moves to a route of the page as a link would (no reload). */
function goTo(app, path) {
  return app.browser.execute((path) => {
    window.history.pushState({}, "", path);
    window.dispatchEvent(new PopStateEvent("popstate"));
  }, path);
}

/** The card of the amendment list that shows `name`. */
async function listCard(app, name) {
  const heading = await app.find("heading", name);
  return app.browser.$(await app.browser.execute((h) => h.closest("li"), heading));
}

journey("amendment screens", (step) => {
  step("the list starts empty; the create form sends the name as typed and null for no description", async (app) => {
    await setUpAndUnlock(app);
    trustId = (await createSampleTrust(app, TRUST)).trust.id;
    await openTrust(app, TRUST);
    await (await tabCard(app, "Amendments", "link")).click();
    await app.find("heading", "Amendments");
    await app.waitForText("No amendments yet. Create your first amendment.");
    await app.screenshot("amendments-empty");
    await app.click("link", "New Amendment");
    await app.find("heading", "Create Amendment");
    await app.fill("Name *", NAME);
    await setDate(app, "Effective Date", DATE);
    await app.screenshot("amendment-create");
    await app.click("button", "Create Amendment");
    await app.find("heading", NAME.trim());
    amendmentId = (await app.path()).split("/").at(-1);
    const stored = (await detail(app)).amendment;
    assert.deepEqual(
      [stored.name, stored.description, stored.effective_date, stored.status],
      [NAME, null, DATE, "draft"],
    );
    await app.waitForText(DATE);
    assert.equal(await app.query("heading", "Description"), null, "no description card without a description");
  });

  step("a blank clause does nothing; a clause keeps its line breaks; the section collapses", async (app) => {
    await app.fill("Enter new clause text", "   ");
    await app.click("button", "Add Clause");
    await sleep(500);
    assert.deepEqual((await detail(app)).clauses, []);
    await app.find("button", /^Amendment Clauses \(0\)/);
    // WebDriver drops a "\n" in a typed value: the line break is typed as the Enter key.
    await app.fill("Enter new clause text", "Line one");
    await app.browser.keys([Key.Enter]);
    await app.browser.keys("Line two");
    await app.click("button", "Add Clause");
    const header = await app.find("button", /^Amendment Clauses \(1\) ▼$/);
    const shown = await app.waitForText("Line one\nLine two");
    assert.ok(shown.includes("New Clause"));
    assert.equal((await detail(app)).clauses[0].new_text, "Line one\nLine two");
    await header.click();
    await app.find("button", /^Amendment Clauses \(1\) ▶$/);
    assert.equal(await app.query("field", "Enter new clause text"), null, "the collapsed section hides its form");
    await (await app.find("button", /^Amendment Clauses \(1\)/)).click();
    await app.find("field", "Enter new clause text");
  });

  step("a signature defaults to Grantor and today's UTC date; a blank name does nothing", async (app) => {
    const today = new Date().toISOString().slice(0, 10);
    const [year, month, day] = today.split("-");
    const shownToday = `${month}/${day}/${year}`;
    assert.equal(await (await app.field("Signed date")).getValue(), shownToday);
    assert.equal(await (await app.field("Signer type")).getValue(), "grantor");
    await app.fill("Signer name", "  ");
    await app.click("button", "Add Signature");
    await sleep(500);
    assert.deepEqual((await detail(app)).signatures, []);
    await app.fill("Signer name", "Greta Grantor");
    await app.click("button", "Add Signature");
    await app.waitForText("Greta Grantor");
    await app.waitForText(`grantor - ${today}`);
    const [signature] = (await detail(app)).signatures;
    assert.deepEqual(
      [signature.signer_name, signature.signer_type, signature.signed_date, signature.notes],
      ["Greta Grantor", "grantor", today, null],
    );
    assert.equal(await (await app.field("Signer name")).getValue(), "");
    assert.equal(await (await app.field("Signed date")).getValue(), shownToday, "the date stays");
  });

  step("Enter in the signer name adds the signature once, as the button does", async (app) => {
    await app.fill("Signer name", "Walter Witness");
    await app.browser.keys("Enter");
    await app.waitForText("Walter Witness");
    await sleep(500);
    const names = (await detail(app)).signatures.map((s) => s.signer_name);
    assert.deepEqual(
      names.filter((n) => n === "Walter Witness"),
      ["Walter Witness"],
      "stored once",
    );
    assert.equal(await (await app.field("Signer name")).getValue(), "");
  });

  step("a status change is what the editor shows when opened again, with the clause's badge", async (app) => {
    await (await app.field("Status")).selectByAttribute("value", "effective");
    await eventually(
      () => detail(app),
      (d) => d.amendment.status === "effective",
      { message: "the status was not stored" },
    );
    const [clause] = (await detail(app)).clauses;
    await app.invoke("toggle_amendment_clause_in_terms", { clauseId: clause.id, isIncluded: true });
    await app.click("button", "Back");
    await app.find("heading", "Amendments");
    const card = await listCard(app, NAME.trim());
    const text = await app.text(card);
    assert.match(text, /Status: effective/);
    assert.match(text, new RegExp(`Effective: ${DATE}`));
    assert.match(text, /Created: \S+/);
    await app.click("link", /^View\b/, { within: card });
    await app.find("heading", NAME.trim());
    const status = await app.field("Status");
    assert.equal(await app.browser.execute((s) => s.options[s.selectedIndex].text, status), "Effective");
    await app.waitForText("Included in Terms");
    await app.screenshot("amendment-editor");
  });

  step("the list shows the newest first; a cancelled delete keeps the amendment", async (app) => {
    await app.invoke("create_amendment", {
      trustId,
      name: "Third Amendment",
      description: "Newer one.",
      effectiveDate: null,
    });
    await app.click("button", "Back");
    await app.find("heading", "Third Amendment");
    const names = await app.browser.execute(() =>
      Array.from(document.querySelectorAll("main li h3, li h3"), (h) => h.textContent),
    );
    assert.deepEqual(names.slice(0, 2), ["Third Amendment", NAME]);
    await app.waitForText("Newer one.");
    await app.screenshot("amendments-list");
    await app.click("button", /^Delete\b/, { within: await listCard(app, "Third Amendment") });
    const confirm = await app.find("dialog", null);
    await app.waitForText("Delete this amendment?", { within: confirm });
    await app.click("button", "Cancel", { within: confirm });
    await app.waitGone("dialog", null);
    await app.find("heading", "Third Amendment");
    assert.equal(parse(await app.invoke("get_amendments", { trustId })).length, 2);
  });

  step(
    "presses landing at once and the moment the button takes them create one amendment and add one clause",
    async (app) => {
      const before = parse(await app.invoke("get_amendments", { trustId })).length;
      await app.click("link", "New Amendment");
      await app.fill("Name *", "Double Press Amendment");
      const pressOften = (button, until) =>
        app.browser.executeAsync(
          (button, until, done) => {
            const start = location.pathname;
            const end = Date.now() + 2000;
            button.click();
            button.click();
            const tick = () => {
              if ((until === "path" && location.pathname !== start) || Date.now() > end) return done();
              if (button.isConnected && !button.disabled) button.click();
              setTimeout(tick, 0);
            };
            tick();
          },
          button,
          until,
        );
      await pressOften(await app.find("button", "Create Amendment"), "path");
      await app.find("heading", "Double Press Amendment");
      amendmentId = (await app.path()).split("/").at(-1);
      const listed = parse(await app.invoke("get_amendments", { trustId }));
      assert.equal(listed.length, before + 1);
      assert.equal(listed.filter((a) => a.name === "Double Press Amendment").length, 1);

      await app.fill("Enter new clause text", "Pressed twice.");
      await pressOften(await app.find("button", "Add Clause"), "time");
      await app.find("button", /^Amendment Clauses \(1\)/);
      assert.deepEqual(
        (await detail(app)).clauses.map((c) => c.new_text),
        ["Pressed twice."],
      );
    },
  );

  step(
    "a create that the native half refuses tells the user and keeps the form",
    async (app) => {
      await goTo(app, "/trust/no-such-trust/amendments/new");
      await app.find("heading", "Create Amendment");
      await app.fill("Name *", "Orphan Amendment");
      await app.click("button", "Create Amendment");
      const notice = await app.dialog("Error", { timeout: 5000 });
      await app.waitForText("Failed to create amendment", { within: notice });
      await app.screenshot("create-failed");
      await app.click("button", "OK", { within: notice });
      await app.find("heading", "Create Amendment");
      assert.equal(await (await app.field("Name *")).getValue(), "Orphan Amendment");
      await app.click("button", "Cancel");
      await app.find("heading", "Amendments");
    },
    { keepGoing: true },
  );
});
