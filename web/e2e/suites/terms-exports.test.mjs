// The exports of the terms tab with what the other export suite leaves out: the asset
// schedules and the document exhibit (an encrypted account number masked or revealed), the
// certificate with exactly two powers and with none (its printed lines), its masked and
// revealed tax id and trustee address, a failed export's notice with the native error text,
// a cancelled dialog that runs no export at all, and the notice of a PDF with a character no
// installed font has.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { journey } from "../lib/journey.mjs";
import { workDir } from "../lib/rig.mjs";
import { isOn, setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";
import {
  CIPHERTEXT,
  closeNotice,
  docxText,
  exportThrough,
  openTermsTab,
  pdfPages,
  pdfText,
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
});
