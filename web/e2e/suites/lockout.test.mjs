// Three wrong passphrases on the lock screen: the attempt wording, then the lock-out
// countdown, which the native half enforces and a restart does not lift.
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { journey } from "../lib/journey.mjs";
import { PASSPHRASE, setUpPassphrase } from "../lib/flows.mjs";

/** The countdown as the lock-out box shows it, in seconds. */
async function countdown(app) {
  const text = await app.waitForText("Too many failed attempts");
  const match = text.match(/Too many failed attempts\s+(\d+):(\d{2})\s+Try again in/);
  assert.ok(match, `the lock-out box shows the time left between its two lines:\n${text}`);
  return Number(match[1]) * 60 + Number(match[2]);
}

async function wrongAttempt(app, expected) {
  await app.fill("Passphrase", "Wrong-guess-99");
  await app.click("button", "Unlock");
  await app.waitForText(expected);
  assert.equal(await (await app.field("Passphrase")).getValue(), "", "a failed attempt clears the field");
}

journey("lock-out after three wrong passphrases", (step) => {
  step("set up a passphrase", async (app) => {
    await setUpPassphrase(app);
  });

  step("the first two wrong passphrases count down the attempts", async (app) => {
    await wrongAttempt(app, "Incorrect passphrase. 2 attempts remaining.");
    await wrongAttempt(app, "Incorrect passphrase. 1 attempt remaining.");
    assert.equal(await app.invoke("check_lock_status"), true);
  });

  step("the third starts a five-minute lock-out with a running countdown", async (app) => {
    await wrongAttempt(app, /Too many failed attempts\. Try again in (5:00|4:5\d)/);
    const first = await countdown(app);
    assert.ok(first <= 300 && first >= 290, `the countdown starts at 5:00, not ${first} s`);
    const field = await app.field("Passphrase");
    assert.equal(await field.isEnabled(), false, "the field is disabled while locked out");
    const button = await app.find("button", /^\d:\d{2} remaining$/);
    assert.equal(await button.isEnabled(), false);
    await app.screenshot("locked-out");
    await sleep(2200);
    const later = await countdown(app);
    assert.ok(later <= first - 1 && later >= first - 4, `the countdown runs: ${first} s, then ${later} s`);
  });

  step("the native half refuses even the right passphrase during the lock-out", async (app) => {
    const reply = await app.invoke("unlock_app", { passphrase: PASSPHRASE });
    assert.equal(reply.success, false);
    assert.ok(reply.lockout_seconds > 0, `a lock-out is reported: ${JSON.stringify(reply)}`);
    assert.equal(await app.invoke("check_lock_status"), true);
  });

  step("a restart keeps the lock-out and its countdown", async (app) => {
    await app.restart();
    await app.find("heading", "Vellacorde Locked", { timeout: 20000 });
    const left = await countdown(app);
    assert.ok(left > 240 && left <= 300, `the lock-out continues after the restart: ${left} s left`);
    assert.equal(await (await app.field("Passphrase")).isEnabled(), false);
  });
});
