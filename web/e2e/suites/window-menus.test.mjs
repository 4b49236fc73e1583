// The window's right-click menu: only editing entries, never Back, Forward, Stop or Reload,
// which would throw away a half-typed screen (the wizard's trust, an edit in progress).
// The automation build presses the right button through GTK, as the mouse does, and records
// each menu the window would pop up instead of showing it.
import assert from "node:assert/strict";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";

const EDITING = new Set([
  "cut",
  "copy",
  "paste",
  "select-all",
  "spelling-guess",
  "no-guesses-found",
  "ignore-spelling",
  "learn-spelling",
  "ignore-grammar",
  "separator",
]);

/** Right-clicks `el` and answers the menus the window would have shown for it. */
async function rightClick(app, el) {
  await app.invoke("automation:context-menus"); // forget earlier menus
  await app.browser.execute(() => {
    window.__e2eContextMenus = 0;
    document.addEventListener("contextmenu", () => (window.__e2eContextMenus += 1), { once: true });
  });
  const at = await app.browser.execute((el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left + Math.min(r.width / 2, 40), y: r.top + r.height / 2 };
  }, el);
  await app.invoke("automation:right-click", at);
  // The page saw the right-click, so a menu that is missing was not shown, not never asked for.
  await app.browser.waitUntil(() => app.browser.execute(() => window.__e2eContextMenus > 0), {
    timeout: 5000,
    timeoutMsg: "the page never saw the right-click",
  });
  // The native menu is decided after the page's event; give it a moment to arrive.
  await app.browser.executeAsync((done) => setTimeout(done, 500));
  return app.invoke("automation:context-menus");
}

journey("window menus", (step) => {
  step("a right-click on the page's text opens no menu at all", async (app) => {
    await setUpAndUnlock(app);
    await app.click("button", "Trusts");
    await app.click("button", "+ New Trust");
    await app.fill("Trust Name", "Menu Family Trust");
    const heading = await app.find("heading", "Create Trust");
    const menus = await rightClick(app, heading);
    assert.deepEqual(menus, [], `no menu, not ${JSON.stringify(menus)}`);
  });

  step("a right-click in a text field offers editing entries only; the typed trust stays", async (app) => {
    const field = await app.field("Trust Name");
    await app.browser.execute((el) => el.select(), field);
    const menus = await rightClick(app, field);
    assert.equal(menus.length, 1, `one menu, not ${JSON.stringify(menus)}`);
    const [entries] = menus;
    assert.ok(entries.includes("copy") && entries.includes("paste"), `editing entries offered: ${entries}`);
    for (const entry of entries) assert.ok(EDITING.has(entry), `"${entry}" is not an editing entry (${entries})`);
    assert.notEqual(entries[0], "separator");
    assert.notEqual(entries.at(-1), "separator");
    assert.equal(await field.getValue(), "Menu Family Trust");
    assert.equal(await app.path(), "/trusts/new");
  });
});
