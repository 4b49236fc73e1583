// Temporary tryout.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { journey } from "../lib/journey.mjs";
import { setUpAndUnlock, unlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import { openTrust, clauseCard, eventually, storedClauses } from "../lib/terms-flows.mjs";

const obs = {};
const note = (k, v) => { obs[k] = v; console.log("OBS", k, JSON.stringify(v)); writeFileSync(join(process.env.E2E_OUT, "obs.json"), JSON.stringify(obs, null, 2)); };
let sample;
const entities = () => sample.app.invoke("get_entities", { trustId: sample.trust.id });

async function installSpy(app) {
  return app.browser.execute(() => {
    if (window.__spy) return "already";
    window.__calls = [];
    const h = window.webkit.messageHandlers.ipc;
    const orig = h.postMessage.bind(h);
    try {
      h.postMessage = (m) => { window.__calls.push({ cmd: m.cmd, args: JSON.stringify(m.args), at: Date.now() }); return orig(m); };
    } catch (e) { return "fail " + e; }
    window.__spy = true;
    return h.postMessage === orig ? "not replaced" : "ok";
  });
}
const calls = (app, cmd) => app.browser.execute((cmd) => window.__calls.filter((c) => c.cmd === cmd), cmd);
const resetCalls = (app) => app.browser.execute(() => { window.__calls.length = 0; });
const active = (app) => app.browser.execute(() => {
  const a = document.activeElement;
  if (!a) return null;
  const lb = a.getAttribute("aria-labelledby");
  return { tag: a.tagName, label: a.getAttribute("aria-label"), labelledby: lb ? lb.split(" ").map((i) => document.getElementById(i)?.textContent.trim()).join(" ") : null,
    text: (a.innerText || "").trim().slice(0, 60), title: a.getAttribute("title"), id: a.id,
    fieldLabel: a.labels?.[0]?.textContent.trim() ?? null, card: a.closest("article")?.getAttribute("aria-label") ?? a.closest("article")?.querySelector("h3,h4")?.textContent.trim() ?? null };
});
async function dbl(app, el) {
  await app.browser.execute((e) => e.scrollIntoView({ block: "center" }), el);
  await sleep(200);
  await el.doubleClick();
}
async function openBenTab(app) { await app.click("button", /^Beneficiaries\b.*\d+ items$/); }

journey("tryout", (step) => {
  step("setup", async (app) => {
    await setUpAndUnlock(app);
    sample = { app, ...(await createSampleTrust(app, "Cedar Trust")) };
    await openTrust(app, "Cedar Trust");
    note("spy", await installSpy(app));
  });

  step("edit + double-click Update", async (app) => {
    await openBenTab(app);
    const card = await app.find("article", sample.beneficiary.name);
    const edit = await app.click("button", /^Edit\b/, { within: card });
    await app.fill("Relationship", "Eldest Daughter");
    await resetCalls(app);
    const audit0 = (await app.invoke("get_audit_logs", { trustId: sample.trust.id, limit: 200 })).length;
    const upd = await app.find("button", "Update");
    await dbl(app, upd);
    await sleep(1500);
    const c = await calls(app, "update_entity");
    const audit1 = (await app.invoke("get_audit_logs", { trustId: sample.trust.id, limit: 200 })).length;
    const updGone = (await app.query("button", "Update")) === null;
    const focus = await active(app);
    const card2 = await app.find("article", sample.beneficiary.name);
    const editBtn = await app.find("button", /^Edit\b/, { within: card2 });
    const focusOnEdit = await app.browser.execute((e) => document.activeElement === e, editBtn);
    note("editDbl", { updateCalls: c.length, auditDelta: audit1 - audit0, formClosed: updGone, focus, focusOnEdit,
      stored: (await entities()).beneficiaries.find((b) => b.id === sample.beneficiary.id)?.relationship });
    await app.screenshot("after-edit-dbl");
    assert.equal(c.length, 1);
    assert.ok(focusOnEdit);
  }, { keepGoing: true });

  step("add + double-click Save, phone and percent", async (app) => {
    await resetCalls(app);
    await app.click("button", "+ Add Beneficiary");
    await app.fill("Name *", "Dbl Child");
    await app.fill("Email", "dbl@example.com");
    const phone = await app.fill("Phone", "+44 20 7946 0958");
    const phoneTyped = await phone.getValue();
    const pct = await app.fill("Percentage", "50%");
    const pctTyped = await pct.getValue();
    await app.screenshot("add-form-filled");
    const save = await app.find("button", "Save");
    await dbl(app, save);
    await sleep(1500);
    const c = await calls(app, "create_entity");
    const text = await app.text();
    const list = (await entities()).beneficiaries.filter((b) => b.name === "Dbl Child");
    note("addDbl", { createCalls: c.length, created: list.length, phoneShown: phoneTyped, pctShown: pctTyped, stored: list.map((b) => ({ phone: b.phone, percentage: b.percentage })), errorsOnScreen: text.match(/[^\n]*(required|Enter a|invalid|must)[^\n]*/gi) });
    await app.screenshot("after-add-dbl");
    if (list.length === 0) { await app.click("button", "Cancel").catch(() => {}); }
  }, { keepGoing: true });

  step("paste phone and percent into edit form", async (app) => {
    const card = await app.find("article", sample.beneficiary.name);
    await app.click("button", /^Edit\b/, { within: card });
    const paste = async (label, v) => {
      const el = await app.field(label);
      await app.erase(el);
      app.setClipboard(v);
      await app.browser.keys(["Control", "v"]);
      await sleep(300);
      return el.getValue();
    };
    const ph = await paste("Phone", "+44 20 7946 0958");
    const pc = await paste("Percentage", "50%");
    await app.click("button", "Update");
    await sleep(1500);
    const b = (await entities()).beneficiaries.find((x) => x.id === sample.beneficiary.id);
    note("pasteEdit", { phoneShown: ph, pctShown: pc, stored: { phone: b.phone, percentage: b.percentage }, formStillOpen: (await app.query("button", "Update")) !== null, screen: (await app.text()).match(/[^\n]*(required|Enter a|invalid|must|between)[^\n]*/gi) });
    await app.screenshot("after-paste-edit");
    if (await app.query("button", "Update")) await app.click("button", "Cancel");
  }, { keepGoing: true });

  step("tab through detail page with cards", async (app) => {
    await app.browser.execute(() => { document.activeElement?.blur(); });
    const seen = [];
    for (let i = 0; i < 40; i++) {
      await app.browser.keys("Tab");
      const a = await active(app);
      if (!a || a.tag === "BODY") break;
      const s = `${a.tag}|${a.label ?? a.labelledby ?? a.fieldLabel ?? a.text}|title=${a.title}|card=${a.card}`;
      if (seen.includes(s)) break;
      seen.push(s);
    }
    note("tabDetailCards", seen);
  }, { keepGoing: true });

  step("delete with Escape then double-click Confirm", async (app) => {
    const target = (await entities()).beneficiaries.find((b) => b.name === "Dbl Child") ? "Dbl Child" : sample.beneficiary.name;
    const card = await app.find("article", target);
    const del = await app.click("button", /^Delete\b/, { within: card });
    let dialog = await app.find("dialog", null);
    await app.browser.keys("Escape");
    await sleep(500);
    const closed = (await app.query("dialog", null)) === null;
    const focusBack = await app.browser.execute((e) => document.activeElement === e, del);
    const f1 = await active(app);
    note("deleteEscape", { closed, focusBack, focus: f1 });
    if (!closed) await app.click("button", "Cancel", { within: dialog }).catch(() => {});
    await resetCalls(app);
    const before = (await entities()).beneficiaries.length;
    await app.click("button", /^Delete\b/, { within: await app.find("article", target) });
    dialog = await app.find("dialog", null);
    await dbl(app, await app.find("button", "Confirm", { within: dialog }));
    await sleep(1500);
    const c = await calls(app, "delete_entity");
    note("allCallsDelete", (await app.browser.execute(() => window.__calls.map((x) => x.cmd))));
    const after = (await entities()).beneficiaries.length;
    const errs = (await app.text()).match(/[^\n]*(error|fail|not found)[^\n]*/gi);
    note("deleteDbl", { deleteCalls: c.length, removed: before - after, errs, focus: await active(app) });
    await app.screenshot("after-delete-dbl");
  }, { keepGoing: true });

  step("asset value pasted", async (app) => {
    await app.click("button", /^Assets\b.*\d+ items$/);
    await app.click("button", "+ Add asset");
    await app.fill("Name *", "Lake House");
    const v = await app.field("Value ($)");
    await app.erase(v);
    app.setClipboard("$1,250.50");
    await app.browser.keys(["Control", "v"]);
    await sleep(300);
    const shown = await v.getValue();
    await resetCalls(app);
    await dbl(app, await app.find("button", "Save"));
    await sleep(1500);
    const assets = (await entities()).assets;
    note("assetPaste", { shown, createCalls: (await calls(app, "create_entity")).length, stored: assets.map((a) => a.value) });
    // typed variant, edit
    if (assets[0]) {
      await app.click("button", /^Edit\b/, { within: await app.find("article", "Lake House") });
      await app.fill("Value ($)", "$1,250.50");
      await app.click("button", "Update");
      await sleep(1200);
      note("assetTyped", { stored: (await entities()).assets.map((a) => a.value) });
    }
  }, { keepGoing: true });

  step("tab through detail page", async (app) => {
    await openBenTab(app);
    await app.browser.execute(() => { document.activeElement?.blur(); document.body.focus(); });
    const seen = [];
    for (let i = 0; i < 70; i++) {
      await app.browser.keys("Tab");
      const a = await active(app);
      if (!a || a.tag === "BODY") break;
      seen.push(a);
    }
    note("tabDetail", seen.map((a) => `${a.tag}|${a.label ?? a.labelledby ?? a.fieldLabel ?? a.text}|title=${a.title}|card=${a.card}`));
  }, { keepGoing: true });

  step("clause editor: escape, reopen, badge", async (app) => {
    await app.click("button", /^Terms\b.*\d+ items$/);
    const section = await app.find("region", "Trust Document");
    const opener = await app.click("button", "+/- Clauses", { within: section });
    let dialog = await app.dialog("Add/Remove Clauses");
    await app.browser.waitUntil(async () => !(await app.text(dialog)).includes("Loading clauses..."), { timeout: 10000 });
    await app.click("tab", "Trustee", { within: dialog }).catch((e) => note("tabClickErr", String(e).slice(0, 200)));
    note("focusBeforeEsc", await active(app));
    await app.browser.keys("Escape");
    await sleep(500);
    const closed = (await app.query("dialog", "Add/Remove Clauses")) === null;
    const focusBack = await app.browser.execute((e) => document.activeElement === e, opener);
    note("clauseEscape", { closed, focusBack, focus: await active(app) });
    if (!closed) { await app.click("button", "Done"); await sleep(300); note("focusAfterDone", { back: await app.browser.execute((e) => document.activeElement === e, opener), f: await active(app) }); }
    // watch frames when reopening
    await app.browser.execute(() => {
      window.__frames = [];
      const snap = () => {
        const d = Array.from(document.querySelectorAll('[role="dialog"],dialog')).find((x) => /Add\/Remove Clauses/.test(x.textContent));
        if (!d) return;
        const arts = Array.from(d.querySelectorAll("article")).map((a) => a.textContent.trim().slice(0, 30));
        const s = JSON.stringify({ loading: d.textContent.includes("Loading clauses..."), n: arts.length, first: arts.slice(0, 3) });
        if (window.__frames.at(-1) !== s) window.__frames.push(s);
      };
      window.__mo = new MutationObserver(snap);
      window.__mo.observe(document.body, { subtree: true, childList: true, characterData: true });
      const raf = () => { snap(); if (window.__frames.length < 50) requestAnimationFrame(raf); };
      requestAnimationFrame(raf);
      setTimeout(() => window.__mo.disconnect(), 4000);
    });
    await app.click("button", "+/- Clauses", { within: section });
    dialog = await app.dialog("Add/Remove Clauses");
    const card = await clauseCard(app, dialog, "Grantor Identification");
    const inc = await app.find("checkbox", /^Include\b/, { within: card });
    await sleep(2000);
    note("reopenFrames", await app.browser.execute(() => window.__frames));
    await app.screenshot("clauses-reopened");
    await app.click("button", "Expand", { within: card });
    const editor = await app.find("textbox", "Grantor Identification", { within: card });
    const before = (await storedClauses(app, sample.trust.id)).find((c) => c.clause_id === "grantor_identification")?.custom_text;
    await app.browser.execute((el) => {
      el.focus();
      const range = document.createRange();
      range.setStartBefore(el.querySelectorAll("[data-variable]")[0]);
      range.collapse(true);
      window.getSelection().removeAllRanges();
      window.getSelection().addRange(range);
    }, editor);
    await app.browser.keys("Enter");
    await sleep(3800);
    const split = (await storedClauses(app, sample.trust.id)).find((c) => c.clause_id === "grantor_identification")?.custom_text;
    await app.browser.keys("Backspace");
    await sleep(3800);
    const joined = (await storedClauses(app, sample.trust.id)).find((c) => c.clause_id === "grantor_identification")?.custom_text;
    const templ = (await app.invoke("get_templates")).find((t) => t.id === "grantor_identification").default_terms;
    note("badgeSplitJoin", { before: before ?? null, templ, split, joined, joinedEqualsTemplate: joined === templ, editorHtml: await app.browser.execute((el) => el.innerHTML.slice(0, 600), editor) });
    // other dialogs inside? try tab names within dialog
    await app.click("button", "Done", { within: dialog });
  }, { keepGoing: true });

  step("lock screen tab", async (app) => {
    await app.click("button", "Lock App");
    await app.find("heading", "Vellacorde Locked");
    await sleep(500);
    await app.fill("Passphrase", "x");
    const seen = [];
    for (let i = 0; i < 8; i++) {
      await app.browser.keys("Tab");
      const a = await active(app);
      if (!a) break;
      seen.push(`${a.tag}|${a.label ?? a.labelledby ?? a.fieldLabel ?? a.text}|title=${a.title}`);
    }
    note("tabLock", seen);
    await app.screenshot("lock");
    await unlock(app);
  }, { keepGoing: true });
});
