// What a screen reader finds, read through AT-SPI from outside the window (the tree assistive
// technology walks): every MM/DD/YYYY field of a screen has a name of its own, an impossible or
// unfinished date is exposed as invalid with the field's message as its description, the two
// date fields of the meeting form are told apart by their names, the meeting time has no part
// without a name (the suite runs in a 12-hour locale), and an export's result notice holds the
// focus as a dialog.
import assert from "node:assert/strict";
import { join } from "node:path";
import { Key } from "webdriverio";
import { accessibleEntries, waitForAccessibleFocus } from "../lib/atspi.mjs";
import { journey } from "../lib/journey.mjs";
import { workDir } from "../lib/rig.mjs";
import { isFocused, setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import { go } from "../lib/screens.mjs";
import { exportThrough, openTermsTab, openTrust, tabCard } from "../lib/terms-flows.mjs";

const PLACEHOLDER = "MM/DD/YYYY";
const MESSAGE = "Enter a date as MM/DD/YYYY";
let sample;

/** Whether box `inner` lies inside box `outer` (a pixel or two of rounding allowed). */
const within = (inner, outer) =>
  inner[0] >= outer[0] - 2 && inner[1] >= outer[1] - 2 && inner[2] <= outer[2] + 2 && inner[3] <= outer[3] + 2;

/**
 * The date fields AT-SPI shows, as [name, description, invalid], once it shows as many as the
 * page draws and they satisfy `ready` (the tree follows the page a little later).
 */
async function dateFields(app, ready = () => true) {
  const drawn = await app.browser.execute(
    (p) => document.querySelectorAll(`input[placeholder="${p}"]`).length,
    PLACEHOLDER,
  );
  assert.ok(drawn > 0, "the screen shows no date field");
  let seen = [];
  try {
    await app.browser.waitUntil(
      () => {
        seen = accessibleEntries()
          .filter((e) => e.attributes["placeholder-text"] === PLACEHOLDER)
          .map((e) => [e.name, e.description, e.invalid]);
        return seen.length === drawn && ready(seen);
      },
      { timeout: 20000, interval: 500 },
    );
  } catch {
    assert.fail(`AT-SPI shows ${JSON.stringify(seen)} for the ${drawn} date field(s) drawn`);
  }
  return seen;
}

/** Types `digits` into the date field named `label` and leaves it with Tab. */
async function typeAndLeave(app, label, digits) {
  const field = await app.field(label);
  await app.erase(field);
  await field.click();
  await app.pressKeys(digits, 60);
  await app.browser.keys(Key.Tab);
}

const invalidOnly = (name) => (seen) => seen.every(([n, , invalid]) => invalid === (n === name));

journey("screen reader", (step) => {
  step("set up with a sample trust", async (app) => {
    await setUpAndUnlock(app);
    sample = await createSampleTrust(app, "Linden Trust");
  });

  step("the trust page's Effective Date: its name, and an impossible date exposed as invalid", async (app) => {
    await openTrust(app, "Linden Trust");
    await (await tabCard(app, "Tax ID")).click();
    assert.deepEqual(await dateFields(app), [["Effective Date", "", false]]);
    await typeAndLeave(app, "Effective Date", "02302024");
    await app.waitForText(MESSAGE);
    assert.deepEqual(await dateFields(app, invalidOnly("Effective Date")), [["Effective Date", MESSAGE, true]]);
    await app.screenshot("effective-date-invalid");
    await app.pick("Effective Date", "2024-05-01");
    await app.browser.keys(Key.Tab);
    assert.deepEqual(await dateFields(app, invalidOnly(null)), [["Effective Date", "", false]]);
  });

  step("the meeting form's two date fields are told apart; only the unfinished one is invalid", async (app) => {
    await (await tabCard(app, "Meetings")).click();
    await app.click("button", "+ Add Meeting");
    await app.pick("Meeting Date", "2026-03-01");
    await typeAndLeave(app, "Next Meeting", "0412");
    await app.waitForText(MESSAGE);
    const fields = await dateFields(app, invalidOnly("Next Meeting"));
    assert.deepEqual(fields, [
      ["Meeting Date", "", false],
      ["Next Meeting", MESSAGE, true],
    ]);
    await app.screenshot("meeting-dates");
    await app.click("button", "Cancel");
  });

  step("every part of the meeting time is named, and a time without AM or PM is refused, not dropped", async (app) => {
    await (await tabCard(app, "Meetings")).click();
    await app.click("button", "+ Add Meeting");
    await app.pick("Meeting Date", "2026-03-01");
    const time = await app.field("Meeting Time");
    const rect = await app.browser.execute((el) => {
      const box = el.getBoundingClientRect();
      return [box.left, box.top, box.right, box.bottom];
    }, time);
    // Every entry AT-SPI shows inside the field's box (the field, or each part of it).
    let parts = [];
    await app.browser.waitUntil(
      () => {
        parts = accessibleEntries({ withBoxes: true }).filter((e) => e.box && within(e.box, rect));
        return parts.length > 0;
      },
      { timeout: 20000, interval: 500, timeoutMsg: "AT-SPI shows no entry where the meeting time is" },
    );
    assert.deepEqual(
      parts.filter((e) => e.name === ""),
      [],
      `unnamed parts of the meeting time: ${JSON.stringify(parts)}`,
    );
    await time.click();
    await app.pressKeys("0230", 60);
    await app.screenshot("meeting-time-typed");
    // Left without AM or PM, the field says so at once; Save then stores nothing and gives the
    // focus back to it.
    await app.browser.keys(Key.Tab);
    await app.waitForText("Enter a time as HH:MM AM or PM");
    await (await app.find("button", "Save")).click();
    await app.browser.waitUntil(() => isFocused(app, time), {
      timeout: 5000,
      timeoutMsg: "the refused time does not take the focus",
    });
    await app.screenshot("meeting-time-refused");
    assert.deepEqual((await app.invoke("get_entities", { trustId: sample.trust.id })).meeting_minutes, []);
    await (await app.field("Meeting Time")).click();
    await app.browser.keys(Key.End);
    await app.pressKeys("p");
    await (await app.find("button", "Save")).click();
    await app.waitGone("button", "Save", { timeout: 15000 });
    const [meeting] = (await app.invoke("get_entities", { trustId: sample.trust.id })).meeting_minutes;
    assert.equal(meeting.meeting_time, "14:30");
  });

  step("an export's result notice takes the focus as a dialog; closing it gives it back to its button", async (app) => {
    await openTermsTab(app, "Linden Trust");
    const path = join(workDir("screen-reader"), "terms.json");
    await exportThrough(app, "Export JSON", { prompt: "Export Sensitive Data", answer: "Keep Hidden (****)", path });
    const notice = await app.dialog("Export Complete", { timeout: 15000 });
    await waitForAccessibleFocus(app, /dialog/, "Export Complete");
    await app.screenshot("export-notice");
    await app.click("button", "OK", { within: notice });
    await app.waitGone("dialog", "Export Complete");
    await waitForAccessibleFocus(app, /button/, "Export JSON");
  });

  step("the wizard's, a new amendment's and a signature's date fields are named", async (app) => {
    await go(app, "/trusts/new");
    await app.find("heading", "Create Trust");
    assert.deepEqual(await dateFields(app), [["Effective Date (optional)", "", false]]);
    await typeAndLeave(app, "Effective Date (optional)", "13012024");
    await app.waitForText(MESSAGE);
    assert.deepEqual(await dateFields(app, invalidOnly("Effective Date (optional)")), [
      ["Effective Date (optional)", MESSAGE, true],
    ]);
    await app.click("button", "Cancel");

    await go(app, `/trust/${sample.trust.id}/amendments/new`);
    await app.find("button", "Create Amendment");
    assert.deepEqual(await dateFields(app), [["Effective Date", "", false]]);
    await app.fill("Name *", "Linden Amendment");
    await app.click("button", "Create Amendment");
    await app.find("heading", "Linden Amendment", { timeout: 15000 });
    const [signed] = await dateFields(app);
    assert.deepEqual(signed, ["Signed date", "", false]);
  });
});
