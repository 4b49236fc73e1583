// The trust wizard creating a trust with an EIN and a party of each kind, the detail page
// showing them masked and revealed one value at a time, and the trust list's search, filter,
// sort and confirmed delete.
import assert from "node:assert/strict";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";
import { waitForTermsShown } from "../lib/terms-flows.mjs";

const TRUST = "Maple Family Trust";
const GRANTOR = {
  name: "Ann Grant",
  email: "ann.grant@example.com",
  phone: "(555) 123-4567",
  address: "1200 Harbor Boulevard",
};
let trustId;

/** The page's value mask: all but the last `keep` characters as "*". */
function mask(value, keep = 4) {
  return value.length <= keep ? "*".repeat(value.length) : "*".repeat(value.length - keep) + value.slice(-keep);
}

async function fillParty(app, group, fields) {
  for (const [label, value] of Object.entries(fields)) {
    const field = await app.field(label, { within: group });
    if ((await field.getTagName()) === "select") await field.selectByAttribute("value", value);
    else await field.setValue(value);
  }
}

journey("trust wizard and detail page", (step) => {
  step("set up and open the wizard from the trust list", async (app) => {
    await setUpAndUnlock(app);
    await app.click("button", "Trusts");
    await app.find("heading", "All Trusts");
    await app.waitForText("No trusts yet");
    await app.click("button", "+ New Trust");
    await app.find("heading", "Create Trust");
    assert.equal(await app.path(), "/trusts/new");
  });

  step("step 1: Next waits for name, type and state; the EIN is formatted and checked", async (app) => {
    const next = await app.find("button", "Next");
    await app.fill("Trust Name", TRUST);
    await app.click("button", /^Revocable Trust/);
    assert.equal(await next.isEnabled(), false, "no state chosen yet");
    await (await app.field("Governing State")).selectByAttribute("value", "CA");
    await app.browser.waitUntil(() => next.isEnabled(), { timeout: 3000, timeoutMsg: "Next stays disabled" });
    const taxId = await app.fill("Tax Identification Number (optional)", "12345");
    await app.fill("Trust Name", TRUST); // leaving the tax id field checks it
    await app.browser.waitUntil(async () => !(await next.isEnabled()), {
      timeout: 3000,
      timeoutMsg: "an incomplete EIN lets Next through",
    });
    await taxId.setValue("123456789");
    assert.equal(await taxId.getValue(), "12-3456789");
    await app.browser.waitUntil(() => next.isEnabled(), {
      timeout: 3000,
      timeoutMsg: "a valid EIN keeps Next disabled",
    });
    await app.screenshot("wizard-step-1");
    await next.click();
    await app.find("heading", "Grantors");
  });

  step("step 2: a party of each kind, with e-mail and phone formatted as typed", async (app) => {
    await app.click("button", "+ Add Grantor");
    const grantor = await app.find("group", "Grantor 1");
    await fillParty(app, grantor, {
      "Grantor name": GRANTOR.name,
      Email: "  Ann.Grant@Example.COM ",
      Phone: "5551234567",
      Address: GRANTOR.address,
      City: "Fresno",
      State: "CA",
      ZIP: "93650",
    });
    assert.equal(await (await app.field("Email", { within: grantor })).getValue(), GRANTOR.email);
    assert.equal(await (await app.field("Phone", { within: grantor })).getValue(), GRANTOR.phone);

    await app.click("button", "+ Add Trustee");
    const trustee = await app.find("group", "Trustee 1");
    await fillParty(app, trustee, {
      "Trustee name": "Tom Trustee",
      Role: "successor",
      Email: "tom@example.com",
      Phone: "5559876543",
    });
    await app.click("button", "+ Add Beneficiary");
    const beneficiary = await app.find("group", "Beneficiary 1");
    await fillParty(app, beneficiary, {
      "Beneficiary name": "Bea Heir",
      "Share of Bea Heir, percent": "60",
      Email: "bea@example.com",
      Address: "9 Orchard Lane",
    });
    await app.click("button", "+ Add Trust Protector");
    const protector = await app.find("group", "Trust protector 1");
    await fillParty(app, protector, { "Trust protector name": "Pat Protector", Email: "pat@example.com" });
    // An entry without a name is dropped.
    await app.click("button", "+ Add Grantor");
    await fillParty(app, await app.find("group", "Grantor 2"), { Email: "nobody@example.com" });
    await app.screenshot("wizard-step-2");
  });

  step("Next creates the trust, its tax id and its parties, and step 3 offers no way back", async (app) => {
    await app.click("button", "Next");
    await app.find("button", "Save & Complete Trust", { timeout: 15000 });
    await app.waitForText(
      "Customize the clauses that will be included in your trust document, then save and complete.",
    );
    assert.equal(await app.query("button", "Back"), null, "step 3 offers no Back once the trust exists");
    const trusts = await app.invoke("get_trusts");
    assert.equal(trusts.length, 1);
    trustId = trusts[0].id;
    assert.deepEqual([trusts[0].name, trusts[0].type, trusts[0].state], [TRUST, "revocable", "CA"]);
    assert.equal(await app.invoke("get_trust_tax_id", { trustId }), "12-3456789");
    const e = await app.invoke("get_entities", { trustId });
    assert.deepEqual(
      e.grantors.map((g) => [g.name, g.email, g.phone, g.address, g.city, g.state, g.zip]),
      [[GRANTOR.name, GRANTOR.email, GRANTOR.phone, GRANTOR.address, "Fresno", "CA", "93650"]],
    );
    assert.deepEqual(
      e.trustees.map((t) => [t.name, t.role]),
      [["Tom Trustee", "successor"]],
    );
    assert.deepEqual(
      e.beneficiaries.map((b) => [b.name, b.percentage, b.is_primary]),
      [["Bea Heir", 60, true]],
    );
    assert.deepEqual(
      e.trust_protectors.map((p) => p.name),
      ["Pat Protector"],
    );
    await waitForTermsShown(app);
    await app.screenshot("wizard-step-3");
    await app.click("button", "Save & Complete Trust");
    await app.find("heading", "All Trusts");
  });

  step("the detail page shows the grantor's values masked and reveals one at a time", async (app) => {
    await app.click("button", /^View /);
    await app.find("heading", TRUST);
    await app.click("button", /^Grantors\b.*1 items$/);
    const card = await app.find("article", GRANTOR.name);
    const text = await app.text(card);
    for (const [value, keep] of [
      [GRANTOR.email, 4],
      [GRANTOR.phone, 4],
      [GRANTOR.address, 6],
    ]) {
      assert.ok(text.includes(mask(value, keep)), `${value} shows masked as ${mask(value, keep)}:\n${text}`);
      assert.ok(!text.includes(value), `${value} is not shown before it is revealed`);
    }
    const toggles = await app.queryAll("button", "Toggle reveal", { within: card });
    assert.equal(toggles.length, 3, "one reveal button per shown value (email, phone, address)");
    await toggles[0].click();
    await app.waitForText(GRANTOR.email, { within: card });
    const after = await app.text(card);
    assert.ok(after.includes(mask(GRANTOR.phone)) && !after.includes(GRANTOR.phone), "the phone stays masked");
    assert.ok(!after.includes(GRANTOR.address), "the address stays masked");
    await app.screenshot("detail-grantor-revealed");
    await toggles[0].click();
    await app.browser.waitUntil(async () => !(await app.text(card)).includes(GRANTOR.email), {
      timeout: 3000,
      timeoutMsg: "the e-mail does not hide again",
    });
  });

  step("the tax ID tab shows the EIN masked until revealed", async (app) => {
    await app.click("button", /^Tax ID\b.*1 items$/);
    await app.find("heading", "Tax Identification Number");
    await app.waitForText("******6789");
    assert.ok(!(await app.text()).includes("12-3456789"));
    await app.click("button", "Toggle reveal");
    await app.waitForText("12-3456789");
  });

  step("the other parties are listed under their tabs", async (app) => {
    const cases = [
      [/^Trustees\b.*1 items$/, "Tom Trustee", "Role: successor"],
      [/^Beneficiaries\b.*1 items$/, "Bea Heir", "Primary"],
      [/^Trust Protectors\b.*1 items$/, "Pat Protector", mask("pat@example.com")],
    ];
    for (const [tab, name, line] of cases) {
      await app.click("button", tab);
      await app.waitForText(line, { within: await app.find("article", name) });
    }
  });

  step("the trust list searches, filters and sorts", async (app) => {
    for (const [name, trustType] of [
      ["Oak Charitable Foundation Trust", "charitable"],
      ["Birch Living Trust", "living"],
      ["Aspen Care Trust", "special_needs"],
    ]) {
      await app.invoke("create_trust", { name, trustType, state: "NY", effectiveDate: null });
    }
    await app.click("button", "Trusts");
    await app.find("heading", "All Trusts");
    const shownNames = async () => Promise.all((await app.queryAll("heading", /Trust$/)).map((h) => h.getText()));
    await app.browser.waitUntil(async () => (await shownNames()).length === 4, {
      timeout: 5000,
      timeoutMsg: "the list does not show four trusts",
    });
    await app.fill("Search by name...", "TRUST");
    assert.equal((await shownNames()).length, 4, "the search ignores case");
    await app.fill("Search by name...", "bir");
    await app.browser.waitUntil(async () => (await shownNames()).join() === "Birch Living Trust", {
      timeout: 3000,
      timeoutMsg: "the search does not narrow to Birch",
    });
    await app.fill("Search by name...", "");
    const typeFilter = await app.field("Trust type");
    const options = await app.browser.execute((s) => Array.from(s.options).map((o) => o.text), typeFilter);
    assert.deepEqual(options, [
      "All types",
      "Charitable Trust",
      "Living Trust",
      "Revocable Trust",
      "Special Needs Trust",
    ]);
    await typeFilter.selectByAttribute("value", "living");
    await app.browser.waitUntil(async () => (await shownNames()).join() === "Birch Living Trust", {
      timeout: 3000,
      timeoutMsg: "the type filter does not narrow to living",
    });
    await typeFilter.selectByAttribute("value", "");
    await app.click("button", /^Name/);
    await app.find("button", "Name ↑");
    assert.deepEqual(await shownNames(), [
      "Aspen Care Trust",
      "Birch Living Trust",
      TRUST,
      "Oak Charitable Foundation Trust",
    ]);
    await app.click("button", "Name ↑");
    await app.find("button", "Name ↓");
    assert.deepEqual(await shownNames(), [
      "Oak Charitable Foundation Trust",
      TRUST,
      "Birch Living Trust",
      "Aspen Care Trust",
    ]);
    await app.screenshot("trust-list");
  });

  step("delete asks for confirmation, Cancel keeps the trust, Confirm removes it", async (app) => {
    const card = async () => {
      const heading = await app.find("heading", "Birch Living Trust");
      return heading.$("./ancestor::*[.//button[normalize-space()='Delete']][1]");
    };
    await app.click("button", /^Delete\b/, { within: await card() });
    const dialog = await app.find("dialog", null);
    await app.waitForText('Are you sure you want to delete "Birch Living Trust"?', { within: dialog });
    await app.click("button", "Cancel", { within: dialog });
    await app.waitGone("dialog", null);
    assert.equal((await app.invoke("get_trusts")).length, 4);
    await app.click("button", /^Delete\b/, { within: await card() });
    await app.click("button", "Confirm", { within: await app.find("dialog", null) });
    await app.waitGone("heading", "Birch Living Trust");
    const names = (await app.invoke("get_trusts")).map((t) => t.name);
    assert.equal(names.length, 3);
    assert.ok(!names.includes("Birch Living Trust"));
    // The focus is on the next card (Name ↓: Aspen after Birch), not lost to the page.
    const focused = await app.browser.waitUntil(
      () =>
        app.browser.execute(() => {
          const el = document.activeElement;
          return el?.tagName === "BUTTON"
            ? `${el.textContent.trim()} ${el.closest("li")?.querySelector("h3")?.textContent ?? ""}`
            : null;
        }),
      { timeout: 5000, timeoutMsg: "the focus went to the page after the delete" },
    );
    assert.equal(focused, "View Aspen Care Trust");
  });

  step("deleting the last trust of the filtered type shows and applies All types", async (app) => {
    const filter = await app.find("combobox", "Trust type");
    await filter.selectByAttribute("value", "charitable");
    await app.browser.waitUntil(async () => (await app.queryAll("heading", /Trust$/)).length === 1, {
      timeout: 5000,
      timeoutMsg: "the filter did not narrow the list",
    });
    const heading = await app.find("heading", "Oak Charitable Foundation Trust");
    await app.click("button", /^Delete\b/, { within: await heading.$("./ancestor::li[1]") });
    await app.click("button", "Confirm", { within: await app.find("dialog", null) });
    await app.waitGone("heading", "Oak Charitable Foundation Trust");
    const after = await app.find("combobox", "Trust type");
    assert.equal(await after.getValue(), "");
    assert.equal(await app.browser.execute((el) => el.selectedOptions[0].textContent, after), "All types");
    await app.find("heading", "Aspen Care Trust");
    await app.find("heading", TRUST);
    await after.selectByAttribute("value", "revocable");
    await app.waitGone("heading", "Aspen Care Trust");
  });
});
