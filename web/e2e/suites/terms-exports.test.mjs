// The exports of the terms tab with what the other export suite leaves out: the asset
// schedules and the document exhibit (an encrypted account number masked or revealed), the
// certificate with exactly two powers and with none (its printed lines), its masked and
// revealed tax id and trustee address, a failed export's notice with the native error text,
// a cancelled dialog that runs no export at all, and the notice of a PDF with a character no
// installed font has.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { journey } from "../lib/journey.mjs";
import { workDir } from "../lib/rig.mjs";
import { isFocused, isOn, setUpAndUnlock } from "../lib/flows.mjs";
import { assertSent, clearSends, recordSends, settle } from "../lib/sent.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import { go } from "../lib/screens.mjs";
import {
  CIPHERTEXT,
  closeNotice,
  docxText,
  exportThrough,
  openTermsTab,
  pdfPages,
  pdfText,
  tabCard,
} from "../lib/terms-flows.mjs";

const TRUST = "Juniper Trust";
const TAX_ID = "12-3456789";
const ACCOUNT = "9876543210123";
const EXPORT_BUTTONS = ["Export Terms PDF", "Export Certificate", "Export DOCX", "Export JSON"];
const SENSITIVE = "Export Sensitive Data";
const TAX_PROMPT = "Certificate of Trust — Tax ID";
let sample;
let files;

/** The export records of the audit log. */
async function exportRecords(app) {
  const logs = await app.invoke("get_audit_logs", { limit: 500 });
  return logs.filter((entry) => entry.action === "export");
}

async function assertButtonsEnabled(app) {
  for (const label of EXPORT_BUTTONS) {
    assert.equal(await (await app.find("button", label)).isEnabled(), true, `${label} is enabled`);
  }
}

/** Sets a check box of the export section to `on`. */
async function setBox(app, label, on) {
  const box = await app.find("checkbox", label);
  if ((await isOn(box)) !== on) await box.click();
  await app.browser.waitUntil(async () => (await isOn(await app.find("checkbox", label))) === on, {
    timeout: 5000,
    timeoutMsg: `"${label}" did not change`,
  });
}

/** The words of each page of a PDF with their boxes in points, as pdftotext -bbox reads them. */
function pdfWords(path) {
  const xml = execFileSync("pdftotext", ["-bbox", path, "-"], { encoding: "utf8", timeout: 20000 });
  return xml
    .split("<page ")
    .slice(1)
    .map((page) => ({
      width: Number(/width="([\d.]+)"/.exec(page)[1]),
      words: Array.from(
        page.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g),
        (m) => ({ x0: +m[1], y0: +m[2], x1: +m[3], y1: +m[4], text: m[5].replace(/&amp;/g, "&") }),
      ),
    }));
}

/**
 * What is wrong with the pages of a PDF: words beyond the margins (points from each side) and
 * words drawn over each other.
 */
function layoutProblems(pages, margin) {
  const problems = [];
  pages.forEach(({ width, words }, p) => {
    for (const w of words) {
      if (w.x0 < margin - 0.5 || w.x1 > width - margin + 0.5)
        problems.push(`page ${p + 1}: "${w.text}" from ${w.x0} to ${w.x1} pt of ${width}`);
    }
    for (let i = 0; i < words.length; i += 1)
      for (let j = i + 1; j < words.length; j += 1) {
        const [a, b] = [words[i], words[j]];
        const across = Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0);
        const down = Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0);
        // Boxes span the fonts' whole ascent and descent: lines set close touch a little.
        const height = Math.min(a.y1 - a.y0, b.y1 - b.y0);
        if (across > 1 && down > 0.3 * height) problems.push(`page ${p + 1}: "${a.text}" over "${b.text}"`);
      }
  });
  return problems;
}

/** The page images of a PDF at 60 dpi, into the suite's output folder (looked at by hand). */
function pageImages(path, name) {
  execFileSync("pdftoppm", ["-r", "60", "-png", path, join(process.env.E2E_OUT, name)], { timeout: 30000 });
}

/** A document's text with its runs of white space made single blanks. */
const flat = (text) => text.replace(/\s+/g, " ");

journey("terms exports", (step) => {
  step("a trust with a tax id, a bank account (value in cents) and a document; its terms tab", async (app) => {
    files = workDir("terms-exports");
    await setUpAndUnlock(app);
    sample = await createSampleTrust(app, TRUST);
    const trustId = sample.trust.id;
    await app.invoke("set_trust_tax_id", { trustId, taxId: TAX_ID });
    await app.invoke("create_entity", {
      entityType: "asset",
      trustId,
      name: "Harbor Checking",
      data: { type: "bank_account", value: 2500000, account_number: ACCOUNT, institution: "First Harbor Bank" },
    });
    await app.invoke("create_entity", {
      entityType: "document",
      trustId,
      name: "Deed of Trust",
      data: { type: "deed" },
    });
    const stored = (await app.invoke("get_entities", { trustId })).assets[0];
    assert.equal(stored.account_number, ACCOUNT, "the account number reads in the clear while unlocked");
    await openTermsTab(app, TRUST);
    await app.find("button", "Export Terms PDF");
    await app.screenshot("export-section");
  });

  step("PDF with schedules and exhibit: the account number masked, then revealed", async (app) => {
    await setBox(app, "Include Asset Schedules", true);
    await setBox(app, "Include Documents", true);
    const hiddenPath = join(files, "schedules-hidden.pdf");
    await exportThrough(app, "Export Terms PDF", { prompt: SENSITIVE, answer: "Keep Hidden (****)", path: hiddenPath });
    await closeNotice(app, "Export Complete", "PDF exported successfully.");
    const hidden = flat(pdfText(hiddenPath));
    for (const expected of [
      "SCHEDULE B - FINANCIAL ACCOUNTS",
      "Harbor Checking - $25000.00",
      "Institution: First Harbor Bank",
      `Account: ****${ACCOUNT.slice(-4)}`,
      "EXHIBIT - TRUST DOCUMENTS",
      "Deed of Trust",
    ]) {
      assert.ok(hidden.includes(expected), `the hidden PDF shows "${expected}"`);
    }
    assert.ok(!hidden.includes(ACCOUNT), "the account number is not in the clear");
    assert.ok(!CIPHERTEXT.test(hidden), "no encrypted value reaches the document");

    const revealedPath = join(files, "schedules-revealed.pdf");
    await exportThrough(app, "Export Terms PDF", { prompt: SENSITIVE, answer: "Reveal All", path: revealedPath });
    await closeNotice(app, "Export Complete", "PDF exported successfully.");
    const revealed = flat(pdfText(revealedPath));
    assert.ok(revealed.includes(`Account: ${ACCOUNT}`), "the revealed account number");
    assert.ok(revealed.includes(sample.grantor.address), "the revealed grantor address");
  });

  step("DOCX revealed, then hidden again with the schedules and exhibit", async (app) => {
    const revealedPath = join(files, "schedules-revealed.docx");
    await exportThrough(app, "Export DOCX", { prompt: SENSITIVE, answer: "Reveal All", path: revealedPath });
    await closeNotice(app, "Export Complete", "DOCX exported successfully.");
    const revealed = docxText(revealedPath);
    assert.ok(revealed.includes(`Account: ${ACCOUNT}`), "the revealed account number");
    assert.ok(revealed.includes("EXHIBIT - TRUST DOCUMENTS"));

    const hiddenPath = join(files, "schedules-hidden.docx");
    await exportThrough(app, "Export DOCX", { prompt: SENSITIVE, answer: "Keep Hidden (****)", path: hiddenPath });
    await closeNotice(app, "Export Complete", "DOCX exported successfully.");
    const hidden = docxText(hiddenPath);
    assert.ok(hidden.includes(`Account: ****${ACCOUNT.slice(-4)}`), "the masked account number");
    assert.ok(
      !hidden.includes(ACCOUNT) && !hidden.includes(sample.grantor.address),
      "nothing in the clear after a revealing export",
    );
    assert.ok(!CIPHERTEXT.test(hidden), "no encrypted value reaches the document");
  });

  step("with both boxes unticked the PDF has no schedules and no exhibit", async (app) => {
    await setBox(app, "Include Asset Schedules", false);
    await setBox(app, "Include Documents", false);
    const path = join(files, "plain.pdf");
    await exportThrough(app, "Export Terms PDF", { prompt: SENSITIVE, answer: "Keep Hidden (****)", path });
    await closeNotice(app, "Export Complete", "PDF exported successfully.");
    const text = pdfText(path);
    assert.ok(
      !text.includes("SCHEDULE") && !text.includes("EXHIBIT") && !text.includes("Harbor Checking"),
      text.slice(0, 400),
    );
  });

  step("the certificate with two powers, masked and then revealed", async (app) => {
    // Buy/Sell Property stays, Manage Accounts goes, Tax Matters comes: two powers.
    await setBox(app, "Manage Accounts", false);
    await setBox(app, "Tax Matters", true);
    await app.screenshot("two-powers");
    const maskedPath = join(files, "certificate-masked.pdf");
    const asked = await exportThrough(app, "Export Certificate", {
      prompt: TAX_PROMPT,
      answer: "Keep Masked (****)",
      path: maskedPath,
    });
    assert.equal(asked.title, "Save Certificate PDF");
    await closeNotice(app, "Export Complete", "Certificate exported successfully.");
    const masked = pdfText(maskedPath);
    const lines = masked.split("\n").map((l) => l.trim());
    const first = lines.indexOf("Buy, sell, convey, pledge, mortgage, lease, or transfer");
    assert.ok(first >= 0, `the first power line is printed whole:\n${masked}`);
    assert.equal(lines[first + 1], "title to real or personal property; Handle tax matters");
    assert.ok(!flat(masked).includes("Open, maintain, and close accounts"), "the unticked power is not listed");
    assert.ok(flat(masked).includes("*****6789") && !masked.includes(TAX_ID), "the tax id is masked");
    assert.ok(!masked.includes(sample.trustee.address) && !CIPHERTEXT.test(masked), "the trustee address is masked");
    assert.equal(pdfPages(maskedPath), 2, "two lines of powers push the trust details to a second page");

    const revealedPath = join(files, "certificate-revealed.pdf");
    await exportThrough(app, "Export Certificate", { prompt: TAX_PROMPT, answer: "Reveal Tax ID", path: revealedPath });
    await closeNotice(app, "Export Complete", "Certificate exported successfully.");
    const revealed = flat(pdfText(revealedPath));
    assert.ok(revealed.includes(TAX_ID), "the revealed tax id");
    assert.ok(revealed.includes(sample.trustee.address), "the revealed trustee address");
  });

  step("the certificate with no power ticked prints the default power sentence", async (app) => {
    await setBox(app, "Buy/Sell Property", false);
    await setBox(app, "Tax Matters", false);
    const path = join(files, "certificate-no-powers.pdf");
    await exportThrough(app, "Export Certificate", { prompt: TAX_PROMPT, answer: "Keep Masked (****)", path });
    await closeNotice(app, "Export Complete", "Certificate exported successfully.");
    const lines = pdfText(path)
      .split("\n")
      .map((l) => l.trim());
    const at = lines.indexOf("Power to conduct financial transactions on behalf of");
    assert.ok(at >= 0, lines.join("\n"));
    assert.equal(lines[at + 1], "the trust");
  });

  step("a cancelled save dialog runs no export and leaves the buttons enabled", async (app) => {
    const before = (await exportRecords(app)).length;
    const path = join(files, "never.pdf");
    await exportThrough(app, "Export Certificate", { prompt: TAX_PROMPT, answer: "Reveal Tax ID", path: null });
    await assertButtonsEnabled(app);
    assert.equal(await app.query("dialog", "Export Complete"), null);
    assert.equal(await app.query("dialog", "Export Failed"), null);
    assert.equal((await exportRecords(app)).length, before, "no export was recorded");
    assert.equal(existsSync(path), false);
  });

  step("a failed export shows the notice with the native error text; the buttons come back", async (app) => {
    const path = join(files, "no-such-folder", "terms.json");
    await exportThrough(app, "Export JSON", { prompt: SENSITIVE, answer: "Keep Hidden (****)", path });
    const notice = await app.dialog("Export Failed", { timeout: 15000 });
    const text = await app.waitForText("Failed to export JSON: ", { within: notice });
    assert.match(text, /Failed to export JSON: \S/, "the native error text follows the fixed text");
    await app.screenshot("export-failed");
    await app.click("button", "OK", { within: notice });
    await app.waitGone("dialog", "Export Failed");
    await assertButtonsEnabled(app);
    assert.equal(existsSync(path), false);
  });

  step("a PDF holding a character no installed font has says so in its notice, until dismissed", async (app) => {
    // U+10FFFD, the last private-use code point: no font here draws it.
    await app.invoke("create_entity", {
      entityType: "asset",
      trustId: sample.trust.id,
      name: "Ada \u{10FFFD} Heirloom",
      data: { type: "personal_property", value: 1000 },
    });
    await setBox(app, "Include Asset Schedules", true);
    const path = join(files, "unprintable.pdf");
    await exportThrough(app, "Export Terms PDF", { prompt: SENSITIVE, answer: "Keep Hidden (****)", path });
    const notice = await app.dialog("Export Complete", { timeout: 15000 });
    const printed = [...pdfText(path)].filter((c) => c === "\u{10FFFD}").length;
    assert.ok(printed >= 1, "the text layer keeps the character");
    const expected = `PDF exported successfully. ${printed} character${printed === 1 ? "" : "s"} could not be printed: no installed font ${printed === 1 ? "has it" : "has them"}.`;
    await app.waitForText(expected, { within: notice });
    await app.screenshot("unprinted-notice");
    await new Promise((resolve) => setTimeout(resolve, 3500));
    assert.notEqual(await app.query("dialog", "Export Complete"), null, "the notice waits to be read");
    await closeNotice(app, "Export Complete", expected);
  });

  step(
    "the unprinted-character notice closes on Escape and on the backdrop, with the focus back on its button",
    async (app) => {
      const path = join(files, "unprintable-again.pdf");
      const closers = [
        ["Escape", () => app.browser.keys("Escape")],
        // A press of the pointer in the window's corner, on the backdrop beside the card.
        ["a click on the backdrop", () => app.browser.action("pointer").move({ x: 8, y: 8 }).down().up().perform()],
      ];
      for (const [how, close] of closers) {
        await recordSends(app, 0);
        await clearSends(app);
        const audits = (await exportRecords(app)).length;
        await exportThrough(app, "Export Terms PDF", { prompt: SENSITIVE, answer: "Keep Hidden (****)", path });
        const notice = await app.dialog("Export Complete", { timeout: 15000 });
        await app.waitForText("could not be printed: no installed font", { within: notice });
        await close();
        await app.waitGone("dialog", "Export Complete");
        const button = await app.find("button", "Export Terms PDF");
        await app.browser.waitUntil(() => isFocused(app, button), {
          timeout: 5000,
          timeoutMsg: `after ${how} the focus is not back on Export Terms PDF`,
        });
        await settle(app, 500);
        await assertSent(app, "export_terms_pdf", 1, `an export whose notice closed on ${how}`);
        assert.equal((await exportRecords(app)).length, audits + 1, `one export record (${how})`);
        assert.ok(existsSync(path));
      }
    },
  );

  step("a box ticked while a slow export runs keeps the focus, before and after its notice", async (app) => {
    const path = join(files, "slow.json");
    await app.queueDialogs(path);
    // Every reply of the native half comes 2 s late: the export runs while the user goes on.
    await recordSends(app, 2000);
    await app.click("button", "Export JSON");
    await app.click("button", "Keep Hidden (****)", { within: await app.dialog(SENSITIVE) });
    const busy = () =>
      app.browser.execute(() => [...document.querySelectorAll("button")].some((b) => b.textContent === "Exporting..."));
    const box = await app.find("checkbox", "Include Documents");
    await box.click();
    assert.ok(await isFocused(app, box), "the ticked box holds the focus");
    assert.ok(await busy(), "the box was ticked while the export ran");
    await app.dialog("Export Complete", { timeout: 15000 });
    await recordSends(app, 0);
    assert.ok(!(await isFocused(app, box)), "the notice takes the focus");
    // Closed by Escape, or by itself a few seconds on, as a notice of success is.
    await app.browser.keys("Escape");
    await app.waitGone("dialog", "Export Complete");
    await app.browser.waitUntil(() => isFocused(app, box), {
      timeout: 5000,
      timeoutMsg: "the focus did not come back to the box ticked during the export",
    });
    await settle(app, 500);
    assert.ok(await isFocused(app, box), "the focus stays on the box ticked during the export");
    assert.ok(existsSync(path));
    await setBox(app, "Include Documents", false);
  });

  step(
    "a 70-character name, with and without spaces, is whole and within the margins of every document",
    async (app) => {
      const names = [
        "The Bartholomew Alexanders Montgomery-Whitfield Revocable Legacy Trust",
        `${"Abcdefghijklmnopqrstuvwxyz".repeat(2)}0123456789${"Q".repeat(8)}`,
      ];
      const rendered = join(files, "docx-rendered");
      const pdfMargin = (20 * 72) / 25.4; // 20 mm on either side
      const docxMargin = 1701 / 20; // the section's 1701 twips
      for (const [i, name] of names.entries()) {
        assert.equal(name.length, 70);
        const made = await createSampleTrust(app, name);
        const base = `long-name-${i + 1}`;
        const docx = join(files, `${base}-terms.docx`);
        await app.invoke("export_terms_pdf", { trustId: made.trust.id, outputPath: join(files, `${base}-terms.pdf`) });
        await app.invoke("export_certificate_pdf", {
          trustId: made.trust.id,
          outputPath: join(files, `${base}-certificate.pdf`),
        });
        await app.invoke("export_terms_docx", { trustId: made.trust.id, outputPath: docx });
        execFileSync("soffice", ["--headless", "--convert-to", "pdf", "--outdir", rendered, docx], {
          timeout: 120000,
          stdio: "ignore",
          env: { ...process.env, HOME: workDir("soffice-home") },
        });
        for (const [path, margin, shot] of [
          [join(files, `${base}-terms.pdf`), pdfMargin, `${base}-terms-pdf`],
          [join(files, `${base}-certificate.pdf`), pdfMargin, `${base}-certificate-pdf`],
          [join(rendered, `${base}-terms.pdf`), docxMargin, `${base}-terms-docx`],
        ]) {
          const pages = pdfWords(path);
          pageImages(path, shot);
          assert.deepEqual(layoutProblems(pages, margin), [], `${shot} (${name})`);
          const joined = pages[0].words.map((w) => w.text).join("");
          assert.ok(joined.includes(name.replace(/ /g, "")), `the whole name on the first page of ${shot}`);
        }
      }
    },
  );

  step("at 800 × 600 the 70-character names are whole on the trust list and the detail page", async (app) => {
    /** Where the element showing `name` is clipped, cut short, or drawn over another control. */
    const drawnProblems = (name) =>
      app.browser.execute((name) => {
        const problems = [];
        if (document.documentElement.scrollWidth > document.documentElement.clientWidth)
          problems.push("the page scrolls sideways");
        const shown = [...document.querySelectorAll("h1, h2, h3, h4, p, span, a, button")].filter(
          (el) => el.textContent.trim() === name && el.getClientRects().length > 0,
        );
        if (shown.length === 0) problems.push("the name is not shown whole in one element");
        const controls = [...document.querySelectorAll("button, a, input, select")];
        for (const el of shown) {
          const r = el.getBoundingClientRect();
          if (el.scrollWidth > el.clientWidth + 1 && el.clientWidth > 0) problems.push(`<${el.tagName}> is clipped`);
          if (r.left < 0 || r.right > window.innerWidth) problems.push(`<${el.tagName}> passes the window's edge`);
          for (const c of controls) {
            if (c === el || c.contains(el) || el.contains(c)) continue;
            const o = c.getBoundingClientRect();
            if (o.width === 0 || o.height === 0) continue;
            const across = Math.min(r.right, o.right) - Math.max(r.left, o.left);
            const down = Math.min(r.bottom, o.bottom) - Math.max(r.top, o.top);
            if (across > 1 && down > 1)
              problems.push(`<${el.tagName}> lies over "${c.textContent.trim() || c.ariaLabel}"`);
          }
        }
        return problems;
      }, name);
    await app.browser.setWindowSize(800, 600);
    await app.browser.waitUntil(() => app.browser.execute(() => window.innerWidth < 840), {
      timeout: 5000,
      timeoutMsg: "the window did not become 800 wide",
    });
    const trusts = (await app.invoke("get_trusts", {})).filter((t) => t.name.length === 70);
    assert.equal(trusts.length, 2);
    for (const [i, trust] of trusts.entries()) {
      await app.click("button", "Trusts");
      await app.find("heading", "All Trusts");
      const card = await app.find("button", `View ${trust.name}`);
      await card.scrollIntoView({ block: "center" });
      await app.screenshot(`long-name-${i + 1}-trust-list-800x600`);
      assert.deepEqual(await drawnProblems(trust.name), [], `the trust list (${trust.name})`);
      await go(app, `/trusts/${trust.id}`);
      await app.find("heading", trust.name);
      await app.screenshot(`long-name-${i + 1}-detail-800x600`);
      assert.deepEqual(await drawnProblems(trust.name), [], `the detail page (${trust.name})`);
    }
    await app.browser.setWindowSize(1200, 800);
  });

  step("a 200-character name without a space: the header keeps it whole, Lock and the tabs usable", async (app) => {
    const name = `${"Abcdefghijklmnopqrstuvwxyz0123456789".repeat(5)}Wxyz${"Q".repeat(16)}`;
    assert.equal(name.length, 200);
    const made = await createSampleTrust(app, name);
    /** What in the header or the first tab card is clipped, out of the window, or covered. */
    const headerProblems = () =>
      app.browser.execute(() => {
        const problems = [];
        const root = document.documentElement;
        if (root.scrollWidth > root.clientWidth) problems.push("the page scrolls sideways");
        const title = document.querySelector("header h1");
        const lock = [...document.querySelectorAll("header button")].find((b) => b.title === "Lock App");
        const card = [...document.querySelectorAll("main button")].find((b) => /Beneficiaries/.test(b.textContent));
        if (title.scrollWidth > title.clientWidth + 1) problems.push("the title is clipped");
        for (const [what, el] of [
          ["the title", title],
          ["Lock", lock],
          ["the Beneficiaries tab card", card],
        ]) {
          if (!el) {
            problems.push(`${what} is not drawn`);
            continue;
          }
          el.scrollIntoView({ block: "nearest" });
          const r = el.getBoundingClientRect();
          if (r.left < 0 || r.right > window.innerWidth) problems.push(`${what} passes the window's edge`);
          if (el !== title) {
            const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            if (!el.contains(hit)) problems.push(`${what} is covered by <${hit?.tagName}>`);
          }
        }
        if (lock && title && lock.getBoundingClientRect().left < title.getBoundingClientRect().right - 1)
          problems.push("the title runs under Lock");
        window.scrollTo(0, 0);
        return problems;
      });
    await go(app, `/trusts/${made.trust.id}`);
    await app.find("heading", name);
    for (const [width, height] of [
      [800, 600],
      [1280, 800],
    ]) {
      await app.browser.setWindowSize(width, height);
      await app.browser.waitUntil(() => app.browser.execute((w) => Math.abs(window.innerWidth - w) < 40, width), {
        timeout: 5000,
        timeoutMsg: `the window did not become ${width} wide`,
      });
      for (const scheme of ["light", "dark"]) {
        if (scheme === "dark") await app.click("button", "Switch to Dark Mode");
        await app.screenshot(`long-unbroken-name-${width}x${height}-${scheme}`);
        assert.deepEqual(await headerProblems(), [], `${width} × ${height}, ${scheme}`);
        if (scheme === "dark") await app.click("button", "Switch to Light Mode");
      }
    }
    await (await tabCard(app, "Beneficiaries")).click();
    await app.find("button", "+ Add Beneficiary");
    await app.browser.setWindowSize(1200, 800);
  });
});
