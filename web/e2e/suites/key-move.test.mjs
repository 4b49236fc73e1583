// A data folder of the previous release with the app lock off opens with the keyring's key and
// asks once, at start, for the passphrase that moves it to the stronger protection: "Not now"
// opens the app as before and the next start asks again; the passphrase (or a reset with a
// recovery code from that screen) moves it, and no later start asks.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { journey } from "../lib/journey.mjs";
import { isFocused } from "../lib/flows.mjs";
import { nameProblems, screenControls } from "../lib/names.mjs";
import { appDataDir } from "../lib/rig.mjs";

const PASSPHRASE = "Older-Harbour-42";
const NEW_PASSPHRASE = "Quiet-Meadow-77";
const HEADING = "Stronger Protection";
const TRUST = "Older Family Trust";
let codes = [];

/** Replaces the app's database by a previous release's, app lock off (the app is stopped). */
function writeOlderFolder() {
  const tool = join(dirname(process.env.E2E_APP), "vellacorde-older-folder");
  const out = execFileSync(tool, ["--data-dir", appDataDir(), "--passphrase", PASSPHRASE], { encoding: "utf8" });
  codes = JSON.parse(out).codes;
  assert.equal(codes.length, 8);
}

async function startOnOlderFolder(app) {
  await app.restart({ whileStopped: writeOlderFolder });
}

/** The move screen is up, its passphrase field focused and every control named. */
async function expectAsked(app) {
  await app.find("heading", HEADING, { timeout: 20000 });
  assert.ok(await isFocused(app, await app.field("Passphrase")), "the passphrase field has the focus");
  assert.deepEqual(nameProblems(await screenControls(app)), []);
  for (const name of ["Protect My Data", "Not now", "Forgot passphrase?"]) await app.find("button", name);
  assert.equal(await app.invoke("needs_key_move"), true);
}

/** The dashboard shows the trust, its beneficiary's e-mail read with the key held now. */
async function expectInTheApp(app) {
  await app.find("heading", "Dashboard", { timeout: 15000 });
  await app.waitForText(TRUST);
  const [trust] = await app.invoke("get_trusts");
  const records = await app.invoke("get_entities", { trustId: trust.id });
  assert.equal(records.beneficiaries[0].email, "ada@example.com");
}

async function expectNotAskedAtStart(app) {
  await app.restart();
  await expectInTheApp(app);
  assert.equal(await app.query("heading", HEADING), null);
  assert.equal(await app.invoke("needs_key_move"), false);
}

journey("key move", (step) => {
  step("a previous release's folder with the app lock off asks for the passphrase at start", async (app) => {
    await startOnOlderFolder(app);
    await expectAsked(app);
    await app.waitForText("Enter your passphrase once to finish");
    await app.screenshot("key-move");
  });

  step("Not now opens the dashboard with the keyring's key", async (app) => {
    await app.click("button", "Not now");
    await expectInTheApp(app);
    assert.equal(await app.invoke("needs_key_move"), true, "nothing moved");
  });

  step("the next start asks again", async (app) => {
    await app.restart();
    await expectAsked(app);
  });

  step("a wrong passphrase is refused and counted as on the lock screen", async (app) => {
    await app.fill("Passphrase", "Wrong-pass-1");
    await app.click("button", "Protect My Data");
    await app.waitForText("Incorrect passphrase. 2 attempts remaining.");
    await app.find("heading", HEADING);
    assert.ok(await isFocused(app, await app.field("Passphrase")));
    await app.screenshot("key-move-wrong");
  });

  step("the passphrase moves the data and opens the dashboard", async (app) => {
    await app.fill("Passphrase", PASSPHRASE);
    await app.click("button", "Protect My Data");
    await expectInTheApp(app);
    assert.equal(await app.invoke("needs_key_move"), false);
  });

  step("the next start does not ask", (app) => expectNotAskedAtStart(app));

  step("on another such folder, Forgot passphrase? resets with a code and ends in the app", async (app) => {
    await startOnOlderFolder(app);
    await expectAsked(app);
    await app.click("button", "Forgot passphrase?");
    await app.find("heading", "Recover Access");
    await app.click("button", "Back to Stronger Protection");
    await expectAsked(app);
    await app.click("button", "Forgot passphrase?");
    await app.fill("Recovery Code", codes[0]);
    await app.click("button", "Verify Code");
    await app.find("heading", "Create New Passphrase");
    await app.fill("New Passphrase", NEW_PASSPHRASE);
    await app.fill("Confirm New Passphrase", NEW_PASSPHRASE);
    await app.click("button", "Reset Passphrase");
    await app.find("heading", "Recovery Successful", { timeout: 20000 });
    await app.click("button", "Continue");
    await expectInTheApp(app);
    assert.equal(await app.invoke("needs_key_move"), false);
  });

  step("and the next start does not ask either", (app) => expectNotAskedAtStart(app));
});
