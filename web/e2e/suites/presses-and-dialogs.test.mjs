// A user in a hurry, and one on the keyboard: write buttons pressed twice before their reply
// (the replies are held back in the page, as on a slow disk) store one change; an answer
// pressed twice in one go exports once; Escape closes the prompts that have no close button, sends nothing and gives the
// focus back to the control that opened it; the controls of a screen are told apart by their
// names; a value a field cannot store is refused at the field.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { Key } from "webdriverio";
import { journey } from "../lib/journey.mjs";
import { isFocused, isOn, setUpAndUnlock, PASSPHRASE } from "../lib/flows.mjs";
import { nameProblems, screenControls } from "../lib/names.mjs";
import { workDir } from "../lib/rig.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import { go } from "../lib/screens.mjs";
import { assertSent, clearSends, doubleClick, enterTwice, recordSends, settle } from "../lib/sent.mjs";
import { caretToEnd, openTermsTab, openTrust, tabCard } from "../lib/terms-flows.mjs";

const FIRST = "Ashford Family Trust";
const SECOND = "Brookline Trust";
let first;

const auditCount = async (app, trustId) => (await app.invoke("get_audit_logs", { trustId, limit: 500 })).length;

/** Presses `button` twice within one turn of the page, before anything can be drawn between. */
const pressTwiceAtOnce = (app, button) =>
  app.browser.execute((button) => {
    button.click();
    button.click();
  }, button);

/** Gives the control the focus and presses Enter, as a keyboard user does. */
async function enterOn(app, el) {
  await app.browser.execute((el) => el.focus(), el);
  await app.browser.keys("Enter");
}

/** Opens a dialog with `opener`, closes it with Escape; checks it is gone and the focus is back. */
async function escapeCloses(app, opener, title) {
  await opener.click();
  await app.dialog(title);
  await app.browser.keys("Escape");
  await app.waitGone("dialog", title);
  assert.ok(await isFocused(app, opener), `after Escape in "${title}" the focus is not back on its opener`);
}

/**
 * Closes a success notice with OK while it still shows: it closes itself after three seconds,
 * which the checks made while it shows can outlast on a busy machine.
 */
async function closeSuccessNotice(app, title) {
  const notice = await app.query("dialog", title);
  const ok = notice && (await app.query("button", "OK", { within: notice }));
  if (ok) await ok.click().catch(() => {});
  await app.waitGone("dialog", title);
}

journey("presses and dialogs", (step) => {
  step("set up with two trusts", async (app) => {
    await setUpAndUnlock(app);
    first = await createSampleTrust(app, FIRST);
    await createSampleTrust(app, SECOND);
  });

  step("the trust list names each card's View and Delete after its trust", async (app) => {
    await app.click("button", "Trusts");
    await app.find("heading", "All Trusts");
    await app.find("button", `Delete ${SECOND}`);
    const controls = await screenControls(app);
    assert.deepEqual(nameProblems(controls), []);
    const names = controls.map((c) => c.name);
    for (const name of [FIRST, SECOND]) {
      assert.ok(
        names.includes(`View ${name}`) && names.includes(`Delete ${name}`),
        `the buttons of ${name}: ${names.join(", ")}`,
      );
    }
  });

  step("the status button stores one change per burst of presses and keeps the focus", async (app) => {
    await openTrust(app, FIRST);
    const before = (await app.invoke("get_trust", { id: first.trust.id })).is_draft;
    const audits = await auditCount(app, first.trust.id);
    await recordSends(app, 600);
    await clearSends(app);
    const button = await app.find("button", before ? "Activate" : "Mark Draft");
    await doubleClick(app, button);
    await app.find("button", before ? "Mark Draft" : "Activate");
    await settle(app);
    await assertSent(app, "update_trust", 1, "a double-click on the status button");
    assert.equal((await app.invoke("get_trust", { id: first.trust.id })).is_draft, !before);
    assert.ok(await isFocused(app, button), "the status button lost the focus");

    await clearSends(app);
    await enterTwice(app, button);
    await app.find("button", before ? "Activate" : "Mark Draft");
    await settle(app);
    await assertSent(app, "update_trust", 1, "Enter pressed twice on the status button");
    assert.equal((await app.invoke("get_trust", { id: first.trust.id })).is_draft, before);
    assert.equal(await auditCount(app, first.trust.id), audits + 2, "one audit record per change");
    await recordSends(app, 0);
  });

  step("the asset value refuses a fraction of a cent at the field and stores whole cents", async (app) => {
    await (await tabCard(app, "Assets")).click();
    await app.click("button", "+ Add asset");
    await app.fill("Name *", "Harbour View Lot");
    await app.fill("Value ($)", "1,250.505");
    await recordSends(app, 0);
    await clearSends(app);
    await app.click("button", "Save");
    const field = await app.field("Value ($)");
    await app.waitForText("Value cannot have more than 2 decimal places");
    assert.equal(await field.getAttribute("aria-invalid"), "true");
    assert.equal(await field.getValue(), "1,250.505", "the typed value stays as typed");
    await assertSent(app, "create_entity", 0, "a value with a fraction of a cent");
    await app.screenshot("asset-fraction-of-a-cent");
    await app.fill("Value ($)", "1,250.50");
    await app.click("button", "Save");
    await app.waitGone("button", "Save");
    const assets = (await app.invoke("get_entities", { trustId: first.trust.id })).assets;
    assert.deepEqual(
      assets.map((a) => [a.name, a.value]),
      [["Harbour View Lot", 125050]],
    );
  });

  step("the export prompt: an answer pressed twice at once exports one file", async (app) => {
    await openTermsTab(app, FIRST);
    const path = join(workDir("presses"), "terms.json");
    // One answer queued: a second save dialog would be refused, and the history counts it.
    await app.queueDialogs(path);
    const shown = (await app.dialogHistory()).length;
    await app.click("button", "Export JSON");
    await app.dialog("Export Sensitive Data");
    await pressTwiceAtOnce(app, await app.find("button", "Keep Hidden (****)"));
    await app.dialog("Export Complete");
    await app.click("button", "OK");
    assert.equal((await app.dialogHistory()).length, shown + 1, "one save dialog");
    assert.ok(existsSync(path), "the terms were written");
  });

  step(
    "Escape closes the export prompts and sends nothing; the clause editor's controls are told apart",
    async (app) => {
      await recordSends(app, 0);
      await clearSends(app);
      await escapeCloses(app, await app.find("button", "Export Terms PDF"), "Export Sensitive Data");
      await escapeCloses(app, await app.find("button", "Export Certificate"), "Certificate of Trust — Tax ID");
      await settle(app, 500);
      await assertSent(app, "set_export_reveal", 0, "prompts closed with Escape");

      const clauses = await app.find("button", "+/- Clauses");
      await clauses.click();
      const dialog = await app.dialog("Add/Remove Clauses");
      await app.click("button", "Expand All", { within: dialog });
      await app.find("button", /^Reset to Default: /, { within: dialog });
      const controls = await screenControls(app);
      assert.deepEqual(nameProblems(controls.filter((c) => c.name !== "Close")), []);
      await app.screenshot("clause-editor-expanded");
      // The clause editor closes through its × and Done only.
      await app.click("button", "Close", { within: dialog });
      await app.waitGone("dialog", "Add/Remove Clauses");
      assert.ok(await isFocused(app, clauses), "after closing the clause editor the focus is not back on +/- Clauses");
      await settle(app, 500);
      await assertSent(app, "save_trust_clause_configs", 0, "the clause editor closed unchanged");
    },
  );

  step(
    "the grantor's history: Escape keeps the data and the focus on that Restore; a doubled confirm restores once",
    async (app) => {
      await app.invoke("update_entity", {
        entityType: "grantor",
        id: first.grantor.id,
        trustId: first.trust.id,
        data: { name: `${FIRST} Grantor`, city: "Fresno" },
      });
      await go(app, `/trust/${first.trust.id}/versions/${first.grantor.id}`);
      await app.find("heading", "Version 2");
      const restore = await app.find("button", "Restore Version 1");
      await recordSends(app, 600);
      await clearSends(app);
      await escapeCloses(app, restore, "Restore Version");
      await assertSent(app, "restore_grantor_version", 0, "a restore closed with Escape");

      await restore.click();
      const dialog = await app.dialog("Restore Version");
      await doubleClick(app, await app.find("button", "Restore", { within: dialog }));
      await app.find("heading", "Version 3", { timeout: 15000 });
      await settle(app);
      await assertSent(app, "restore_grantor_version", 1, "a double-click on Restore");
      const versions = await app.invoke("get_grantor_versions", { grantorId: first.grantor.id, entityType: "grantor" });
      assert.equal(versions.length, 3);
      // On the keyboard the focus comes back to the Restore pressed, and stays there.
      await recordSends(app, 0);
      await enterOn(app, restore);
      await enterOn(app, await app.find("button", "Restore", { within: await app.dialog("Restore Version") }));
      await app.find("heading", "Version 4", { timeout: 15000 });
      await app.browser.waitUntil(() => isFocused(app, restore), {
        timeout: 5000,
        timeoutMsg: "the restore left the focus on the page",
      });
      await recordSends(app, 0);
    },
  );

  step(
    "the terms editor: the focus goes into it, and back to Edit Document after Cancel and after Save's notice",
    async (app) => {
      const section = await openTermsTab(app, FIRST);
      await app.click("button", "Edit Document", { within: section });
      const editor = await app.find("textbox", "Trust Document", { within: section });
      await app.browser.waitUntil(() => isFocused(app, editor), {
        timeout: 5000,
        timeoutMsg: "the editor did not take the focus",
      });
      await enterOn(app, await app.find("button", "Cancel", { within: section }));
      const edit = await app.find("button", "Edit Document", { within: section });
      await app.browser.waitUntil(() => isFocused(app, edit), {
        timeout: 5000,
        timeoutMsg: "Cancel left the focus on the page",
      });
      await app.browser.keys("Enter");
      await enterOn(app, await app.find("button", "Save", { within: section }));
      await app.dialog("Saved");
      await app.browser.keys("Enter");
      await app.waitGone("dialog", "Saved");
      const again = await app.find("button", "Edit Document", { within: section });
      await app.browser.waitUntil(() => isFocused(app, again), {
        timeout: 5000,
        timeoutMsg: "the Saved notice left the focus on the page",
      });
    },
  );

  step("the tax ID editor takes the focus to its field and gives it back to Edit when it closes", async (app) => {
    await (await tabCard(app, "Tax ID")).click();
    await enterOn(app, await app.find("button", "Add Tax ID"));
    const field = await app.field("Tax ID");
    await app.browser.waitUntil(() => isFocused(app, field), {
      timeout: 5000,
      timeoutMsg: "the Tax ID field did not take the focus",
    });
    await enterOn(app, await app.find("button", "Cancel"));
    const add = await app.find("button", "Add Tax ID");
    await app.browser.waitUntil(() => isFocused(app, add), {
      timeout: 5000,
      timeoutMsg: "Cancel left the focus on the page",
    });
    await app.browser.keys("Enter");
    await app.fill("Tax ID", "123456789");
    await enterOn(app, await app.find("button", "Save"));
    const edit = await app.find("button", "Edit");
    await app.browser.waitUntil(() => isFocused(app, edit), {
      timeout: 5000,
      timeoutMsg: "Save left the focus on the page",
    });
    assert.equal(await app.invoke("get_trust_tax_id", { trustId: first.trust.id }), "123-45-6789");
  });

  step("an amendment's Add Clause and Add Signature keep the focus and add once per burst of presses", async (app) => {
    const { id } = await app.invoke("create_amendment", {
      trustId: first.trust.id,
      name: "Focus Amendment",
      description: null,
      effectiveDate: null,
    });
    await go(app, `/trust/${first.trust.id}/amendments/${id}`);
    await app.find("heading", "Focus Amendment");
    await recordSends(app, 600);
    await clearSends(app);
    await app.fill("Enter new clause text", "Article X is added.");
    const addClause = await app.find("button", "Add Clause");
    await enterTwice(app, addClause);
    await app.find("button", /^Amendment Clauses \(1\)/);
    await app.fill("Signer name", "Eleanor Ashford");
    const addSignature = await app.find("button", "Add Signature");
    await doubleClick(app, addSignature);
    await app.waitForText("Eleanor Ashford");
    await settle(app);
    await assertSent(app, "add_amendment_clause", 1, "Enter pressed twice on Add Clause");
    await assertSent(app, "add_amendment_signature", 1, "a double-click on Add Signature");
    assert.ok(await isFocused(app, addSignature), "Add Signature lost the focus");
    await recordSends(app, 0);
    await enterOn(app, addClause);
    assert.ok(await isFocused(app, addClause), "Add Clause lost the focus");
  });

  step(
    "a confirmed amendment delete leaves the focus on the next card, and on New Amendment after the last",
    async (app) => {
      await app.invoke("create_amendment", {
        trustId: first.trust.id,
        name: "Later Amendment",
        description: null,
        effectiveDate: null,
      });
      await go(app, `/trust/${first.trust.id}/amendments`);
      await app.find("heading", "Later Amendment");
      for (const [gone, next] of [
        ["Later Amendment", "View Focus Amendment"],
        ["Focus Amendment", "New Amendment"],
      ]) {
        await app.click("button", `Delete ${gone}`);
        await app.click("button", "Confirm", { within: await app.dialog("Delete this amendment?") });
        await app.waitGone("heading", gone);
        const target = await app.find("link", next);
        await app.browser.waitUntil(() => isFocused(app, target), {
          timeout: 5000,
          timeoutMsg: `the focus is not on ${next}`,
        });
      }
    },
  );

  step(
    "the wizard's party entries: each × names its entry, and removing one leaves the focus on its add button",
    async (app) => {
      await go(app, "/trusts/new");
      await app.fill("Trust Name", "Cedar Trust");
      await app.click("button", /^Living Trust/);
      await (await app.field("Governing State")).selectByAttribute("value", "CA");
      await app.click("button", "Next");
      const add = await app.find("button", "+ Add Grantor");
      await add.click();
      await add.click();
      await app.click("button", "+ Add Trustee");
      const controls = await screenControls(app);
      const removes = controls.filter((c) => /^Remove/.test(c.name)).map((c) => c.name);
      assert.deepEqual(removes, ["Remove Grantor 1", "Remove Grantor 2", "Remove Trustee 1"]);
      await enterOn(app, await app.find("button", "Remove Grantor 2"));
      await app.waitGone("button", "Remove Grantor 2");
      assert.ok(await isFocused(app, add), "removing an entry left the focus on the page");
      // Back takes its button away: the focus goes to the start of step 1, and Tab goes on there.
      await enterOn(app, await app.find("button", "Back"));
      const name = await app.field("Trust Name");
      await app.browser.waitUntil(() => app.browser.execute(() => document.activeElement !== document.body), {
        timeout: 5000,
        timeoutMsg: "Back left the focus on the page",
      });
      await app.browser.keys("Tab");
      assert.ok(await isFocused(app, name), "Tab after Back does not go on at the trust's name");
      await app.click("button", "Cancel");
      await app.find("heading", "All Trusts");
    },
  );

  step("the wizard: Next pressed twice on step 1 creates nothing; on step 2 it creates one trust", async (app) => {
    await go(app, "/trusts/new");
    await app.fill("Trust Name", "Doubled Trust");
    await app.click("button", /^Living Trust/);
    await (await app.field("Governing State")).selectByAttribute("value", "CA");
    await app.pick("Effective Date (optional)", "2025-02-03");
    await recordSends(app, 600);
    await clearSends(app);
    // The second press lands where step 2's Next is drawn by then.
    await doubleClick(app, await app.find("button", "Next"));
    await app.find("heading", "Grantors");
    await settle(app);
    await assertSent(app, "create_trust", 0, "a double-click on step 1's Next");
    await doubleClick(app, await app.find("button", "Next"));
    await app.waitForText(/Trust created\./, { timeout: 15000 });
    await settle(app);
    await assertSent(app, "create_trust", 1, "a double-click on step 2's Next");
    const made = (await app.invoke("get_trusts", {})).filter((t) => t.name === "Doubled Trust");
    assert.equal(made.length, 1);
    assert.equal((made[0].effective_date ?? "").split("T")[0], "2025-02-03");
    await recordSends(app, 0);
    await go(app, "/trusts");
  });

  step("a meeting's Save and Create Amendment, pressed twice, store one record each", async (app) => {
    await openTrust(app, FIRST);
    await (await tabCard(app, "Meetings")).click();
    const presses = [
      ["a double-click", doubleClick],
      ["Enter pressed twice", enterTwice],
    ];
    for (const [how, press] of presses) {
      await app.click("button", "+ Add Meeting");
      await app.fill("Meeting Name", `Meeting by ${how}`);
      await app.pick("Meeting Date", "2026-03-01");
      await recordSends(app, 600);
      await clearSends(app);
      await press(app, await app.find("button", "Save"));
      await app.find("article", `Meeting by ${how}`, { timeout: 15000 });
      await settle(app);
      await assertSent(app, "create_entity", 1, `${how} on the meeting's Save`);
    }
    const meetings = (await app.invoke("get_entities", { trustId: first.trust.id })).meeting_minutes;
    assert.deepEqual(meetings.map((m) => m.name).sort(), presses.map(([how]) => `Meeting by ${how}`).sort());

    for (const [how, press] of presses) {
      await go(app, `/trust/${first.trust.id}/amendments/new`);
      await app.fill("Name *", `Amendment by ${how}`);
      await app.pick("Effective Date", "2026-04-05");
      await recordSends(app, 600);
      await clearSends(app);
      await press(app, await app.find("button", "Create Amendment"));
      await app.find("heading", `Amendment by ${how}`, { timeout: 15000 });
      await settle(app);
      await assertSent(app, "create_amendment", 1, `${how} on Create Amendment`);
    }
    const amendments = JSON.parse(await app.invoke("get_amendments", { trustId: first.trust.id }));
    for (const [how] of presses) {
      const made = amendments.filter((a) => a.name === `Amendment by ${how}`);
      assert.equal(made.length, 1, `amendments made by ${how}`);
      assert.equal(made[0].effective_date, "2026-04-05");
    }
    await recordSends(app, 0);
  });

  step(
    "the terms editor's Save pressed twice stores once, after an undo too, and no auto-save follows",
    async (app) => {
      const stored = async () => (await app.invoke("get_trust", { id: first.trust.id })).terms;
      const original = await stored();
      for (const [how, press, undo] of [
        ["a double-click", doubleClick, false],
        ["Enter pressed twice after Ctrl+Z", enterTwice, true],
      ]) {
        const before = await stored();
        const section = await openTermsTab(app, FIRST);
        await app.click("button", "Edit Document", { within: section });
        const editor = await app.find("textbox", "Trust Document", { within: section });
        await caretToEnd(app, editor);
        await app.browser.keys(["Q"]);
        if (undo) await app.browser.keys([Key.Ctrl, "z"]);
        await recordSends(app, 600);
        await clearSends(app);
        await press(app, await app.find("button", "Save", { within: section }));
        await app.dialog("Saved");
        // Beyond the auto-save's 3 s: a save left waiting would be sent by now.
        await settle(app, 3500);
        await assertSent(app, "update_trust_terms", 1, `${how} on the terms editor's Save`);
        const now = (await stored()).trimEnd();
        if (undo) assert.equal(now, before.trimEnd(), "the undone key is not stored");
        else assert.ok(now.endsWith("Q"), `the typed key is stored: …${now.slice(-40)}`);
        if (await app.query("dialog", "Saved")) await app.click("button", "OK");
      }
      await app.invoke("update_trust_terms", { trustId: first.trust.id, terms: original });
      await recordSends(app, 0);
    },
  );

  step("each export's button and answer pressed twice write one file, one audit record", async (app) => {
    await openTermsTab(app, FIRST);
    const exportRecords = async () =>
      (await app.invoke("get_audit_logs", { trustId: first.trust.id, limit: 500 })).filter((e) => e.action === "export")
        .length;
    for (const [button, prompt, answer, cmd, file] of [
      ["Export Terms PDF", "Export Sensitive Data", "Keep Hidden (****)", "export_terms_pdf", "doubled.pdf"],
      ["Export DOCX", "Export Sensitive Data", "Reveal All", "export_terms_docx", "doubled.docx"],
      [
        "Export Certificate",
        "Certificate of Trust — Tax ID",
        "Keep Masked (****)",
        "export_certificate_pdf",
        "cert.pdf",
      ],
    ]) {
      const path = join(workDir("presses"), file);
      await app.queueDialogs(path);
      const shown = (await app.dialogHistory()).length;
      const audits = await exportRecords();
      await recordSends(app, 600);
      await clearSends(app);
      await doubleClick(app, await app.find("button", button));
      const dialog = await app.dialog(prompt);
      await doubleClick(app, await app.find("button", answer, { within: dialog }));
      await app.dialog("Export Complete", { timeout: 15000 });
      await settle(app);
      await assertSent(app, cmd, 1, `${button} and ${answer} double-clicked`);
      await assertSent(app, "set_export_reveal", 1, `${button} and ${answer} double-clicked`);
      assert.equal((await app.dialogHistory()).length, shown + 1, `one save dialog for ${button}`);
      assert.equal(await exportRecords(), audits + 1, `one audit record for ${button}`);
      assert.ok(existsSync(path), `${button} wrote its file`);
      await closeSuccessNotice(app, "Export Complete");
    }
    await recordSends(app, 0);
  });

  step(
    "the export prompt opened by a double-click closes on the next single click on its backdrop; a drag out of it does not",
    async (app) => {
      await openTermsTab(app, FIRST);
      const corner = () => app.browser.action("pointer").move({ x: 8, y: 8, origin: "viewport" });
      const prompt = "Export Sensitive Data";
      await recordSends(app, 600);
      await clearSends(app);

      await doubleClick(app, await app.find("button", "Export Terms PDF"));
      await app.dialog(prompt);
      await app.browser.pause(700); // beyond the desktop's double-click time
      await corner().down().up().perform();
      await app.waitGone("dialog", prompt, { timeout: 3000 });

      // A single press on the button and one at once on the far corner: two single clicks.
      const button = await app.find("button", "Export Terms PDF");
      await app.browser
        .action("pointer")
        .move({ origin: button })
        .down()
        .up()
        .pause(150)
        .move({ x: 8, y: 8, origin: "viewport" })
        .down()
        .up()
        .perform();
      await app.waitGone("dialog", prompt, { timeout: 3000 });

      // A press on the prompt's text dragged out onto the backdrop, as when selecting it.
      await app.click("button", "Export Terms PDF");
      const dialog = await app.dialog(prompt);
      const title = await app.find("heading", prompt, { within: dialog });
      await app.browser
        .action("pointer")
        .move({ origin: title })
        .down()
        .pause(100)
        .move({ x: 8, y: 8, origin: "viewport" })
        .up()
        .perform();
      await app.browser.pause(500);
      assert.notEqual(await app.query("dialog", prompt), null, "a drag out of the prompt closed it");
      await app.screenshot("prompt-after-drag");
      await app.browser.keys(Key.Escape);
      await app.waitGone("dialog", prompt);
      await settle(app);
      await assertSent(app, "export_terms_pdf", 0, "prompts closed on the backdrop");
      await assertSent(app, "set_export_reveal", 0, "prompts closed on the backdrop");
      await recordSends(app, 0);
    },
  );

  step("Export Data pressed twice writes one backup and keeps the focus", async (app) => {
    await app.click("button", "Settings");
    const path = join(workDir("presses"), "backup.json");
    await app.queueDialogs(path);
    const shown = (await app.dialogHistory()).length;
    const button = await app.find("button", "Export Data (JSON)");
    await enterTwice(app, button);
    await app.waitForText("Backup saved successfully!");
    assert.equal((await app.dialogHistory()).length, shown + 1, "one save dialog");
    assert.ok(existsSync(path), "the backup was written");
    assert.ok(await isFocused(app, button), "the export left the focus on the page");
  });

  step("Import Data pressed twice imports the backup once", async (app) => {
    const before = (await app.invoke("get_trusts", {})).length;
    await app.queueDialogs(join(workDir("presses"), "backup.json"));
    const shown = (await app.dialogHistory()).length;
    await recordSends(app, 600);
    await clearSends(app);
    const button = await app.find("button", "Import Data (JSON)");
    await doubleClick(app, button);
    await app.waitForText(`Imported ${before} trust(s) successfully.`, { timeout: 20000 });
    await settle(app);
    await assertSent(app, "import_full_backup", 1, "a double-click on Import Data");
    assert.equal((await app.dialogHistory()).length, shown + 1, "one open dialog");
    assert.equal((await app.invoke("get_trusts", {})).length, 2 * before);
    await recordSends(app, 0);
  });

  step("the app lock switch stores one change per burst of presses", async (app) => {
    await app.click("button", "Settings");
    const toggle = await app.find("switch", "App Lock");
    assert.equal(await isOn(toggle), true);
    await recordSends(app, 600);
    await clearSends(app);
    await doubleClick(app, toggle);
    await app.browser.waitUntil(async () => !(await isOn(toggle)), {
      timeout: 5000,
      timeoutMsg: "the switch stayed on",
    });
    await settle(app);
    await assertSent(app, "set_app_lock_enabled", 1, "a double-click on the app lock switch");
    assert.equal(await app.invoke("get_app_lock_enabled"), false);

    await clearSends(app);
    await enterTwice(app, toggle);
    await app.browser.waitUntil(() => isOn(toggle), { timeout: 5000, timeoutMsg: "the switch stayed off" });
    await settle(app);
    await assertSent(app, "set_app_lock_enabled", 1, "Enter pressed twice on the app lock switch");
    assert.equal(await app.invoke("get_app_lock_enabled"), true);
    assert.ok(await isFocused(app, toggle), "the switch lost the focus");
    await recordSends(app, 0);
  });

  step("Continue Export pressed twice at once writes one unencrypted backup", async (app) => {
    const path = join(workDir("presses"), "plain.json");
    await app.queueDialogs(path);
    const shown = (await app.dialogHistory()).length;
    await app.click("button", "Export Unencrypted Backup (sensitive data readable)");
    await app.dialog("Export Unencrypted Backup");
    await pressTwiceAtOnce(app, await app.find("button", "Continue Export"));
    await app.waitForText("Unencrypted backup saved successfully!");
    assert.equal((await app.dialogHistory()).length, shown + 1, "one save dialog");
    assert.ok(existsSync(path), "the backup was written");
    assert.doesNotMatch(await app.text(), /Export failed/);
  });

  step("a wrong passphrase submitted twice at once counts one failed attempt", async (app) => {
    await app.click("button", "Lock App");
    await app.find("heading", "Vellacorde Locked");
    await app.fill("Passphrase", "Wrong-Guess-31");
    await app.browser.execute(() => {
      const form = document.querySelector("form");
      form.requestSubmit();
      form.requestSubmit();
    });
    await app.waitForText("Incorrect passphrase. 2 attempts remaining.");
    await app.fill("Passphrase", PASSPHRASE);
    await app.click("button", "Unlock");
    await app.find("button", "Lock App", { timeout: 15000 });
  });
});
