// The four exports of the terms tab through preset save-dialog answers, each with "Keep
// Hidden"/"Reveal All" (the certificate with its tax-ID variant), checked in the files
// themselves: pdftotext for the PDFs, the DOCX's word/document.xml, the JSON's members.
// Hidden means masked: neither the clear value nor its stored (encrypted) form appears.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { journey } from "../lib/journey.mjs";
import { workDir } from "../lib/rig.mjs";
import { setUpAndUnlock } from "../lib/flows.mjs";
import { createSampleTrust } from "../lib/sample.mjs";

const TAX_ID = "12-3456789";
let sample;
let files;
let storedForms = [];

const pdfText = (path) => execFileSync("pdftotext", ["-layout", path, "-"], { encoding: "utf8" });
const docxText = (path) =>
  execFileSync("unzip", ["-p", path, "word/document.xml"], { encoding: "utf8" })
    .replace(/<\/w:p>/g, "\n")
    .replace(/<[^>]+>/g, "")
    .replace(/&amp;/g, "&")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'");
const jsonText = (path) => {
  const doc = JSON.parse(readFileSync(path, "utf8"));
  return { doc, text: JSON.stringify(doc) };
};

/** Every protected value of the sample, in the clear. */
const clearValues = () => [
  sample.grantor.email,
  sample.grantor.address,
  sample.beneficiary.email,
  sample.beneficiary.address,
];

function assertHidden(text, what) {
  for (const value of clearValues())
    assert.ok(!text.includes(value), `${what}: "${value}" is shown although hidden was chosen`);
  for (const stored of storedForms)
    assert.ok(!text.includes(stored), `${what}: a stored (encrypted) value leaked: ${stored.slice(0, 24)}...`);
  assert.match(text, /\*{4}/, `${what}: masked values show as asterisks`);
}

function assertRevealed(text, what) {
  for (const value of [sample.grantor.address, "Sacramento, CA 95814"])
    assert.ok(text.includes(value), `${what}: "${value}" is missing although Reveal All was chosen`);
  for (const stored of storedForms) assert.ok(!text.includes(stored), `${what}: a stored (encrypted) value leaked`);
}

/** Runs one export: the button, the prompt's answer, the dialog answer, the notice. */
async function runExport(app, button, { prompt, answer, path, success }) {
  await app.queueDialogs(path);
  await app.click("button", button);
  const dialog = await app.dialog(prompt);
  await app.click("button", answer, { within: dialog });
  const notice = await app
    .dialog(path === null ? "__never__" : "Export Complete", { timeout: path === null ? 1500 : 15000 })
    .catch((e) => {
      if (path === null) return null;
      throw e;
    });
  if (notice) {
    await app.waitForText(success, { within: notice });
    await app.click("button", "OK", { within: notice });
    await app.waitGone("dialog", "Export Complete");
  }
  return (await app.dialogHistory()).at(-1);
}

journey("exports", (step) => {
  step("set up a sample trust with a tax id and open its terms tab", async (app) => {
    files = workDir("exports");
    await setUpAndUnlock(app);
    sample = await createSampleTrust(app, "Export Trust");
    await app.invoke("set_trust_tax_id", { trustId: sample.trust.id, taxId: TAX_ID });
    // The stored forms of the protected values, as the full backup copies them.
    const backupPath = join(files, "stored-forms.json");
    await app.invoke("export_full_backup", { outputPath: backupPath });
    const backup = readFileSync(backupPath, "utf8");
    storedForms = [...backup.matchAll(/"(?:email|address|phone)"\s*:\s*"([^"]{16,})"/g)].map((m) => m[1]);
    assert.ok(storedForms.length >= 4, "the backup holds the encrypted personal fields");
    await app.click("button", "Trusts");
    await app.click("button", /^View /);
    await app.click("button", /^Terms\b.*\d+ items$/);
    await app.find("button", "Export Terms PDF");
  });

  step("a cancelled save dialog exports nothing and leaves the buttons enabled", async (app) => {
    const asked = await runExport(app, "Export Terms PDF", {
      prompt: "Export Sensitive Data",
      answer: "Keep Hidden (****)",
      path: null,
    });
    assert.equal(asked.title, "Save Trust Terms PDF");
    for (const label of ["Export Terms PDF", "Export Certificate", "Export DOCX", "Export JSON"]) {
      assert.equal(await (await app.find("button", label)).isEnabled(), true, `${label} is enabled again`);
    }
  });

  step("the prompt shows its texts and a backdrop click runs nothing", async (app) => {
    const before = (await app.dialogHistory()).length;
    await app.click("button", "Export DOCX");
    const dialog = await app.dialog("Export Sensitive Data");
    await app.waitForText(
      "Would you like to reveal masked sensitive data (emails, phone numbers, addresses, account numbers) in the export, or keep them hidden?",
      { within: dialog },
    );
    await app.screenshot("export-prompt");
    // A real click near the window's left edge lands on the dimmed backdrop.
    await app.browser.action("pointer").move({ x: 20, y: 500, origin: "viewport" }).down().up().perform();
    await app.waitGone("dialog", "Export Sensitive Data");
    assert.equal((await app.dialogHistory()).length, before, "no save dialog after closing the prompt");
  });

  for (const [label, kind, title, filter, success, read] of [
    [
      "Export Terms PDF",
      "pdf",
      "Save Trust Terms PDF",
      { name: "PDF Documents", extensions: ["pdf"] },
      "PDF exported successfully.",
      pdfText,
    ],
    [
      "Export DOCX",
      "docx",
      "Save Trust Terms DOCX",
      { name: "Word Documents", extensions: ["docx"] },
      "DOCX exported successfully.",
      docxText,
    ],
    [
      "Export JSON",
      "json",
      "Save Trust Terms JSON",
      { name: "JSON Files", extensions: ["json"] },
      "JSON exported successfully.",
      (p) => jsonText(p).text,
    ],
  ]) {
    step(`${label}: Keep Hidden masks, Reveal All shows the values`, async (app) => {
      const hiddenPath = join(files, `hidden.${kind}`);
      const asked = await runExport(app, label, {
        prompt: "Export Sensitive Data",
        answer: "Keep Hidden (****)",
        path: hiddenPath,
        success,
      });
      assert.equal(asked.title, title);
      assert.match(asked.defaultPath, new RegExp(`^trust_terms_\\d{4}-\\d{2}-\\d{2}T\\d{2}-\\d{2}-\\d{2}\\.${kind}$`));
      assert.deepEqual(asked.filters, [filter]);
      const hidden = read(hiddenPath);
      assert.ok(hidden.includes("Export Trust"), `the ${kind} holds the trust's name`);
      assertHidden(hidden, `${kind} kept hidden`);

      const revealedPath = join(files, `revealed.${kind}`);
      await runExport(app, label, {
        prompt: "Export Sensitive Data",
        answer: "Reveal All",
        path: revealedPath,
        success,
      });
      assertRevealed(read(revealedPath), `${kind} revealed`);
    });
  }

  step("the JSON export's members", async () => {
    for (const name of ["hidden.json", "revealed.json"]) {
      const { doc } = jsonText(join(files, name));
      assert.deepEqual(Object.keys(doc).sort(), [
        "generated_at",
        "state",
        "terms",
        "trust_id",
        "trust_name",
        "trust_type",
      ]);
      assert.deepEqual(
        [doc.trust_id, doc.trust_name, doc.trust_type, doc.state],
        [sample.trust.id, "Export Trust", "living", "CA"],
      );
    }
    assert.ok(!jsonText(join(files, "hidden.json")).doc.terms.includes(sample.grantor.address));
    assert.ok(jsonText(join(files, "revealed.json")).doc.terms.includes(sample.grantor.address));
  });

  step("the certificate with two more powers ticked, masked and then revealed tax id", async (app) => {
    await app.click("checkbox", "Borrow Money");
    await app.click("checkbox", "Tax Matters");
    const maskedPath = join(files, "certificate-masked.pdf");
    const asked = await runExport(app, "Export Certificate", {
      prompt: "Certificate of Trust — Tax ID",
      answer: "Keep Masked (****)",
      path: maskedPath,
      success: "Certificate exported successfully.",
    });
    assert.equal(asked.title, "Save Certificate PDF");
    assert.match(asked.defaultPath, /^trust_certificate_\d{4}-\d{2}-\d{2}T\d{2}-\d{2}-\d{2}\.pdf$/);
    const masked = pdfText(maskedPath);
    assert.ok(!masked.includes(TAX_ID), "the tax id is masked");
    assert.ok(masked.includes("6789"), "the masked tax id keeps its last digits");
    // The powers in the order ticked: the two defaults, then Borrow Money, then Tax Matters.
    const powers = masked.replace(/\s+/g, " ");
    const at = ["Buy, sell", "Open, maintain", "Borrow money", "Handle tax matters"].map((p) => powers.indexOf(p));
    assert.ok(
      at.every((i) => i >= 0),
      `all four ticked powers are listed: ${at}`,
    );
    assert.deepEqual(
      [...at].sort((a, b) => a - b),
      at,
      "the powers keep the order they were ticked in",
    );

    const revealedPath = join(files, "certificate-revealed.pdf");
    await runExport(app, "Export Certificate", {
      prompt: "Certificate of Trust — Tax ID",
      answer: "Reveal Tax ID",
      path: revealedPath,
      success: "Certificate exported successfully.",
    });
    assert.ok(pdfText(revealedPath).includes(TAX_ID), "the revealed certificate shows the tax id");
  });

  step("Keep Hidden after a revealing export hides again", async (app) => {
    const path = join(files, "hidden-again.pdf");
    await runExport(app, "Export Terms PDF", {
      prompt: "Export Sensitive Data",
      answer: "Keep Hidden (****)",
      path,
      success: "PDF exported successfully.",
    });
    assertHidden(pdfText(path), "pdf hidden after a reveal");
  });
});
