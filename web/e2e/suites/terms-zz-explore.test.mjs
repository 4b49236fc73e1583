import { setTimeout as sleep } from "node:timers/promises";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import { caretToEnd, openTermsTab, typeSlowly, watchCommand } from "../lib/terms-flows.mjs";
journey("explore", (step) => {
  step("x", async (app) => {
    await setUpAndUnlock(app);
    const s = await createSampleTrust(app, "Explore Trust");
    await app.click("button", "Settings");
    await (await app.find("switch", "Auto-save")).click();
    console.log("toggled");
    const section = await openTermsTab(app, "Explore Trust");
    console.log("tab");
    await app.click("button", "Edit Document", { within: section });
    const editor = await app.find("textbox", "Trust Document", { within: section });
    await caretToEnd(app, editor);
    console.log("caret");
    const watch = await watchCommand(app, "get_trust", { id: s.trust.id });
    await typeSlowly(app, "off", 200);
    console.log("typed");
    for (let i = 0; i < 10; i++) { await sleep(500); console.log(i, await app.path()); }
    console.log((await watch.stop()).length);
  });
});
