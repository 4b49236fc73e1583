// Recovery from the lock screen with a real code taken from the codes dialog: the code is
// formatted as typed, a wrong code is refused, the reset unlocks, the new passphrase works,
// the old one does not, and the used code is spent.
import assert from "node:assert/strict";
import { journey } from "../lib/journey.mjs";
import { PASSPHRASE, isFocused, setUpPassphrase, unlock } from "../lib/flows.mjs";

const NEW_PASSPHRASE = "Quiet-Meadow-77";
let codes = [];

journey("recovery with a code", (step) => {
  step("set up a passphrase and keep the codes", async (app) => {
    codes = await setUpPassphrase(app);
  });

  step("Forgot passphrase? opens the code step with the field focused", async (app) => {
    await app.click("button", "Forgot passphrase?");
    await app.find("heading", "Recover Access");
    await app.waitForText("Enter one of your recovery codes");
    const field = await app.field("Recovery Code");
    assert.ok(await isFocused(app, field));
    assert.equal(await (await app.find("button", "Verify Code")).isEnabled(), false);
    await app.screenshot("recovery-code");
  });

  step("a code typed in lower case with spaces shows as three upper-case groups", async (app) => {
    const field = await app.fill("Recovery Code", "abcd efgh ijkl m");
    assert.equal(await field.getValue(), "ABCD-EFGH-IJKL");
  });

  step("a code that was never issued is refused", async (app) => {
    const wrong = codes.includes("ABCD-EFGH-IJKL") ? "ZZZZ-ZZZZ-ZZZZ" : "ABCD-EFGH-IJKL";
    await app.fill("Recovery Code", wrong);
    await app.click("button", "Verify Code");
    await app.waitForText("Invalid or already used recovery code");
    await app.find("heading", "Recover Access");
  });

  step("a real code leads to the new passphrase step", async (app) => {
    await app.fill("Recovery Code", codes[5].toLowerCase().replaceAll("-", ""));
    assert.equal(await (await app.field("Recovery Code")).getValue(), codes[5]);
    await app.click("button", "Verify Code");
    await app.find("heading", "Create New Passphrase");
    assert.ok(await isFocused(app, await app.field("New Passphrase")));
  });

  step("the new passphrase is checked before anything is sent", async (app) => {
    await app.fill("New Passphrase", "short1!");
    await app.fill("Confirm New Passphrase", "short1!");
    await app.click("button", "Reset Passphrase");
    await app.waitForText("Passphrase must be at least 8 characters");
    await app.fill("New Passphrase", NEW_PASSPHRASE);
    await app.fill("Confirm New Passphrase", `${NEW_PASSPHRASE}?`);
    await app.click("button", "Reset Passphrase");
    await app.waitForText("Passphrases do not match");
  });

  step("the reset unlocks and Continue opens the dashboard", async (app) => {
    await app.fill("Confirm New Passphrase", NEW_PASSPHRASE);
    await app.click("button", "Reset Passphrase");
    await app.find("heading", "Recovery Successful");
    await app.waitForText("Your passphrase has been reset. You are now unlocked.");
    await app.screenshot("recovery-success");
    await app.click("button", "Continue");
    await app.find("button", "Lock App");
    assert.equal(await app.invoke("check_lock_status"), false);
  });

  step("after locking, the old passphrase fails and the new one unlocks", async (app) => {
    await app.click("button", "Lock App");
    await app.find("heading", "Vellacorde Locked");
    await app.fill("Passphrase", PASSPHRASE);
    await app.click("button", "Unlock");
    await app.waitForText("Incorrect passphrase. 2 attempts remaining.");
    await unlock(app, NEW_PASSPHRASE);
  });

  step("the used code is spent; another code still verifies", async (app) => {
    await app.click("button", "Lock App");
    await app.click("button", "Forgot passphrase?");
    await app.fill("Recovery Code", codes[5]);
    await app.click("button", "Verify Code");
    await app.waitForText("Invalid or already used recovery code");
    assert.equal(await app.invoke("verify_recovery_code", { code: codes[6].replaceAll("-", "") }), true);
    await app.click("button", "Back to Lock Screen");
    await app.find("heading", "Vellacorde Locked");
  });
});
