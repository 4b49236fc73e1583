import { setTimeout as sleep } from "node:timers/promises";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import { watchCommand, openTermsTab, caretToEnd } from "../lib/terms-flows.mjs";
journey("explore", (step) => {
  step("x", async (app) => {
    await setUpAndUnlock(app);
    const s = await createSampleTrust(app, "Explore Trust");
    const section = await openTermsTab(app, "Explore Trust");
    await app.click("button", "Edit Document", { within: section });
    const editor = await app.find("textbox", "Trust Document", { within: section });
    await caretToEnd(app, editor);
    const mode = process.env.MODE ?? "watch";
    const watch = mode === "watch" ? await watchCommand(app, "get_trust", { id: s.trust.id }) : null;
    const t0 = Date.now();
    try {
      for (let i = 0; i < 60; i++) { await app.browser.keys("a"); await sleep(150); }
    } finally { console.log("ran for", Date.now() - t0); }
    if (watch) console.log((await watch.stop()).length);
  }, { timeout: 60000 });
});
