// Edits through the record forms keep what the form does not show: records stored through the
// commands (as an import or an older release leaves them) hold values in fields their form
// hides; a user edits another field in the window, and the native half still holds those
// values afterwards. Also a beneficiary stored without saying whether it is primary, which the
// terms count as contingent: its card says so, and an edit of its name leaves it so.
import assert from "node:assert/strict";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";

const EXCEPTION = "Notwithstanding the spendthrift protection, the Trustee may make distributions";
const RESTRAINT = "No beneficiary shall have the power to anticipate, assign, or encumber their interest.";

let trustId;
const ids = {};
const tab = (title) => new RegExp(`^${title}\\b.*\\d+ items$`);

async function entities(app) {
  return app.invoke("get_entities", { trustId });
}

async function stored(app, list, id) {
  return (await entities(app))[list].find((r) => r.id === id);
}

/** Waits until the stored record of `id` passes `done` (the Update has been written). */
async function storedOnce(app, list, id, done, what) {
  let record;
  await app.browser.waitUntil(async () => done((record = await stored(app, list, id))), {
    timeout: 10000,
    timeoutMsg: `the edit was not stored: ${what}`,
  });
  return record;
}

function preview(app) {
  return app.invoke("generate_terms_preview_command", { trustId });
}

/** Opens the record's form from its card, changes one field by typing, and presses Update. */
async function editThrough(app, cardTitle, label, text) {
  await app.click("button", /^Edit\b/, { within: await app.find("article", cardTitle) });
  await app.fill(label, text);
  await app.click("button", "Update");
}

async function create(app, entityType, name, data) {
  return app.invoke("create_entity", { entityType, trustId, name, data });
}

journey("record edits keep what the form hides", (step) => {
  step("set up, and store records holding values in fields their forms hide", async (app) => {
    await setUpAndUnlock(app);
    const trust = await app.invoke("create_trust", {
      name: "Harbor Trust",
      trustType: "irrevocable",
      state: "CA",
      effectiveDate: "2024-05-01",
    });
    trustId = trust.id;
    const contact = { email: "who@example.com", phone: "(555) 123-4567", address: "7 Pine Road" };
    // A primary beneficiary with conditions, which its form shows only for a contingent one.
    ids.ada = await create(app, "beneficiary", "Ada Heir", {
      ...contact,
      relationship: "Daughter",
      percentage: 100,
      is_primary: true,
      conditions: "Distributions stay within the spendthrift limits",
    });
    ids.ned = await create(app, "beneficiary", "Ned Unset", {
      ...contact,
      relationship: "Nephew",
      percentage: 0,
      conditions: "If surviving",
    });
    ids.pat = await create(app, "trustee", "Pat Primary", { ...contact, role: "primary" });
    ids.cole = await create(app, "trustee", "Cole Cotrustee", {
      ...contact,
      role: "co_trustee",
      successor_for: ids.pat,
    });
    // Stored without a role, as an import may leave it: the terms name it as no kind of trustee.
    ids.rory = await create(app, "trustee", "Rory Roleless", contact);
    // An asset's place is written by an update only.
    const place = { address: "9 Harbor Way", city: "Monterey", state: "CA", zip: "93940" };
    const assets = [
      [
        "checking",
        "Checking",
        { type: "bank_account", value: 500000, institution: "First Bank", account_number: "0012345678" },
      ],
      [
        "lot",
        "Lake Lot",
        { type: "real_estate", value: 9000000, institution: "County Recorder", account_number: "APN-554-12" },
      ],
      [
        "truck",
        "Old Truck",
        { type: "vehicle", value: 1200000, institution: "Auto Credit Union", account_number: "LOAN-9981" },
      ],
    ];
    for (const [key, name, data] of assets) {
      ids[key] = await create(app, "asset", name, data);
      await app.invoke("update_entity", { entityType: "asset", id: ids[key], trustId, data: place });
    }
    await app.invoke("save_trust_clause_configs", {
      trustId,
      clauses: JSON.stringify([
        { clause_id: "spendthrift_clause", category: "special", is_included: true, custom_text: null, order: 1 },
      ]),
    });

    const seeded = await entities(app);
    assert.equal(seeded.beneficiaries.find((b) => b.id === ids.ned).is_primary, null);
    assert.equal(seeded.trustees.find((t) => t.id === ids.cole).successor_for, ids.pat);
    for (const id of [ids.checking, ids.lot, ids.truck]) {
      const asset = seeded.assets.find((a) => a.id === id);
      assert.deepEqual([asset.address, asset.city, asset.state, asset.zip], Object.values(place));
    }
    const terms = await preview(app);
    assert.ok(terms.includes(EXCEPTION), "the first primary's conditions choose the spendthrift exception");
    assert.ok(!terms.includes(RESTRAINT));

    await app.click("button", "Trusts");
    await app.click("button", /^View /);
    await app.find("heading", "Harbor Trust");
  });

  step("a primary beneficiary's relationship edited keeps its conditions and the terms' sentence", async (app) => {
    await app.click("button", tab("Beneficiaries"));
    const card = await app.find("article", "Ada Heir");
    await app.waitForText("Distributions stay within the spendthrift limits", { within: card });
    await editThrough(app, "Ada Heir", "Relationship", "Son");
    const ada = await storedOnce(app, "beneficiaries", ids.ada, (b) => b.relationship === "Son", "relationship");
    assert.deepEqual([ada.is_primary, ada.conditions], [true, "Distributions stay within the spendthrift limits"]);
    await app.waitForText("Distributions stay within the spendthrift limits", {
      within: await app.find("article", "Ada Heir"),
    });
    const terms = await preview(app);
    assert.ok(terms.includes(EXCEPTION), "the spendthrift sentence is unchanged");
    assert.ok(!terms.includes(RESTRAINT));
  });

  step("a beneficiary that never said whether it is primary is contingent, and stays so", async (app) => {
    await app.click("button", tab("Beneficiaries"));
    const card = await app.find("article", "Ned Unset");
    await app.waitForText("Contingent", { within: card });
    assert.ok(!(await card.getText()).includes("Primary"), "its card does not call it primary");
    await app.click("button", /^Edit\b/, { within: card });
    assert.equal(await (await app.find("checkbox", /^Primary Beneficiary/)).isSelected(), false);
    assert.equal(await (await app.field("Conditions (contingent)")).getValue(), "If surviving");
    await app.fill("Name *", "Ned Unset Jr");
    await app.click("button", "Update");
    const ned = await storedOnce(app, "beneficiaries", ids.ned, (b) => b.name === "Ned Unset Jr", "name");
    assert.deepEqual([ned.is_primary, ned.conditions], [null, "If surviving"]);
    await app.waitForText("Contingent", { within: await app.find("article", "Ned Unset Jr") });
    // The documents' primary list still holds only the first beneficiary.
    assert.ok((await preview(app)).includes(EXCEPTION));
    await app.screenshot("beneficiaries");
  });

  step("a co-trustee's compensation edited keeps whom it succeeds", async (app) => {
    await app.click("button", tab("Trustees"));
    await editThrough(app, "Cole Cotrustee", "Compensation", "Reasonable fees");
    const cole = await storedOnce(
      app,
      "trustees",
      ids.cole,
      (t) => t.compensation === "Reasonable fees",
      "compensation",
    );
    assert.deepEqual([cole.role, cole.successor_for], ["co_trustee", ids.pat]);
  });

  step("a trustee stored without a role keeps none when its compensation is edited", async (app) => {
    await app.click("button", tab("Trustees"));
    const before = await preview(app);
    await editThrough(app, "Rory Roleless", "Compensation", "None");
    const rory = await storedOnce(app, "trustees", ids.rory, (t) => t.compensation === "None", "compensation");
    assert.equal(rory.role, null);
    assert.equal(await preview(app), before, "the terms still name Pat Primary alone as primary trustee");
  });

  const place = ["9 Harbor Way", "Monterey", "CA", "93940"];
  const placeOf = (a) => [a.address, a.city, a.state, a.zip];

  step("a bank account's value edited keeps its address, city, state and ZIP", async (app) => {
    await app.click("button", tab("Assets"));
    await editThrough(app, "Checking", "Value ($)", "6000");
    const checking = await storedOnce(app, "assets", ids.checking, (a) => a.value === 600000, "bank account value");
    assert.deepEqual(placeOf(checking), place);
    assert.deepEqual([checking.institution, checking.account_number], ["First Bank", "0012345678"]);
  });

  step("a real-estate asset's name edited keeps its account number and institution", async (app) => {
    await app.click("button", tab("Assets"));
    await editThrough(app, "Lake Lot", "Name *", "Lake Lot West");
    const lot = await storedOnce(app, "assets", ids.lot, (a) => a.name === "Lake Lot West", "real estate name");
    assert.deepEqual([lot.account_number, lot.institution], ["APN-554-12", "County Recorder"]);
    assert.deepEqual(placeOf(lot), place);
  });

  step("a vehicle's value edited keeps its account number, institution and address", async (app) => {
    await app.click("button", tab("Assets"));
    await editThrough(app, "Old Truck", "Value ($)", "9000");
    const truck = await storedOnce(app, "assets", ids.truck, (a) => a.value === 900000, "vehicle value");
    assert.deepEqual([truck.account_number, truck.institution], ["LOAN-9981", "Auto Credit Union"]);
    assert.deepEqual(placeOf(truck), place);
    await app.screenshot("assets");
  });

  step("an edit that changes the choice hiding a field still clears it", async (app) => {
    await app.click("button", /^Edit\b/, { within: await app.find("article", "Old Truck") });
    await (await app.field("Asset Type *")).selectByAttribute("value", "personal_property");
    await app.click("button", "Update");
    const truck = await storedOnce(
      app,
      "assets",
      ids.truck,
      (a) => a.asset_type === "personal_property",
      "vehicle type",
    );
    assert.deepEqual(
      [truck.account_number, truck.institution, truck.address, truck.city, truck.state, truck.zip],
      [null, null, null, null, null, null],
    );
  });
});
