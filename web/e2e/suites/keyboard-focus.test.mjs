// The window worked by keyboard, as a screen reader follows it through AT-SPI: the focus goes
// to the new page's heading after every page change (and the next Tab goes on from there, not
// from the sidebar), the clause dialog's category tabs are one Tab stop moved by the arrow
// keys, Home and End, and the audit log is a Tab stop that scrolls by keys, with columns as
// wide as their texts in a normal and in a large-text layout.
import assert from "node:assert/strict";
import { Key } from "webdriverio";
import { journey } from "../lib/journey.mjs";
import { waitForAccessibleFocus } from "../lib/atspi.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import { openClauses, openTermsTab, openTrust, tabCard, waitForTermsShown } from "../lib/terms-flows.mjs";

const TRUST = "Rowan Trust";
// Text at 1.5× zooms the page: in this window it lays out as a window 1.5 times narrower.
const WINDOW = { width: 1200, height: 800 };
const LARGE_TEXT_WINDOW = { width: 800, height: 533 };

const heading = (app, name) => waitForAccessibleFocus(app, /heading/, name);

/** The title (or, without one, the text) of the element holding the page's focus. */
const focusedControl = (app) =>
  app.browser.execute(() => {
    const el = document.activeElement;
    return el?.getAttribute("title") || el?.textContent.trim() || "";
  });

/** The category tab that is selected, and whether it is the only one Tab stops at. */
const selectedTab = (app, dialog) =>
  app.browser.execute((dialog) => {
    const tabs = Array.from(dialog.querySelectorAll("[role=tab]"));
    const selected = tabs.filter((tab) => tab.getAttribute("aria-selected") === "true");
    const stops = tabs.filter((tab) => tab.tabIndex === 0);
    return {
      selected: selected.map((tab) => tab.textContent.trim()),
      onlyStop: stops.length === 1 && stops[0] === selected[0],
      focused: document.activeElement === selected[0],
    };
  }, dialog);

/** Presses `key` on the tab list and checks that `name` is then selected and focused. */
async function pressOnTabs(app, dialog, key, name) {
  await app.browser.keys(key);
  await waitForAccessibleFocus(app, /tab/, name);
  assert.deepEqual(await selectedTab(app, dialog), { selected: [name], onlyStop: true, focused: true }, key);
}

/** The log's scroll position, and whether its last row lies wholly inside its visible box. */
const logScroll = (app, log) =>
  app.browser.execute((log) => {
    const box = log.getBoundingClientRect();
    const last = log.querySelector("tbody tr:last-child").getBoundingClientRect();
    return {
      top: log.scrollTop,
      bottom: log.scrollHeight - log.clientHeight,
      lastInView: last.top >= box.top - 1 && last.bottom <= box.bottom + 1,
    };
  }, log);

/**
 * The rows of the log whose texts run over their cells: a Time text ending beyond its cell's
 * content box, or a badge not wholly inside its cell.
 */
const overrunRows = (app, log) =>
  app.browser.execute((log) => {
    const out = [];
    for (const row of log.querySelectorAll("tbody tr")) {
      const [time, action] = row.querySelectorAll("td");
      const text = document.createRange();
      text.selectNodeContents(time);
      const timeEnd = text.getBoundingClientRect().right;
      const timeBox = time.getBoundingClientRect().right - parseFloat(getComputedStyle(time).paddingRight);
      const cell = action.getBoundingClientRect();
      const badge = action.firstElementChild.getBoundingClientRect();
      if (timeEnd > timeBox + 0.5 || badge.left < cell.left || badge.right > cell.right + 0.5)
        out.push({
          time: time.textContent,
          timeEnd,
          timeBox,
          badge: [badge.left, badge.right],
          cell: [cell.left, cell.right],
        });
    }
    return out;
  }, log);

journey("keyboard focus", (step) => {
  step("after the unlock the focus is on the dashboard's heading", async (app) => {
    await setUpAndUnlock(app);
    await heading(app, "Dashboard");
  });

  step("Settings in the sidebar: the focus goes to its heading, and Tab on to the header's Lock", async (app) => {
    await app.click("button", "Settings");
    await heading(app, "Settings");
    await app.browser.keys(Key.Tab);
    assert.equal(await focusedControl(app), "Lock App", "Tab goes on from the heading");
  });

  step("+ New Trust: the focus goes to the wizard's heading", async (app) => {
    await app.click("button", "Trusts");
    await heading(app, "Trusts");
    await app.click("button", "+ New Trust");
    await heading(app, "Create Trust");
  });

  step("Save & Complete Trust: the focus goes to the trust list's heading", async (app) => {
    await app.fill("Trust Name", TRUST);
    await app.click("button", /^Living Trust/);
    await (await app.field("Governing State")).selectByAttribute("value", "OR");
    await app.click("button", "Next");
    await app.find("heading", "Grantors");
    await app.click("button", "Next");
    await app.find("button", "Save & Complete Trust", { timeout: 15000 });
    await waitForTermsShown(app);
    await app.click("button", "Save & Complete Trust");
    await heading(app, "Trusts");
  });

  step("View on a trust: the focus goes to the trust's heading", async (app) => {
    await openTrust(app, TRUST);
    await heading(app, TRUST);
  });

  step("the amendment pages: the focus goes to each one's heading", async (app) => {
    await (await tabCard(app, "Amendments", "link")).click();
    await heading(app, "Amendments");
    await app.click("link", "New Amendment");
    await heading(app, "New Amendment");
    await app.fill("Name *", "Rowan Amendment");
    await app.click("button", "Create Amendment");
    await heading(app, "Edit Amendment");
  });

  step("the clause dialog's category tabs: one Tab stop, arrows and Home/End move", async (app) => {
    await openTermsTab(app, TRUST);
    const dialog = await openClauses(app);
    // The dialog holds the focus; its first Tab stop is ×, the next the selected tab.
    await app.browser.keys(Key.Tab);
    await app.browser.keys(Key.Tab);
    await waitForAccessibleFocus(app, /tab/, "Core");
    await pressOnTabs(app, dialog, Key.ArrowRight, "Trustee");
    await app.waitForText("Trustee Powers", { within: dialog });
    await pressOnTabs(app, dialog, Key.ArrowLeft, "Core");
    await pressOnTabs(app, dialog, Key.ArrowLeft, "Amendment Clauses"); // wraps
    await pressOnTabs(app, dialog, Key.ArrowRight, "Core"); // wraps back
    await pressOnTabs(app, dialog, Key.End, "Amendment Clauses");
    await pressOnTabs(app, dialog, Key.Home, "Core");
    await pressOnTabs(app, dialog, Key.ArrowRight, "Trustee");
    await app.screenshot("clause-tabs");
    // One Tab passes the whole list; Shift+Tab comes back to the selected tab.
    await app.browser.keys(Key.Tab);
    await waitForAccessibleFocus(app, /button/, "Expand All");
    await app.browser.keys([Key.Shift, Key.Tab]);
    await waitForAccessibleFocus(app, /tab/, "Trustee");
    await app.click("button", "Done", { within: dialog });
    await app.waitGone("dialog", "Add/Remove Clauses");
  });

  step("the audit log: Tab after Refresh reaches it, and it scrolls by keys to its last entry", async (app) => {
    // Each sample trust adds its own and its parties' creation to the log.
    for (const name of ["Aspen", "Cedar", "Hazel", "Laurel", "Willow", "Yew"])
      await createSampleTrust(app, `${name} Trust`);
    assert.ok((await app.invoke("get_audit_logs", { trustId: null, limit: 100 })).length >= 24);
    await app.click("button", "Settings");
    const audit = await app.find("region", "Audit Log");
    const refresh = await app.click("button", "Refresh", { within: audit });
    await app.find("cell", "unlock_success", { within: audit });
    await refresh.scrollIntoView({ block: "center" });
    await app.browser.execute((button) => button.focus(), refresh);
    await app.browser.keys(Key.Tab);
    await waitForAccessibleFocus(app, /.*/, "Audit log entries");
    const log = await app.find("region", "Audit log entries");
    const start = await logScroll(app, log);
    assert.ok(
      start.top === 0 && start.bottom > 0 && !start.lastInView,
      `the log starts at its top: ${JSON.stringify(start)}`,
    );
    await app.browser.keys(Key.PageDown);
    await app.browser.waitUntil(async () => (await logScroll(app, log)).top > 0, {
      timeout: 5000,
      timeoutMsg: "Page Down does not scroll the log",
    });
    await app.browser.keys(Key.End);
    await app.browser.waitUntil(async () => (await logScroll(app, log)).lastInView, {
      timeout: 5000,
      timeoutMsg: "End does not bring the last entry into view",
    });
    await app.screenshot("audit-log-end");
    await app.browser.keys(Key.Home);
    await app.browser.waitUntil(async () => (await logScroll(app, log)).top === 0, {
      timeout: 5000,
      timeoutMsg: "Home does not scroll the log back to its top",
    });
  });

  step("the audit log's columns are as wide as their texts, also at large text", async (app) => {
    const log = await app.find("region", "Audit log entries");
    assert.deepEqual(await overrunRows(app, log), [], "in the normal window");
    await app.browser.setWindowSize(LARGE_TEXT_WINDOW.width, LARGE_TEXT_WINDOW.height);
    try {
      await app.browser.waitUntil(() => app.browser.execute(() => window.innerWidth <= 800), {
        timeout: 5000,
        timeoutMsg: "the window did not narrow",
      });
      await log.scrollIntoView({ block: "center" });
      assert.deepEqual(await overrunRows(app, log), [], "at large text");
      await app.screenshot("audit-log-large-text");
    } finally {
      await app.browser.setWindowSize(WINDOW.width, WINDOW.height);
    }
  });
});
