// The records of one trust on its detail page, checked against what the native half stored:
// add (with the add-only contact rules), edit and delete of a beneficiary, the phone mask
// erased with Backspace, an asset linked to two beneficiaries with generated transfer
// wording, a document chosen through the open dialog, a meeting, and the grantor history.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "webdriverio";
import { journey } from "../lib/journey.mjs";
import { workDir } from "../lib/rig.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";

let sample;
const entities = () => sample.app.invoke("get_entities", { trustId: sample.trust.id });
const tab = (title) => new RegExp(`^${title}\\b.*\\d+ items$`);

async function openTab(app, title) {
  await app.click("button", tab(title));
}

/** Puts `text` on the system clipboard and pastes it over the whole of the field, as Ctrl+V does. */
async function paste(app, label, text) {
  const field = await app.field(label);
  await app.setClipboard(text);
  await app.browser.execute((el) => {
    el.focus();
    el.select();
  }, field);
  await app.browser.keys([Key.Ctrl, "v"]);
  return field;
}

journey("trust records", (step) => {
  step("set up, make a sample trust and open its page from the list", async (app) => {
    await setUpAndUnlock(app);
    sample = { app, ...(await createSampleTrust(app, "Cedar Trust")) };
    await app.click("button", "Trusts");
    await app.click("button", /^View /);
    await app.find("heading", "Cedar Trust");
    await app.waitForText("Quick Stats");
    await app.screenshot("overview");
  });

  step("adding a beneficiary requires an e-mail and an address or phone", async (app) => {
    await openTab(app, "Beneficiaries");
    await app.click("button", "+ Add Beneficiary");
    await app.fill("Name *", "Second Child");
    await app.click("button", "Save");
    await app.waitForText("Email is required, Either address or phone is required");
    await app.fill("Email", "second@example.com");
    await app.click("button", "Save");
    await app.waitForText("Either address or phone is required");
    assert.equal((await entities()).beneficiaries.length, 1, "nothing was sent");
  });

  step("the phone mask formats as typed and Backspace erases it one digit at a time", async (app) => {
    const phone = await app.fill("Phone", "5551234567");
    assert.equal(await phone.getValue(), "(555) 123-4567");
    const seen = [];
    for (let i = 0; i < 10; i += 1) {
      await phone.addValue("\uE003");
      seen.push(await phone.getValue());
    }
    assert.deepEqual(seen, [
      "(555) 123-456",
      "(555) 123-45",
      "(555) 123-4",
      "(555) 123",
      "(555) 12",
      "(555) 1",
      "(555",
      "(55",
      "(5",
      "",
    ]);
    await phone.addValue("2125550100");
    assert.equal(await phone.getValue(), "(212) 555-0100");
  });

  step("in the phone field Backspace after a separator takes the digit before it; the caret stays put", async (app) => {
    const phone = await app.field("Phone");
    const caret = () => app.browser.execute((el) => [el.value, el.selectionStart], phone);
    const placeCaret = (at) =>
      app.browser.execute(
        (el, at) => {
          el.focus();
          el.setSelectionRange(at, at);
        },
        phone,
        at,
      );
    // Just after the hyphen of "(212) 555-0100".
    await placeCaret(10);
    await app.browser.keys("Backspace");
    assert.deepEqual(await caret(), ["(212) 550-100", 8]);
    await app.browser.keys("5");
    assert.deepEqual(await caret(), ["(212) 555-0100", 9]);
    // A digit typed in the middle lands there and the caret stays after it.
    await placeCaret(2);
    await app.browser.keys("9");
    assert.deepEqual(await caret(), ["+2 (912) 555-0100", 5]);
    await app.browser.keys("Backspace");
    assert.deepEqual(await caret(), ["(212) 555-0100", 2]);
    // Twelve digits with their country code are kept whole.
    await app.fill("Phone", "442079460958");
    assert.equal(await phone.getValue(), "+44 (207) 946-0958");
    await app.fill("Phone", "2125550100");
  });

  step("Save stores the beneficiary and lists its card", async (app) => {
    await app.fill("Relationship", "Son");
    await app.fill("Percentage", "40");
    await app.click("button", "Save");
    const card = await app.find("article", "Second Child");
    await app.waitForText("Primary", { within: card });
    const stored = (await entities()).beneficiaries.find((b) => b.name === "Second Child");
    assert.deepEqual(
      [stored.email, stored.phone, stored.relationship, stored.percentage, stored.is_primary],
      ["second@example.com", "(212) 555-0100", "Son", 40, true],
    );
  });

  step("Edit fills the form from the record and Update stores the change", async (app) => {
    const card = await app.find("article", "Second Child");
    await app.click("button", /^Edit\b/, { within: card });
    assert.equal(await (await app.field("Relationship")).getValue(), "Son");
    assert.equal(await (await app.field("Phone")).getValue(), "(212) 555-0100");
    await app.fill("Relationship", "Grandson");
    await app.click("checkbox", /^Primary Beneficiary/);
    await app.fill("Conditions (contingent)", "Upon reaching age 25");
    await app.click("button", "Update");
    await app.waitForText("Contingent", { within: await app.find("article", "Second Child") });
    const stored = (await entities()).beneficiaries.find((b) => b.name === "Second Child");
    assert.deepEqual(
      [stored.relationship, stored.is_primary, stored.conditions],
      ["Grandson", false, "Upon reaching age 25"],
    );
  });

  step("an asset linked to both beneficiaries, with transfer wording and whole cents", async (app) => {
    await openTab(app, "Assets");
    await app.click("button", "+ Add asset");
    await app.fill("Name *", "Lake House");
    await app.fill("Property Address", "55 Shore Drive");
    await app.fill("City", "Tahoe City");
    await app.fill("Value ($)", "19.99");
    const links = await app.find("group", "Allocated To (Beneficiaries)");
    await app.click("checkbox", sample.beneficiary.name, { within: links });
    await app.click("checkbox", "Second Child (Contingent)", { within: links });
    await app.click("button", "+ Generate Transfer Wording");
    const wording = await app.field("Transfer Wording (Editable)");
    await app.browser.waitUntil(async () => (await wording.getValue()).length > 20, {
      timeout: 5000,
      timeoutMsg: "no transfer wording came",
    });
    const wordingText = await wording.getValue();
    await app.fill("Description / Notes", "Garage included");
    await app.click("button", "Save");
    const card = await app.find("article", "Lake House");
    // The native half lists an asset's links in no particular order (by beneficiary id).
    const allocated = (await app.waitForText(/Allocated to: .+, .+/, { within: card })).match(/Allocated to: (.+)/)[1];
    assert.deepEqual(allocated.split(", ").sort(), [sample.beneficiary.name, "Second Child"].sort());
    await app.waitForText("Value: $19.99", { within: card });
    const asset = (await entities()).assets[0];
    assert.equal(asset.value, 1999, "the value is stored as whole cents");
    assert.equal(asset.description, `${wordingText}\n\n---\n\nGarage included`);
    assert.deepEqual([asset.address, asset.city], ["55 Shore Drive", "Tahoe City"]);
    const linked = await app.invoke("get_asset_beneficiaries", { assetId: asset.id });
    const ids = (Array.isArray(linked) ? linked : (linked.beneficiary_ids ?? [])).map((l) =>
      typeof l === "string" ? l : (l.id ?? l.beneficiary_id),
    );
    const second = (await entities()).beneficiaries.find((b) => b.name === "Second Child");
    assert.deepEqual([...ids].sort(), [sample.beneficiary.id, second.id].sort());
    await app.screenshot("asset");
  });

  step("editing the asset shows wording and description apart again", async (app) => {
    await app.click("button", /^Edit\b/, { within: await app.find("article", "Lake House") });
    assert.equal(await (await app.field("Description / Notes")).getValue(), "Garage included");
    assert.match(await (await app.field("Transfer Wording (Editable)")).getValue(), /\S/);
    assert.equal(await (await app.field("Value ($)")).getValue(), "19.99");
    await app.click("button", "Cancel");
    await app.find("button", "+ Add asset");
  });

  step("an asset value typed with its dollar sign and thousands comma is stored as that many cents", async (app) => {
    const before = (await entities()).assets[0];
    await app.click("button", /^Edit\b/, { within: await app.find("article", "Lake House") });
    await app.fill("Value ($)", "12abc");
    await app.click("button", "Update");
    await app.waitForText("Enter a number");
    assert.equal((await entities()).assets[0].value, before.value, "nothing was stored");
    await app.fill("Value ($)", "$1,250.50");
    await app.click("button", "Update");
    await app.waitForText(/Value: \$1,?250\.50(?!\d)/, { within: await app.find("article", "Lake House") });
    const after = (await entities()).assets[0];
    assert.equal(after.value, 125050);
    assert.equal(after.description, before.description, "Update without touching the description keeps it");
  });

  step(
    "amounts, a phone number and a percentage pasted with their signs and blanks are stored as typed ones",
    async (app) => {
      // The card groups thousands as the window's locale does (with or without a comma).
      for (const [pasted, cents, shown] of [
        ["$2,345.60", 234560, /Value: \$2,?345\.60(?!\d)/],
        ["$1,250.50", 125050, /Value: \$1,?250\.50(?!\d)/],
        [" 2345.6 ", 234560, /Value: \$2,?345\.60(?!\d)/],
      ]) {
        await app.click("button", /^Edit\b/, { within: await app.find("article", "Lake House") });
        const field = await paste(app, "Value ($)", pasted);
        await app.browser.waitUntil(async () => (await field.getValue()) === pasted, {
          timeout: 3000,
          timeoutMsg: `pasting "${pasted}" did not land in the field`,
        });
        await app.click("button", "Update");
        await app.waitForText(shown, { within: await app.find("article", "Lake House") });
        assert.equal((await entities()).assets[0].value, cents, `"${pasted}" pasted`);
      }

      await openTab(app, "Beneficiaries");
      await app.click("button", /^Edit\b/, { within: await app.find("article", "Second Child") });
      const phone = await paste(app, "Phone", "+44 20 7946 0958");
      await app.browser.waitUntil(async () => (await phone.getValue()) === "+44 (207) 946-0958", {
        timeout: 3000,
        timeoutMsg: "the pasted phone number was not shown in the mask",
      });
      await paste(app, "Percentage", "50%");
      await app.click("button", "Update");
      await app.waitGone("button", "Update");
      const child = (await entities()).beneficiaries.find((b) => b.name === "Second Child");
      assert.deepEqual([child.phone, child.percentage], ["+44 (207) 946-0958", 50]);
      await app.screenshot("pasted-values");
    },
  );

  step("a document takes the file chosen in the open dialog, with its absolute path", async (app) => {
    const file = join(workDir("trust-records"), "deed.pdf");
    writeFileSync(file, "%PDF-1.4\n");
    await openTab(app, "Documents");
    await app.click("button", "+ Add document");
    await app.queueDialogs(file);
    await app.click("button", "Upload File");
    await app.browser.waitUntil(async () => (await (await app.field("Document Name *")).getValue()) === "deed.pdf", {
      timeout: 5000,
      timeoutMsg: "the chosen file's name did not become the document name",
    });
    assert.equal((await app.dialogHistory()).at(-1).title, "Select Document");
    await app.click("checkbox", "Notarized");
    await app.click("button", "Save");
    const card = await app.find("article", "deed.pdf");
    await app.waitForText(`File: ${file}`, { within: card });
    await app.waitForText("✓ Notarized", { within: card });
    const doc = (await entities()).documents[0];
    assert.deepEqual([doc.name, doc.file_path, doc.is_notarized], ["deed.pdf", file, true]);
  });

  step("a meeting with a date and three votes for", async (app) => {
    await openTab(app, "Meetings");
    await app.click("button", "+ Add Meeting");
    await app.fill("Meeting Name", "Annual Review");
    await app.pick("Meeting Date", "2026-03-01");
    await app.fill("Location", "Library");
    await app.fill("Votes For", "3");
    await app.fill("Decisions", "Keep the lake house.");
    await app.click("button", "Save");
    const card = await app.find("article", "Annual Review");
    await app.waitForText("Votes: 3 for / 0 against / 0 abstain", { within: card });
    await app.waitForText("Location: Library", { within: card });
    const meeting = (await entities()).meeting_minutes[0];
    assert.equal(meeting.meeting_date.slice(0, 10), "2026-03-01");
    assert.deepEqual(
      [meeting.votes_for, meeting.votes_against, meeting.meeting_time, meeting.decisions],
      [3, null, null, "Keep the lake house."],
    );
  });

  step("delete of a beneficiary asks first and removes it", async (app) => {
    await openTab(app, "Beneficiaries");
    await app.click("button", /^Delete\b/, { within: await app.find("article", "Second Child") });
    const dialog = await app.find("dialog", null);
    await app.waitForText("Are you sure you want to delete this item?", { within: dialog });
    await app.click("button", "Confirm", { within: dialog });
    await app.waitGone("article", "Second Child");
    assert.deepEqual(
      (await entities()).beneficiaries.map((b) => b.name),
      [sample.beneficiary.name],
    );
  });

  step("a grantor edit adds a version; the history lists them highest first and a restore adds one", async (app) => {
    await openTab(app, "Grantors");
    await app.click("button", /^Edit\b/, { within: await app.find("article", sample.grantor.name) });
    await app.fill("City", "Oakland");
    await app.click("button", "Update");
    await app.waitGone("button", "Update");
    assert.equal((await entities()).grantors[0].city, "Oakland");
    await app.click("link", /^History\b/, { within: await app.find("article", sample.grantor.name) });
    await app.find("heading", "Grantor Version History");
    const versions = async () => Promise.all((await app.queryAll("heading", /^Version \d+$/)).map((h) => h.getText()));
    await app.browser.waitUntil(async () => (await versions()).length >= 2, {
      timeout: 5000,
      timeoutMsg: "fewer than two versions",
    });
    const before = await versions();
    const numbers = before.map((v) => Number(v.replace("Version ", "")));
    assert.deepEqual(
      numbers,
      [...numbers].sort((a, b) => b - a),
      "highest version first",
    );
    await app.screenshot("grantor-history");
    const oldest = await app.find("article", `Version ${numbers.at(-1)}`);
    await app.click("button", /^Restore\b/, { within: oldest });
    const dialog = await app.dialog("Restore Version");
    await app.waitForText("Restore this version? The current grantor data will be overwritten.", { within: dialog });
    await app.click("button", "Restore", { within: dialog });
    await app.browser.waitUntil(async () => (await versions()).length === before.length + 1, {
      timeout: 5000,
      timeoutMsg: "the restore added no version",
    });
    assert.equal((await entities()).grantors[0].city, "Sacramento", "the grantor is back to its first values");
    await app.click("link", "Back to Trust");
    await app.find("heading", "Cedar Trust");
  });
  step("a 200-character name without break points wraps in its cards; the page never scrolls sideways", async (app) => {
    const long = "W".repeat(200);
    const created = await app.invoke("create_trust", {
      name: long,
      trustType: "living",
      state: "CA",
      effectiveDate: null,
    });
    await app.invoke("create_entity", {
      entityType: "beneficiary",
      trustId: created.id,
      name: long,
      data: {
        name: long,
        email: `${"x".repeat(80)}@example.com`,
        phone: null,
        address: "1 Main St",
        city: null,
        state: null,
        zip: null,
        relationship: null,
        percentage: 10,
        is_primary: true,
        conditions: null,
      },
    });
    const sideways = () =>
      app.browser.execute(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    await app.click("button", "Trusts");
    await app.find("heading", long);
    assert.ok((await sideways()) <= 0, "the trust list scrolls sideways");
    await app.browser.execute((id) => {
      window.history.pushState({}, "", `/trusts/${id}`);
      window.dispatchEvent(new PopStateEvent("popstate"));
    }, created.id);
    await app.find("heading", "Trust Name");
    assert.ok((await sideways()) <= 0, "the overview scrolls sideways");
    await app.click("button", /^Beneficiaries\b.*items$/);
    const card = await app.find("article", long);
    await app.click("button", /^Toggle reveal/, { within: card });
    assert.ok((await sideways()) <= 0, "the beneficiaries tab scrolls sideways");
    await app.screenshot("long-name");
  });
});
