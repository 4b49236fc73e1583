// A restart of the app on the same data folder: the lock screen comes back, the auto-save
// preference is kept in local storage under the data folder, the colour scheme starts light
// again, and the records are still there.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { journey } from "../lib/journey.mjs";
import { appDataDir } from "../lib/rig.mjs";
import { isOn, setUpAndUnlock, unlock } from "../lib/flows.mjs";

const STORED_AUTOSAVE_OFF = '{"state":{"darkMode":false,"autoSave":false},"version":0}';

journey("restart", (step) => {
  step("set up, unlock, and nothing is in local storage before the first change", async (app) => {
    await setUpAndUnlock(app);
    assert.equal(await app.localStorage("vellacorde-settings"), null);
    await app.invoke("create_trust", {
      name: "Restart Family Trust",
      trustType: "living",
      state: "CA",
      effectiveDate: "2024-03-01",
    });
  });

  step("turning auto-save off writes the stored form at once", async (app) => {
    await app.click("button", "Settings");
    await app.find("heading", "Settings");
    const autoSave = await app.find("switch", "Auto-save");
    assert.equal(await isOn(autoSave), true);
    await autoSave.click();
    await app.browser.waitUntil(async () => !(await isOn(autoSave)), {
      timeout: 5000,
      timeoutMsg: "the switch stays on",
    });
    assert.equal(await app.localStorage("vellacorde-settings"), STORED_AUTOSAVE_OFF);
    await app.click("button", "Switch to Dark Mode");
    await app.find("button", "Switch to Light Mode");
    await app.screenshot("settings-dark");
  });

  step("after a restart the lock screen shows again", async (app) => {
    await app.restart();
    await app.find("heading", "Vellacorde Locked", { timeout: 20000 });
    assert.ok(existsSync(join(appDataDir(), "webview")), "the web view keeps its storage under the data folder");
    await unlock(app);
  });

  step("the dashboard still counts the trust and the scheme is light again", async (app) => {
    await app.find("heading", "Dashboard");
    await app.waitForText("Restart Family Trust");
    await app.find("button", "Switch to Dark Mode");
  });

  step("auto-save is still off", async (app) => {
    await app.click("button", "Settings");
    const autoSave = await app.find("switch", "Auto-save");
    assert.equal(await isOn(autoSave), false);
    assert.equal(await app.localStorage("vellacorde-settings"), STORED_AUTOSAVE_OFF);
  });
});
