// Many command replies in a row, large ones among them: every reply arrives and the window
// stays alive (reply values made outside the page's own script context once crashed it
// after a few hundred large replies).
import assert from "node:assert/strict";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";

journey("bridge replies", (step) => {
  step("set up and unlock", async (app) => {
    await setUpAndUnlock(app);
  });

  step("a thousand large replies in a row all arrive", async (app) => {
    const result = await app.browser.executeAsync(function (done) {
      const ipc = window.webkit.messageHandlers.ipc;
      let count = 0;
      let bytes = 0;
      const next = () => {
        if (count === 1000) return done({ ok: true, count, bytes });
        ipc.postMessage({ cmd: "get_templates", args: {} }).then(
          (reply) => {
            count += 1;
            bytes += String(reply).length;
            next();
          },
          (e) => done({ ok: false, error: String(e) }),
        );
      };
      next();
    });
    assert.ok(result.ok, `every call is answered: ${result.error}`);
    assert.equal(result.count, 1000);
    assert.ok(result.bytes > 1000 * 10000, "the replies are the full template list");
  });

  step("the window still answers and draws", async (app) => {
    assert.equal(await app.invoke("ping"), "pong");
    await app.find("heading", "Dashboard");
  });
});
