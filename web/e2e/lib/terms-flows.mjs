// Steps of the terms, clause and amendment suites: reaching a trust's terms tab as a user
// does, typing into the badge editor, watching what the native half stores while the user
// types, and reading the exported documents back as text.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";

/** Opens a trust's page from the trust list (its card's "View" button). */
export async function openTrust(app, name) {
  await app.click("button", "Trusts");
  // The list may draw again while it loads: find the card and press its button in one go.
  await app.browser.waitUntil(
    () =>
      app.browser.execute((name) => {
        const heading = Array.from(document.querySelectorAll("li h3")).find((h) => h.textContent.trim() === name);
        const view = heading
          ? Array.from(heading.closest("li").querySelectorAll("button")).find((b) => b.textContent.trim() === "View")
          : null;
        if (!view) return false;
        view.click();
        return true;
      }, name),
    { timeout: 10000, interval: 100, timeoutMsg: `no trust card named "${name}" with a View button` },
  );
  await app.find("navigation", "Trust sections", { timeout: 15000 });
}

/**
 * Waits until the terms panel shows the trust's terms, read and drawn. Until then it holds one
 * line, and the text arriving pushes everything below it down: a press aimed at a control there
 * (step 3's "Save & Complete Trust") would land on the terms instead.
 */
export async function waitForTermsShown(app) {
  await app.browser.waitUntil(
    () =>
      app.browser.execute(() => {
        const text = document.querySelector('[role=region][aria-label="Terms text"]')?.textContent.trim() ?? "";
        return text !== "" && !text.startsWith("No terms generated yet.");
      }),
    { timeout: 15000, interval: 100, timeoutMsg: "the terms panel never showed the trust's terms" },
  );
}

/** The tab card of the trust page whose title is `title` (its name also holds its count). */
export function tabCard(app, title, role = "button") {
  return app.find(role, new RegExp(`^${title} \\d+ items$`));
}

/** Opens a trust's terms tab; returns the terms section (the panel's "Trust Document" part). */
export async function openTermsTab(app, name) {
  await openTrust(app, name);
  await (await tabCard(app, "Terms")).click();
  await app.find("checkbox", "Mark as Notarized");
  return app.find("region", "Trust Document");
}

/** What the native half holds for the trust now. */
export function storedTrust(app, id) {
  return app.invoke("get_trust", { id });
}

/** The trust's stored clause configuration, parsed. */
export async function storedClauses(app, trustId) {
  const reply = await app.invoke("get_trust_clause_configs", { trustId });
  const outer = typeof reply === "string" ? JSON.parse(reply) : reply;
  return JSON.parse(outer.clauses);
}

/**
 * Starts asking the native half `cmd` every 200 ms from inside the page and keeps each reply
 * that differs from the one before, with the time it was first seen. `stop()` ends the
 * watch and returns [{at, value}] (the first entry is the state when the watch began).
 */
export async function watchCommand(app, cmd, args) {
  const name = `w${Date.now()}${Math.random().toString(36).slice(2, 6)}`;
  await app.browser.execute(
    (name, cmd, args) => {
      const all = (window.__e2eWatches ??= {});
      const rec = (all[name] = { seen: [], stopped: false, busy: false });
      const tick = async () => {
        if (rec.stopped) return;
        try {
          const reply = String(await window.webkit.messageHandlers.ipc.postMessage({ cmd, args }));
          const last = rec.seen.at(-1);
          if (!last || last.reply !== reply) rec.seen.push({ at: Date.now(), reply });
        } catch (e) {
          rec.seen.push({ at: Date.now(), reply: JSON.stringify({ watchError: String(e) }) });
        }
        rec.timer = setTimeout(tick, 200);
      };
      void tick();
    },
    name,
    cmd,
    args,
  );
  // The first reply is the state before anything happens.
  await app.browser.waitUntil(() => app.browser.execute((name) => window.__e2eWatches[name].seen.length > 0, name), {
    timeout: 5000,
    interval: 50,
  });
  return {
    /** The page's clock, for comparing with the times of the replies. */
    now: () => app.browser.execute(() => Date.now()),
    /** The replies seen so far, each once, with the page time it was first seen. */
    seen: () => readWatch(app, name, false),
    /** Stops the watch; the replies it saw. */
    stop: () => readWatch(app, name, true),
  };
}

async function readWatch(app, name, stop) {
  const seen = await app.browser.execute(
    (name, stop) => {
      const rec = window.__e2eWatches[name];
      if (stop) {
        rec.stopped = true;
        clearTimeout(rec.timer);
      }
      return rec.seen;
    },
    name,
    stop,
  );
  return seen.map(({ at, reply }) => {
    let value = JSON.parse(reply);
    if (typeof value === "string" && /^[[{]/.test(value)) value = JSON.parse(value);
    return { at, value };
  });
}

/** Puts the caret at the end of an editable element's text (before the editor's end mark). */
export async function caretToEnd(app, el) {
  await app.browser.execute((el) => {
    el.focus();
    const range = document.createRange();
    let last = el.lastChild;
    while (last && last.nodeName === "BR" && last.previousSibling) last = last.previousSibling;
    if (last && last.nodeType === Node.TEXT_NODE) range.setStart(last, last.textContent.length);
    else if (last) range.setStartAfter(last);
    else range.setStart(el, 0);
    range.collapse(true);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }, el);
}

/** Types each character as a key press, `gapMs` apart; returns the page time of the last key. */
export async function typeSlowly(app, chars, gapMs) {
  // The page notes when each key arrived: a busy machine can return from the driver's call
  // long after, and a time read then would shorten every delay measured from it.
  await app.browser.execute(() => {
    if (window.__e2eKeyClock) return;
    window.__e2eKeyClock = true;
    document.addEventListener("keydown", () => (window.__e2eLastKeyAt = Date.now()), true);
  });
  await app.pressKeys(chars, gapMs);
  return app.browser.execute(() => window.__e2eLastKeyAt);
}

/** The card of one clause in the clause editor, found by the name it shows. */
export async function clauseCard(app, dialog, name) {
  let card = null;
  await app.browser
    .waitUntil(
      async () => {
        card = await app.browser.execute(
          (dialog, name) =>
            Array.from(dialog.querySelectorAll("article")).find((a) => {
              const id = a.getAttribute("aria-labelledby");
              const label = id ? document.getElementById(id) : null;
              return label && label.textContent.trim() === name;
            }) ?? null,
          dialog,
          name,
        );
        return card !== null;
      },
      { timeout: 10000, interval: 100 },
    )
    .catch(() => {
      throw new Error(`no clause card named "${name}" in the clause editor`);
    });
  return app.browser.$(card);
}

/** Waits until `read()` satisfies `ok` and returns that value. */
export async function eventually(read, ok, { timeout = 10000, message = "the condition never held" } = {}) {
  let value;
  const deadline = Date.now() + timeout;
  for (;;) {
    value = await read();
    if (ok(value)) return value;
    if (Date.now() > deadline) {
      assert.fail(`${message}; last value: ${JSON.stringify(value)?.slice(0, 400)}`);
    }
    await sleep(100);
  }
}

/** The text of a PDF as pdftotext reads it (layout kept, so lines stay lines). */
export function pdfText(path) {
  return execFileSync("pdftotext", ["-layout", path, "-"], { encoding: "utf8", timeout: 10000 });
}

/** The number of pages of a PDF. */
export function pdfPages(path) {
  const info = execFileSync("pdfinfo", [path], { encoding: "utf8", timeout: 10000 });
  return Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]);
}

/** The text of a DOCX: the runs of word/document.xml, one paragraph per line. */
export function docxText(path) {
  const xml = execFileSync("unzip", ["-p", path, "word/document.xml"], { encoding: "utf8", timeout: 10000 });
  return xml
    .split(/<\/w:p>/)
    .map((p) =>
      Array.from(p.matchAll(/<w:t(?:\s[^>]*)?>([^<]*)<\/w:t>/g), (m) => m[1])
        .join("")
        .replace(/&lt;/g, "<")
        .replace(/&gt;/g, ">")
        .replace(/&quot;/g, '"')
        .replace(/&apos;/g, "'")
        .replace(/&amp;/g, "&"),
    )
    .join("\n");
}

/** A run of Base64 long enough to be an encrypted field value (nonce, text and tag). */
export const CIPHERTEXT = /[A-Za-z0-9+/]{36,}={0,2}/;

/**
 * Runs one export of the terms tab as a user does: the button, the reveal prompt's answer
 * (`answer`, a button of the prompt titled `prompt`), then the save dialog answered with
 * `path` (null: cancelled). Returns the options the save dialog was opened with.
 */
export async function exportThrough(app, button, { prompt, answer, path }) {
  const asked = (await app.dialogHistory()).length;
  await app.queueDialogs(path);
  await app.click("button", button);
  const dialog = await app.dialog(prompt);
  await app.click("button", answer, { within: dialog });
  await app.waitGone("dialog", prompt);
  await app.browser.waitUntil(async () => (await app.dialogHistory()).length > asked, {
    timeout: 10000,
    timeoutMsg: "the save dialog was never asked for",
  });
  return (await app.dialogHistory()).at(-1);
}

/** Opens the clause editor from the terms section and waits for its clauses. */
export async function openClauses(app) {
  const section = await app.find("region", "Trust Document");
  await app.click("button", "+/- Clauses", { within: section });
  const dialog = await app.dialog("Add/Remove Clauses");
  await app.browser.waitUntil(async () => !(await app.text(dialog)).includes("Loading clauses..."), {
    timeout: 10000,
    timeoutMsg: "the clauses never loaded",
  });
  return dialog;
}

/** Waits for the result notice titled `title`, checks its message, and closes it with OK. */
export async function closeNotice(app, title, message) {
  const notice = await app.dialog(title, { timeout: 15000 });
  const text = await app.waitForText(message, { within: notice });
  await app.click("button", "OK", { within: notice });
  await app.waitGone("dialog", title);
  return text;
}
