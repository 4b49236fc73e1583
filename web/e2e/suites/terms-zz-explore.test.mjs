import { writeFileSync } from "node:fs";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
journey("explore", (step) => {
  step("x", async (app) => {
    const t0 = Date.now();
    await setUpAndUnlock(app);
    console.log("setup ms", Date.now() - t0);
    const s = await createSampleTrust(app, "Explore Trust");
    const out = {};
    out.trust = await app.invoke("get_trust", { id: s.trust.id });
    out.terms = await app.invoke("generate_terms_command", { trustId: s.trust.id });
    out.preview = await app.invoke("generate_terms_preview_command", { trustId: s.trust.id });
    out.templates = await app.invoke("get_templates");
    out.configs = await app.invoke("get_trust_clause_configs", { trustId: s.trust.id });
    out.audit = await app.invoke("get_audit_logs", { limit: 50 }).catch(e => String(e));
    writeFileSync("/tmp/te/explore.json", JSON.stringify(out, null, 1));
  });
});
