// The settings page against the real native half: passphrase change, the backups through
// preset dialog answers, the template update through the file chooser, the audit log, and
// the app lock and timeout choices that must survive a restart.
import assert from "node:assert/strict";
import { readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { journey } from "../lib/journey.mjs";
import { workDir } from "../lib/rig.mjs";
import { PASSPHRASE, isFocused, isOn, setUpAndUnlock, unlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";

const NEW_PASSPHRASE = "Copper-Kettle-58";
const today = () => new Date().toISOString().slice(0, 10);
let samples = [];
let files;

async function openSettings(app) {
  await app.click("button", "Settings");
  await app.find("heading", "Settings");
}

/** The section (card) titled `title`. */
const card = (app, title) => app.find("region", title);

/** Waits for the file chooser's change to be handled, then returns the page's import message. */
async function chooseTemplateFile(app, path, expected) {
  const input = await app.find("file", "Import Template Update (JSON)");
  await input.addValue(path);
  return app.waitForText(expected, { timeout: 10000 });
}

/** A computed colour (rgb() or the oklch() of the stylesheet's palette) that reads as green. */
function isGreen(colour) {
  const [a, b, c] = colour.match(/[\d.]+/g).map(Number);
  if (colour.startsWith("oklch")) return b > 0.02 && c >= 120 && c <= 180;
  return b > a && b > c;
}

journey("settings", (step) => {
  step("set up, unlock and make two sample trusts", async (app) => {
    files = workDir("settings");
    await setUpAndUnlock(app);
    samples = [await createSampleTrust(app, "Alder Family Trust"), await createSampleTrust(app, "Birch Legacy Trust")];
    await openSettings(app);
    for (const title of ["App Preferences", "Security", "Data Management", "Template Updates", "Audit Log"])
      await card(app, title);
    await app.screenshot("settings");
  });

  step("a backup is made under the first passphrase", async (app) => {
    const path = join(files, "before-change.json");
    assert.equal(await app.invoke("export_full_backup", { outputPath: path }), `Backup saved to: ${path}`);
    assert.ok(
      JSON.parse(readFileSync(path, "utf8")).encryption,
      "the backup names the key its values were written under",
    );
  });

  step("the passphrase form checks the new passphrase before sending it", async (app) => {
    await app.click("button", "Change Passphrase");
    await app.fill("Current Passphrase", PASSPHRASE);
    await app.fill("New Passphrase", "short");
    await app.fill("Confirm New Passphrase", "other");
    await app.click("button", "Update Passphrase");
    await app.waitForText("New passphrases do not match");
    await app.fill("Confirm New Passphrase", "short");
    await app.click("button", "Update Passphrase");
    await app.waitForText("New passphrase must be at least 8 characters with a number and symbol");
  });

  step("a wrong current passphrase shows the native refusal and is the one field to type again", async (app) => {
    await app.fill("Current Passphrase", "Not-the-one-1");
    await app.fill("New Passphrase", NEW_PASSPHRASE);
    await app.fill("Confirm New Passphrase", NEW_PASSPHRASE);
    await app.click("button", "Update Passphrase");
    await app.waitForText("Current passphrase is incorrect");
    const current = await app.field("Current Passphrase");
    assert.equal(await current.getValue(), "");
    assert.equal(await isFocused(app, current), true, "the focus is in Current Passphrase");
    assert.equal(await (await app.field("New Passphrase")).getValue(), NEW_PASSPHRASE);
    assert.equal(await (await app.field("Confirm New Passphrase")).getValue(), NEW_PASSPHRASE);
  });

  step("the change succeeds, clears the fields and the form closes after two seconds", async (app) => {
    await app.fill("Current Passphrase", PASSPHRASE);
    await app.fill("New Passphrase", NEW_PASSPHRASE);
    await app.fill("Confirm New Passphrase", NEW_PASSPHRASE);
    await app.click("button", "Update Passphrase");
    await app.waitForText("Passphrase changed successfully");
    assert.equal(await (await app.field("Current Passphrase")).getValue(), "");
    // Two seconds on the page's clock; a busy machine can answer the driver late.
    await app.waitGone("field", "Current Passphrase", { timeout: 10000 });
    await app.find("button", "Change Passphrase");
  });

  step("after locking, only the new passphrase unlocks", async (app) => {
    await app.click("button", "Lock App");
    await app.find("heading", "Vellacorde Locked");
    await app.fill("Passphrase", PASSPHRASE);
    await app.click("button", "Unlock");
    await app.waitForText("Incorrect passphrase. 2 attempts remaining.");
    await unlock(app, NEW_PASSPHRASE);
    // The data key survived the change: the sample grantor still reads in the clear.
    const entities = await app.invoke("get_entities", { trustId: samples[0].trust.id });
    assert.equal(entities.grantors[0].name, samples[0].grantor.name);
    await openSettings(app);
  });

  step("a cancelled backup dialog does nothing", async (app) => {
    await app.queueDialogs(null);
    await app.click("button", "Export Data (JSON)");
    await app.browser.waitUntil(async () => (await app.dialogHistory()).length === 1, { timeout: 5000 });
    const text = await app.text();
    assert.ok(!text.includes("Backup saved successfully!") && !text.includes("Export failed"), text);
  });

  step("the full backup is written where the save dialog answered", async (app) => {
    const path = join(files, "full-backup.json");
    await app.queueDialogs(path);
    await app.click("button", "Export Data (JSON)");
    await app.waitForText("Backup saved successfully!");
    const asked = (await app.dialogHistory()).at(-1);
    assert.deepEqual(
      { kind: asked.kind, title: asked.title, defaultPath: asked.defaultPath, filters: asked.filters },
      {
        kind: "save",
        title: "Save Backup",
        defaultPath: `vellacorde-backup-${today()}.json`,
        filters: [{ name: "JSON Files", extensions: ["json"] }],
      },
    );
    const backup = JSON.parse(readFileSync(path, "utf8"));
    assert.deepEqual(backup.trusts.map((t) => t.name ?? t.trust?.name).sort(), [
      "Alder Family Trust",
      "Birch Legacy Trust",
    ]);
    const text = readFileSync(path, "utf8");
    assert.ok(!text.includes(samples[0].grantor.address), "personal fields stay encrypted in the full backup");
    // The message clears itself after three seconds.
    await app.browser.waitUntil(async () => !(await app.text()).includes("Backup saved successfully!"), {
      timeout: 6000,
    });
  });

  step("importing that backup adds its two trusts", async (app) => {
    await app.queueDialogs(join(files, "full-backup.json"));
    await app.click("button", "Import Data (JSON)");
    await app.waitForText("Imported 2 trust(s) successfully.");
    const asked = (await app.dialogHistory()).at(-1);
    assert.equal(asked.kind, "open");
    assert.equal(asked.title, "Select Backup File");
    const trusts = await app.invoke("get_trusts");
    assert.equal(trusts.length, 4);
    const imported = trusts.filter((t) => !samples.some((s) => s.trust.id === t.id));
    assert.deepEqual(imported.map((t) => t.name).sort(), ["Alder Family Trust", "Birch Legacy Trust"]);
    const entities = await app.invoke("get_entities", {
      trustId: imported.find((t) => t.name === "Alder Family Trust").id,
    });
    assert.equal(entities.grantors[0].name, samples[0].grantor.name, "the imported grantor decrypts with the same key");
    assert.equal(entities.grantors[0].address, samples[0].grantor.address);
  });

  step("a backup from before the passphrase change asks for its passphrase; Cancel imports nothing", async (app) => {
    const before = (await app.invoke("get_trusts")).length;
    await app.queueDialogs(join(files, "before-change.json"));
    await app.click("button", "Import Data (JSON)");
    const prompt = await app.dialog("Backup Passphrase");
    await app.waitForText("Enter the passphrase that was in use when this backup was made", { within: prompt });
    const field = await app.field("Backup Passphrase", { within: prompt });
    assert.equal(await field.isFocused(), true, "the field has the focus");
    assert.equal(await field.getAttribute("type"), "password");
    await app.fill("Backup Passphrase", PASSPHRASE, { within: prompt });
    await app.click("button", "Show Backup Passphrase", { within: prompt });
    assert.equal(await field.getAttribute("type"), "text");
    assert.equal(await field.getValue(), PASSPHRASE);
    await app.screenshot("backup-passphrase");
    await app.click("button", "Hide Backup Passphrase", { within: prompt });
    assert.equal(await field.getAttribute("type"), "password");
    await app.click("button", "Cancel", { within: prompt });
    await app.waitGone("dialog", "Backup Passphrase");
    await app.waitForText("Import cancelled: nothing was imported.");
    assert.equal((await app.invoke("get_trusts")).length, before);
  });

  step("a wrong passphrase is refused; the one in use then restores every value", async (app) => {
    const before = await app.invoke("get_trusts");
    await app.queueDialogs(join(files, "before-change.json"));
    await app.click("button", "Import Data (JSON)");
    const prompt = await app.dialog("Backup Passphrase");
    await app.fill("Backup Passphrase", NEW_PASSPHRASE, { within: prompt });
    await app.click("button", "Import", { within: prompt });
    await app.waitForText(
      "This is not the passphrase that was in use when this backup was made; nothing was imported",
      {
        within: prompt,
      },
    );
    assert.equal((await app.invoke("get_trusts")).length, before.length);
    assert.equal(
      await (await app.field("Backup Passphrase", { within: prompt })).getValue(),
      "",
      "the tried passphrase is not kept",
    );
    const field = await app.field("Backup Passphrase", { within: prompt });
    await app.browser.waitUntil(() => isFocused(app, field), {
      timeout: 5000,
      timeoutMsg: "the focus is not back in the field for the next try",
    });
    await app.fill("Backup Passphrase", PASSPHRASE, { within: prompt });
    await app.click("button", "Import", { within: prompt });
    await app.waitGone("dialog", "Backup Passphrase", { timeout: 15000 });
    await app.waitForText("Imported 2 trust(s) successfully.");
    const trusts = await app.invoke("get_trusts");
    assert.equal(trusts.length, before.length + 2);
    const restored = trusts.find((t) => t.name === "Alder Family Trust" && !before.some((b) => b.id === t.id));
    const entities = await app.invoke("get_entities", { trustId: restored.id });
    assert.equal(
      entities.grantors[0].address,
      samples[0].grantor.address,
      "the grantor's address reads under the new key",
    );
  });

  step("the unencrypted backup asks first, then writes a file only its owner can read", async (app) => {
    await app.click("button", "Export Unencrypted Backup (sensitive data readable)");
    const confirm = await app.dialog("Export Unencrypted Backup");
    await app.waitForText("This will export all trust data with PII fields (names, addresses, SSNs) in plaintext.", {
      within: confirm,
    });
    await app.waitForText(
      "Warning: The exported file contains sensitive information. Handle it securely and delete after use.",
      { within: confirm },
    );
    await app.screenshot("unencrypted-confirm");
    const path = join(files, "plain-backup.json");
    await app.queueDialogs(path);
    await app.click("button", "Continue Export", { within: confirm });
    await app.waitForText("Unencrypted backup saved successfully!");
    const asked = (await app.dialogHistory()).at(-1);
    assert.equal(asked.title, "Save Unencrypted Backup");
    assert.equal(asked.defaultPath, `vellacorde-unencrypted-backup-${today()}.json`);
    assert.equal(statSync(path).mode & 0o777, 0o600);
    assert.ok(
      readFileSync(path, "utf8").includes(samples[0].grantor.address),
      "the unencrypted backup holds the address in the clear",
    );
  });

  step("the unencrypted backup confirmation cancels", async (app) => {
    await app.click("button", "Export Unencrypted Backup (sensitive data readable)");
    const confirm = await app.dialog("Export Unencrypted Backup");
    const before = (await app.dialogHistory()).length;
    await app.click("button", "Cancel", { within: confirm });
    await app.waitGone("dialog", "Export Unencrypted Backup");
    assert.equal((await app.dialogHistory()).length, before, "no save dialog after Cancel");
  });

  step(
    "a template update file updates one template and adds another",
    async (app) => {
      const templates = await app.invoke("get_templates");
      assert.ok(Array.isArray(templates) && templates.length > 0, "the seed templates are listed");
      const first = templates[0];
      const update = [
        { ...first, name: `${first.name} (revised)`, default_terms: `${first.default_terms}\nRevised.` },
        {
          id: "e2e_added_clause",
          name: "Added Clause",
          default_terms: "The trustee shall keep records.",
          category: null,
        },
      ];
      const path = join(files, "template-update.json");
      writeFileSync(path, JSON.stringify(update));
      await chooseTemplateFile(app, path, "Template update imported: 1 added, 1 updated.");
      const after = await app.invoke("get_templates");
      assert.equal(after.find((t) => t.id === first.id).name, `${first.name} (revised)`);
      assert.equal(after.find((t) => t.id === "e2e_added_clause").default_terms, "The trustee shall keep records.");
      assert.equal(after.length, templates.length + 1);
      // The chooser was reset, so the same file can be chosen again.
      await chooseTemplateFile(app, path, "Template update imported: 0 added, 2 updated.");
    },
    { keepGoing: true },
  );

  step(
    "a bad template update is refused whole and changes nothing",
    async (app) => {
      const before = await app.invoke("get_templates");
      const path = join(files, "template-bad.json");
      writeFileSync(
        path,
        JSON.stringify([
          { id: "e2e_never_added", name: "Never", default_terms: "x" },
          { id: "Bad Id!", name: "Bad", default_terms: "x" },
        ]),
      );
      const text = await chooseTemplateFile(app, path, /Template import failed: Invalid template update: /);
      assert.match(text, /Invalid template update: [^\n]*1/, "the message names the bad entry's index");
      assert.deepEqual(await app.invoke("get_templates"), before);
    },
    { keepGoing: true },
  );

  step("the audit log shows the unlock with its badge and filters by action", async (app) => {
    const audit = await card(app, "Audit Log");
    await app.click("button", "Refresh", { within: audit });
    const badge = await app.find("cell", "unlock_success", { within: audit });
    const colour = await app.browser.execute((cell) => {
      const el = Array.from(cell.querySelectorAll("*")).find((e) => e.textContent.trim() === "unlock_success") ?? cell;
      return getComputedStyle(el).backgroundColor;
    }, badge);
    assert.ok(isGreen(colour), `the unlock_success badge is green, not ${colour}`);
    // The filter ignores letter case: only the failed unlocks remain, as many as are stored.
    const logs = await app.invoke("get_audit_logs", { trustId: null, limit: 100 });
    const failedUnlocks = logs.filter((entry) => entry.action === "unlock_failed").length;
    assert.ok(failedUnlocks >= 1, "the wrong passphrase above was recorded");
    await app.fill("Filter logs...", "UNLOCK_FAILED");
    await app.browser.waitUntil(
      async () => (await app.queryAll("cell", "unlock_success", { within: audit })).length === 0,
      {
        timeout: 5000,
        timeoutMsg: "the filter keeps the successful unlocks",
      },
    );
    assert.equal((await app.queryAll("cell", "unlock_failed", { within: audit })).length, failedUnlocks);
    await audit.scrollIntoView({ block: "end" });
    await app.screenshot("audit-log");
    await app.fill("Filter logs...", "");
  });

  step("timeout Disabled and app lock off are stored", async (app) => {
    const timeout = await app.field("Auto-lock Timeout");
    await timeout.selectByVisibleText("Disabled");
    await app.browser.waitUntil(async () => (await app.invoke("get_inactivity_timeout")) === 0, {
      timeout: 5000,
      timeoutMsg: "the timeout was not stored as 0",
    });
    const appLock = await app.find("switch", "App Lock");
    assert.equal(await isOn(appLock), true);
    await appLock.click();
    await app.browser.waitUntil(async () => !(await isOn(appLock)), {
      timeout: 5000,
      timeoutMsg: "the switch stays on",
    });
    assert.equal(await app.invoke("get_app_lock_enabled"), false);
    assert.equal(await (await app.field("Auto-lock Timeout")).isEnabled(), false);
  });

  step("after a restart there is no lock screen and both choices show", async (app) => {
    await app.restart();
    await app.find("button", "Lock App", { timeout: 20000 });
    await app.find("heading", "Dashboard");
    assert.equal(await app.query("heading", "Vellacorde Locked"), null);
    await openSettings(app);
    assert.equal(await isOn(await app.find("switch", "App Lock")), false);
    const timeout = await app.field("Auto-lock Timeout");
    assert.equal(await timeout.isEnabled(), false);
    assert.equal(await app.browser.execute((s) => s.options[s.selectedIndex].text, timeout), "Disabled");
    // With the app lock off the data stays readable after the restart.
    const entities = await app.invoke("get_entities", { trustId: samples[1].trust.id });
    assert.equal(entities.grantors[0].name, samples[1].grantor.name);
  });

  step("with the app lock off, Lock keeps the routes on screen", async (app) => {
    await app.click("button", "Lock App");
    await app.find("heading", "Settings");
    assert.equal(await app.query("heading", "Vellacorde Locked"), null);
  });
});
