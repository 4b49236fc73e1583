// A suite as one user's journey through the window: one app for the whole suite (restarts are
// steps of their own), steps run in order, and the steps after a failed one are skipped
// rather than failing for the wrong reason (unless the failed step said { keepGoing: true }:
// it leaves nothing behind that later steps build on). A failed step leaves a screenshot.
import { after, before, describe, it } from "node:test";
import { App } from "./rig.mjs";

// A start (the first, or a restart inside a step) may take one retried session: a minute for
// the session given up on, then the retry (lib/rig.mjs).
export function journey(name, body, { stepTimeout = 180000 } = {}) {
  describe(name, () => {
    const app = { current: null };
    let failed = null;
    before(
      async () => {
        app.current = await App.start();
      },
      { timeout: 180000 },
    );
    after(
      async () => {
        await app.current?.stop().catch(() => undefined);
      },
      { timeout: 30000 },
    );

    function step(title, fn, { timeout = stepTimeout, keepGoing = false } = {}) {
      it(title, { timeout }, async (t) => {
        if (failed !== null) {
          t.skip(`skipped after the failed step "${failed}"`);
          return;
        }
        try {
          await fn(app.current);
        } catch (e) {
          if (!keepGoing) failed = title;
          const slug = title
            .toLowerCase()
            .replace(/[^a-z0-9]+/g, "-")
            .slice(0, 40);
          await app.current?.screenshot(`failed-${slug}`).catch(() => undefined);
          throw e;
        }
      });
    }
    body(step);
  });
}
