// Interface page benchmarks in the real window against the real native half, each a ratio
// measured in the same run from the medians of several repetitions:
//   - a trust's detail page opened with 100 and with 1,000 beneficiaries, from the history
//     push until every record card is drawn, each against its static floor (target <= 1.5x),
//     and 1,000 against 100 (target <= 10x: linear);
//   - a search keystroke in a list of 1,000 trusts until the next frame, against the static
//     floor of the resulting list (target <= 1.5x), and how many bridge calls it makes
//     (target: none, the list filters what it already holds);
//   - the terms tab opened, against the static floor of the same page (target <= 1.5x);
//   - one write on the detail page (save an edited record, delete one, reveal one value) in a
//     1,000-record trust against the same in a 10-record trust (target <= 2x);
//   - a keystroke in the terms editor holding 60 KB against 1 KB (target <= 2x), from the key
//     event to the next animation frame.
//
// The static floor of a page: the markup and stylesheet that the app's page ends up with,
// taken from the app's own document once it is drawn, without any script, loaded in the same
// window from the same scheme (so the same stylesheet) and timed the same way: from putting
// the markup into the document until two animation frames later. It is what this engine on
// this machine needs for that markup; the floor is also timed without colour emoji and without
// shadows, to show what those cost.
//
// Run it on the optimised build under a display and a session bus with a keyring, e.g.
//   scripts/bench-ui            (the start-up benchmark, then this one)
// Options: --runs N (repetitions, 7 unless given); --only PART,... to measure some of the parts
// detail, search, editor, terms, writes (each with the data it needs).
//
// The data are made through the app's own commands from the page, in a fresh data folder.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/run.hpp"
#include "shell/scheme.hpp"
#include "support/json.hpp"

namespace {

namespace fs = std::filesystem;
using vellacorde::Json;

// Used at both ends of the run: set_passphrase stores it in the data folder before the app starts,
// and main puts it into the page script, which types it into the lock screen. If the two differed,
// the script would wait for the unlocked frame until its 60-second limit and the run would fail.
const char kPassphrase[] = "Bench-passphrase-1!";

// One async function run in the page: it unlocks through the lock screen, makes the data
// through the bridge, drives the screens and returns its timings as a JSON text.
const char kScript[] = R"JS(
const ipc = window.webkit.messageHandlers.ipc;
const post = ipc.postMessage.bind(ipc);
const call = async (cmd, args = {}) => JSON.parse(String(await post({ cmd, args })));

// Every bridge call the page makes while `counting` is on is counted (on the prototype, so
// the handler object the page looks up each time is covered).
let counting = false, calls = 0;
const proto = Object.getPrototypeOf(ipc);
const original = proto.postMessage;
let seen = [];
proto.postMessage = function (...a) {
  const reply = original.apply(this, a);
  if (counting) {
    calls++;
    const call = { cmd: a[0]?.cmd, start: now() };
    seen.push(call);
    Promise.resolve(reply).finally(() => { call.ms = now() - call.start; });
  }
  return reply;
};

const now = () => performance.now();
const frame = () => new Promise((r) => requestAnimationFrame(() => r(now())));
const painted = async () => { await frame(); return frame(); };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => { const s = [...v].sort((a, b) => a - b), n = s.length;
  return n % 2 ? s[n >> 1] : (s[n / 2 - 1] + s[n / 2]) / 2; };

// Resolves once pred() holds, checked on every change of the document.
const until = (pred, what, ms = 60000) => new Promise((resolve, reject) => {
  const v = pred();
  if (v) return resolve(v);
  const timer = setTimeout(() => { o.disconnect(); reject(new Error("timed out waiting for " + what)); }, ms);
  const o = new MutationObserver(() => {
    const r = pred();
    if (r) { clearTimeout(timer); o.disconnect(); resolve(r); }
  });
  o.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
});
const button = (text) => [...document.querySelectorAll("button")].find(
  (b) => b.textContent.trim() === text || b.title === text);
const sectionCard = (title) => [...document.querySelectorAll('nav[aria-label="Trust sections"] button')]
  .find((b) => b.querySelector(".font-medium")?.textContent === title);
const setValue = (input, value) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
  input.dispatchEvent(new Event("input", { bubbles: true }));
};
const go = (path) => { history.pushState({}, "", path); dispatchEvent(new PopStateEvent("popstate")); };

// Unlocking through the lock screen, as the user does.
const field = await until(() => [...document.querySelectorAll("label")]
  .find((l) => l.textContent.trim() === "Passphrase")?.control, "the lock screen");
setValue(field, passphrase);
(await until(() => { const b = button("Unlock"); return b && !b.disabled ? b : null; }, "the Unlock button")).click();
await until(() => button("Lock App"), "the unlocked frame");

const person = (name) => ({ name, email: "person@example.com", phone: "(555) 123-4567",
  address: "7 Pine Road", city: "Sacramento", state: "CA", zip: "95814",
  relationship: "Child", percentage: 0.1, is_primary: false, conditions: null });
const trust = (name) => call("create_trust", { name, trustType: "living", state: "CA", effectiveDate: "2024-05-01" });
async function inBatches(count, make) {
  for (let i = 0; i < count; i += 50) {
    const batch = [];
    for (let j = i; j < Math.min(count, i + 50); j++) batch.push(make(j));
    await Promise.all(batch);
  }
}
const pad = (i) => String(i).padStart(4, "0");
const beneficiaries = (trustId, n) => inBatches(n, (i) => call("create_entity", {
  entityType: "beneficiary", trustId, name: `Beneficiary ${pad(i)}`, data: person(`Beneficiary ${pad(i)}`) }));

const tiny = await trust("Bench Tiny Trust");
const small = await trust("Bench Small Trust");
const large = await trust("Bench Large Trust");
const short = await trust("Bench Short Terms Trust");
const long = await trust("Bench Long Terms Trust");
await beneficiaries(tiny.id, 10);
await beneficiaries(small.id, 100);
await beneficiaries(large.id, 1000);
if (want("search")) await inBatches(995, (i) => trust(`Filler Trust ${pad(i)}`));

// Terms with a placeholder now and then, as the generated ones have.
const termsOf = (size) => {
  let text = "", n = 0;
  while (text.length < size) {
    n++;
    text += `Article ${n}. The trustee of {{trust_name}} shall hold, manage and distribute the trust estate for the benefit of the beneficiaries named in this instrument, with every power the law grants a trustee.\n\n`;
  }
  return text.slice(0, size);
};
if (want("editor")) {
  await call("update_trust_terms", { trustId: short.id, terms: termsOf(1000) });
  await call("update_trust_terms", { trustId: long.id, terms: termsOf(60000) });
}

const out = { runs, floors: {} };

// The page as drawn, for its static floor: the whole document without its scripts.
function capture(name) {
  if (out.floors[name]) return;
  const copy = document.documentElement.cloneNode(true);
  copy.querySelectorAll("script").forEach((s) => s.remove());
  out.floors[name] = { html: "<!doctype html>\n" + copy.outerHTML, elements: document.body.querySelectorAll("*").length };
}

// Leaves for the dashboard and waits until it is drawn, so every timing starts from the same screen.
async function home() {
  go("/");
  await until(() => !document.querySelector('nav[aria-label="Trust sections"]') && button("Lock App"), "the dashboard");
  await painted();
}

// 1. The detail page, from the history push until every beneficiary card is drawn.
const cardCount = () => document.querySelectorAll('article[aria-label^="Beneficiary "]').length;
async function openDetail(id, n, floor) {
  await home();
  const t0 = now();
  go(`/trusts/${id}`);
  (await until(() => sectionCard("Beneficiaries"), "the detail page")).click();
  await until(() => cardCount() === n, `${n} record cards`);
  const t1 = await painted();
  if (floor) capture(floor);
  return t1 - t0;
}
if (want("detail")) {
out.detail = { small: [], large: [] };
await openDetail(small.id, 100); await openDetail(large.id, 1000); // warm-up
for (let r = 0; r < runs; r++) {
  out.detail.small.push(await openDetail(small.id, 100, "detailSmall"));
  out.detail.large.push(await openDetail(large.id, 1000, "detailLarge"));
}
}

// 2. A search keystroke in the list of 1,000 trusts.
if (want("search")) {
go("/trusts");
const viewCount = () => [...document.querySelectorAll("button")].filter((b) => b.textContent.trim() === "View").length;
await until(() => viewCount() === 1000, "1,000 trust cards");
// Looked up each time: the list may redraw its toolbar once its read has come in.
const search = () => document.querySelector('input[placeholder="Search by name..."]');
await painted();
out.search = { times: [], calls: [], shown: 0 };
for (let r = -1; r < runs; r++) {
  calls = 0; counting = true;
  const t0 = now();
  const input = search();
  input.dispatchEvent(new KeyboardEvent("keydown", { key: "7", bubbles: true }));
  setValue(input, "7");
  input.dispatchEvent(new KeyboardEvent("keyup", { key: "7", bubbles: true }));
  const t1 = await frame();
  await sleep(300); // a late (debounced) read would be counted too
  counting = false;
  if (r >= 0) { out.search.times.push(t1 - t0); out.search.calls.push(calls); capture("search"); }
  out.search.shown = viewCount();
  setValue(search(), "");
  await until(() => viewCount() === 1000, "the whole list again");
  await painted();
}

}

// 3. A keystroke in the terms editor, 60 KB against 1 KB.
async function openEditor(id, size) {
  await home();
  go(`/trusts/${id}`);
  (await until(() => sectionCard("Terms"), "the detail page")).click();
  (await until(() => button("Edit Document"), "the Edit Document button")).click();
  const editor = await until(() => {
    const e = document.querySelector('[role="textbox"][contenteditable="true"]');
    return e && e.textContent.length >= size * 0.9 ? e : null;
  }, "the terms editor");
  editor.focus();
  const range = document.createRange();
  range.selectNodeContents(editor);
  range.collapse(false);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  await painted();
  return editor;
}
// Each key is pressed just after a frame was drawn, as typing lands at any point of a frame,
// so "until the next frame" is the frame interval unless the key's work makes it miss one.
// The key's own handling (the editor's listeners, run synchronously) is kept as well.
async function keystrokes(editor, count, into) {
  for (let k = -3; k < count; k++) {
    await frame();
    await sleep(0);
    const t0 = now();
    editor.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
    document.execCommand("insertText", false, "a");
    editor.dispatchEvent(new KeyboardEvent("keyup", { key: "a", bubbles: true }));
    const handled = now();
    const t1 = await frame();
    if (k >= 0) { into.frame.push(t1 - t0); into.handled.push(handled - t0); }
    await sleep(30);
  }
}
if (want("editor")) {
out.editor = { short: { frame: [], handled: [] }, long: { frame: [], handled: [] } };
const keys = Math.max(10, runs * 2);
for (let round = 0; round < 2; round++) {
  await keystrokes(await openEditor(short.id, 1000), keys / 2, out.editor.short);
  await keystrokes(await openEditor(long.id, 60000), keys / 2, out.editor.long);
}

}

// 4. The terms tab of the 1,000- and the 100-record trust (the command alone for comparison).
if (want("terms")) {
const generated = await call("generate_terms_command", { trustId: large.id });
const panelText = () => [...document.querySelectorAll("section")]
  .find((s) => s.querySelector("h3")?.textContent === "Trust Document")
  ?.querySelector(".whitespace-pre-wrap")?.textContent;
const smallText = await call("generate_terms_command", { trustId: small.id });
out.terms = { tab: [], smallTab: [], command: [], calls: [], chars: generated.length };
for (let r = -1; r < runs; r++) {
  await home();
  go(`/trusts/${large.id}`);
  const card = await until(() => sectionCard("Terms"), "the detail page");
  await painted();
  calls = 0; seen = []; counting = true;
  const t0 = now();
  card.click();
  await until(() => panelText() === generated, "the generated terms");
  const t1 = await painted();
  counting = false;
  if (r >= 0) capture("termsLarge");
  const c0 = now();
  await call("generate_terms_command", { trustId: large.id });
  const c1 = now();
  // The same tab of the 100-record trust, to show how much of the time grows with the records.
  await home();
  go(`/trusts/${small.id}`);
  const smallCard = await until(() => sectionCard("Terms"), "the detail page");
  await painted();
  const s0 = now();
  smallCard.click();
  await until(() => panelText() === smallText, "the generated terms");
  const s1 = await painted();
  if (r >= 0) capture("termsSmall");
  if (r >= 0) {
    out.terms.smallTab.push(s1 - s0);
    out.terms.tab.push(t1 - t0);
    out.terms.command.push(c1 - c0);
    out.terms.calls = seen.map((c) => ({ cmd: c.cmd, at: c.start - t0, ms: c.ms ?? -1 }));
  }
}
}

// 5. One write on the detail page's beneficiary list, in the 10- and in the 1,000-record
// trust; the page is opened anew for each round, so each round starts from the same list.
const card = (name) => document.querySelector(`article[aria-label="${name}"]`);
const inCard = (name, text) => [...(card(name)?.querySelectorAll("button") ?? [])]
  .find((b) => b.textContent.trim() === text || b.title === text);
const control = (text) => [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === text)?.control;
const setText = (el, value) => {
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value").set.call(el, value);
  el.dispatchEvent(new Event("input", { bubbles: true }));
};
async function openList(id, n) {
  await home();
  go(`/trusts/${id}`);
  (await until(() => sectionCard("Beneficiaries"), "the detail page")).click();
  await until(() => cardCount() === n, `${n} record cards`);
  await painted();
}
if (want("writes")) {
out.writes = {};
for (const key of ["tiny", "large"]) out.writes[key] = { save: [], remove: [], reveal: [] };
for (let r = -1; r < runs; r++) {
  for (const [key, trustId, n] of [["tiny", tiny.id, 10], ["large", large.id, 1000]]) {
    const into = out.writes[key];
    await openList(trustId, n);

    // Reveal one value: the click until the value is drawn in full.
    let t0 = now();
    inCard("Beneficiary 0003", "Toggle reveal").click();
    await until(() => card("Beneficiary 0003")?.textContent.includes("person@example.com"), "the revealed value");
    let t1 = await painted();
    if (r >= 0) into.reveal.push(t1 - t0);

    // Save an edited record: the Update click until the card shows the change and the form is gone.
    inCard("Beneficiary 0004", "Edit").click();
    const conditions = await until(() => control("Conditions (contingent)"), "the edit form");
    const text = `Edited condition ${r + 2}`;
    setText(conditions, text);
    const update = await until(() => { const b = button("Update"); return b && !b.disabled ? b : null; }, "the Update button");
    await painted();
    seen = []; counting = true;
    t0 = now();
    update.click();
    await until(() => !button("Update") && card("Beneficiary 0004")?.textContent.includes(text), "the saved record");
    t1 = await painted();
    counting = false;
    if (r >= 0) into.save.push(t1 - t0);
    // Where the save's time goes: its bridge calls, each from the Update click.
    if (r === runs - 1) into.saveCalls = seen.map((c) => ({ cmd: c.cmd, at: c.start - t0, ms: c.ms ?? -1 }));

    // Delete one: the confirmation's click until the card is gone.
    inCard("Beneficiary 0005", "Delete").click();
    const confirm = await until(() => button("Confirm"), "the confirmation");
    await painted();
    t0 = now();
    confirm.click();
    await until(() => !card("Beneficiary 0005") && cardCount() === n - 1, "the deleted record gone");
    t1 = await painted();
    if (r >= 0) into.remove.push(t1 - t0);
    // Put it back for the next round.
    await call("create_entity", { entityType: "beneficiary", trustId, name: "Beneficiary 0005", data: person("Beneficiary 0005") });
  }
}
}

await home();
return JSON.stringify(out);
)JS";

// Run in a static floor page once it has loaded: the markup put into the document anew each
// time, timed as the app's pages are, then again without colour emoji and without shadows.
const char kFloorScript[] = R"JS(
const now = () => performance.now();
const frame = () => new Promise((r) => requestAnimationFrame(() => r(now())));
const painted = async () => { await frame(); return frame(); };
let rules = -1;
try { rules = [...document.styleSheets].reduce((n, s) => n + s.cssRules.length, 0); } catch (e) {}
const body = document.body;
const markup = body.innerHTML;
const elements = body.querySelectorAll("*").length;
async function time(text) {
  const times = [];
  for (let r = -1; r < runs; r++) {
    body.replaceChildren();
    await painted();
    const t0 = now();
    body.innerHTML = text;
    const t1 = await painted();
    if (r >= 0) times.push(t1 - t0);
  }
  return times;
}
const plain = await time(markup);
const noEmoji = await time(markup.replace(/\p{Extended_Pictographic}\uFE0F?/gu, ""));
const style = document.createElement("style");
style.textContent = "*, *::before, *::after { box-shadow: none !important; }";
document.head.append(style);
const noShadow = await time(markup);
style.remove();
body.innerHTML = markup;
return JSON.stringify({ plain, noEmoji, noShadow, elements, rules });
)JS";

// The floors, in the order they are loaded.
const char *const kFloors[] = {"detailSmall", "detailLarge", "search", "termsLarge", "termsSmall"};

// The state shared by the GTK callbacks and main. It moves one way: the app's page loads and
// `started` is set, the page script fills `result`, then `floor` walks through kFloors, one page
// load and one script run at a time, until the window is closed and main reads what is left here.
struct Probe {
  GtkWindow *window = nullptr;
  WebKitWebView *view = nullptr;
  // Both scripts are complete texts, with their constants already in front, so the load handler
  // can run them as they are.
  std::string script;
  std::string floor_script;
  bool started = false;
  // Null until the app's part has finished, which is how main recognises a window that closed too
  // soon. The floor timings are added to it later under `floorTimes`.
  Json result;
  std::size_t floor = 0; // the next floor to load, once the app's part is done
  // Set just before a floor page is requested and cleared when that load finishes, so one load
  // starts one timing script.
  bool floor_loading = false;
  // Empty means that no script has failed; main treats other text as a failed run even when
  // `result` is filled.
  std::string error;
};

// Sorts its own copy, so the samples in the report keep the order in which they were taken. Seven
// samples give the fourth smallest, v[3]; four give the average of v[1] and v[2]; an empty list
// gives 0.
double median(const Json &values) {
  std::vector<double> v = values.get<std::vector<double>>();
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Suits short times that a median would flatten: samples of 0, 0 and 1 ms have a median of 0 but a
// mean of 0.33. An empty list gives 0 instead of dividing by zero.
double mean(const Json &values) {
  double sum = 0;
  for (double v : values)
    sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// Prints a / b, so the figure under test goes first and its yardstick second: 30 ms against 20 ms
// is 1.50x, and a ratio equal to the target still counts as ok. With b at zero the quotient is
// infinite or not a number; neither passes the comparison, so the line says OVER TARGET.
void verdict(const char *what, double a, double b, double target) {
  double ratio = a / b;
  std::printf("  ratio %-44s %6.2fx (target <= %gx) %s\n", what, ratio, target,
              ratio <= target ? "ok" : "OVER TARGET");
}

// The label is padded to 50 columns, the same width as the longer printf lines in the reports, so
// that the figures line up.
void line(const char *what, double ms) { std::printf("  %-50s %8.1f ms\n", what, ms); }

// The static floor of one page figure beside the app's time, with the ratio and its target.
void floor_of(const Json &r, const char *name, double app, const char *what) {
  // Floors are timed one after another once the app's own figures are in, so a name can be absent
  // if the window goes away in between. The app's figures are still printed then, without a ratio.
  if (!r.contains("floorTimes") || !r["floorTimes"].contains(name)) {
    std::printf("  static floor: not measured\n");
    return;
  }
  const Json &f = r["floorTimes"][name];
  double floor = median(f["plain"]);
  // The two element counts come from different documents: the first was taken in the loaded floor
  // page, the second in the app's page when its markup was captured. Close counts show that the
  // floor really timed the same page.
  std::printf("  %-50s %8.1f ms (%d elements; the app's page %d)\n", "static floor, same markup",
              floor, f["elements"].get<int>(), r["floors"][name]["elements"].get<int>());
  // These two variants are for information and are not held to a target; the verdict below uses
  // the plain markup alone.
  std::printf("  %-50s %8.1f ms / %.1f ms\n", "  floor without colour emoji / without shadows",
              median(f["noEmoji"]), median(f["noShadow"]));
  // The floor script starts its rule count at -1 and leaves it there if reading the style sheets
  // throws, while a page with no sheets gives 0. Both cases end here, because an unstyled page
  // needs different layout and paint work and its ratio would not compare like with like.
  if (f["rules"].get<int>() <= 0)
    std::printf("  WARNING: the floor page has no style rules: its stylesheet did not load\n");
  verdict(what, app, floor, 1.5);
}

// The times cover more than the list: each one starts on the dashboard and includes reaching the
// trust's page, clicking its Beneficiaries section and two animation frames after the last card
// appeared. The script opens each trust once beforehand, and those openings are not among the
// samples.
void report_detail(const Json &r) {
  double small = median(r["detail"]["small"]), large = median(r["detail"]["large"]);
  std::printf("Detail page with 100 beneficiaries, history push until every record card is "
              "drawn:\n");
  line("app", small);
  floor_of(r, "detailSmall", small, "app / floor");
  std::printf("Detail page with 1,000 beneficiaries, the same:\n");
  line("app", large);
  floor_of(r, "detailLarge", large, "app / floor");
  // The larger trust has ten times the records, so 10x is the point where time grows exactly in
  // step with them: 40 ms for 100 and 360 ms for 1,000 give 9.00x and pass.
  verdict("1,000 / 100 records (app)", large, small, 10);
}

void report_search(const Json &r) {
  // The number shown comes from the last round, counted while the filter was on. The list holds
  // five bench trusts and 995 fillers numbered 0000 to 0994; 270 of those names contain a 7, which
  // is the count to expect from a filter on names.
  std::printf("Trust list of 1,000, one search keystroke (\"7\", %d trusts shown):\n",
              r["search"]["shown"].get<int>());
  // Takes the worst round and not the median, since one call in one round already breaks the
  // target: counts of 0, 0 and 1 have a median of 0 but are reported as 1.
  int most = 0;
  for (int c : r["search"]["calls"])
    most = std::max(most, c);
  double key = median(r["search"]["times"]);
  line("keystroke until the next frame", key);
  floor_of(r, "search", key, "keystroke / floor of the resulting list");
  // Judged by itself because a target of zero cannot be written as a ratio. The count covers the
  // keystroke and the 300 ms after it. The script's own calls do not show up in it: they go
  // through a bound copy of postMessage taken before the counting wrapper was installed.
  std::printf("  %-50s %8d %s\n", "bridge calls during a keystroke (most)", most,
              most == 0 ? "ok" : "OVER TARGET (re-reads from the native half)");
}

void report_terms(const Json &r) {
  // `tab` runs from the click on the Terms section to the drawn text, while `command` is the same
  // generation asked for directly afterwards. Their difference is roughly what the page adds
  // around the command.
  double tab = median(r["terms"]["tab"]), command = median(r["terms"]["command"]);
  double smallTab = median(r["terms"]["smallTab"]);
  // The character count is the length of a JavaScript string, so it is in UTF-16 units and not in
  // bytes.
  std::printf("Terms tab of the 1,000-record trust (%d characters generated), click until drawn:\n",
              r["terms"]["chars"].get<int>());
  line("app", tab);
  floor_of(r, "termsLarge", tab, "app / floor");
  // These lines describe one round, the last, because each measured round overwrites the list;
  // they need not add up to the median above. `at` is counted from the click, and a call whose
  // reply had not settled when the list was made has -1 as its time.
  for (const Json &c : r["terms"]["calls"]) {
    std::printf("  %-50s %8.1f ms (sent at +%.0f ms)\n",
                ("bridge call " + c["cmd"].get<std::string>()).c_str(), c["ms"].get<double>(),
                c["at"].get<double>());
  }
  line("(generate_terms_command alone, through the bridge)", command);
  // The 100-record trust is held against its own floor, so the two verdicts show whether the app's
  // overhead grows faster than the engine's work for the markup. No verdict compares the two
  // trusts directly.
  std::printf("Terms tab of the 100-record trust, the same:\n");
  line("app", smallTab);
  floor_of(r, "termsSmall", smallTab, "app / floor");
}

void report_writes(const Json &r) {
  std::printf("One write on the detail page, 1,000-record trust against a 10-record trust:\n");
  // Each `key` is also the name under which the page script files its samples, so renaming one
  // here means renaming it in kScript as well.
  const struct {
    const char *key, *label;
  } writes[] = {{"save", "save an edited record (Update until drawn)"},
                {"remove", "delete one (Confirm until the card is gone)"},
                {"reveal", "reveal one value (click until drawn)"}};
  for (const auto &w : writes) {
    // Both trusts are measured in the same round, one straight after the other, and the script
    // puts the deleted record back each time. The lists therefore keep their 10 and 1,000 records
    // through all rounds.
    double few = median(r["writes"]["tiny"][w.key]), many = median(r["writes"]["large"][w.key]);
    // The larger trust is printed first, in the order the heading names them and the ratio divides
    // them.
    std::printf("  %-50s %8.1f ms / %8.1f ms\n", w.label, many, few);
    verdict((std::string(w.key) + ", 1,000 / 10 records").c_str(), many, few, 2);
  }
  // The rest of a save's time is the page's: the reply's handling, style, layout and paint.
  for (const char *size : {"large", "tiny"}) {
    std::printf("  save's bridge calls, %s trust:\n",
                std::strcmp(size, "large") == 0 ? "1,000-record" : "10-record");
    // The script stores this list in its final round only, so it shows one save and not a median.
    // It is made as soon as the saved card is drawn, so a call still waiting for its reply then is
    // listed with -1 ms. Without a list, nothing is printed under the heading.
    for (const Json &c : r["writes"][size].value("saveCalls", Json::array()))
      std::printf("    %-48s %8.1f ms (sent at +%.0f ms)\n", c["cmd"].get<std::string>().c_str(),
                  c["ms"].get<double>(), c["at"].get<double>());
  }
}

void report_editor(const Json &r) {
  const Json &editor = r["editor"];
  // Each key is sent just after a frame, so these times come in steps of the frame interval. At 60
  // Hz a key that makes its frame takes about 16.7 ms in either editor, for 1.00x, and one that
  // misses a single frame about 33.3 ms, for roughly 2x.
  double shortKey = median(editor["short"]["frame"]), longKey = median(editor["long"]["frame"]);
  // Time spent inside the editor's own listeners, without the wait for the frame. It can show
  // growth with the size of the text while the frame times above still look equal.
  double shortWork = mean(editor["short"]["handled"]), longWork = mean(editor["long"]["handled"]);
  // The number of keys is not `runs`: the script takes twice that but at least 10, split over two
  // openings of each editor. Seven runs give 14 keys, and five or fewer give 10. Three warm-up
  // keys per opening are left out.
  std::printf("Terms editor, one keystroke (%zu keys each) until the next animation frame:\n",
              editor["short"]["frame"].size());
  std::printf("  %-50s %8.2f ms\n", "1 KB terms", shortKey);
  std::printf("  %-50s %8.2f ms\n", "60 KB terms", longKey);
  verdict("60 KB / 1 KB", longKey, shortKey, 2);
  std::printf("  %-50s %8.2f ms / %.2f ms\n", "the key's own handling, 1 KB / 60 KB (mean)",
              shortWork, longWork);
}

// A part has its entry in the result only if --only selected it, so the presence of the key
// decides what is printed. The result is 0 whatever the verdicts say: a figure over its target
// shows in the text, not in the exit status.
int report(const Json &r, int runs) {
  std::printf("Interface pages, %d repetitions each (medians):\n", runs);
  if (r.contains("detail"))
    report_detail(r);
  if (r.contains("search"))
    report_search(r);
  if (r.contains("terms"))
    report_terms(r);
  if (r.contains("writes"))
    report_writes(r);
  if (r.contains("editor"))
    report_editor(r);
  return 0;
}

// Runs the invoke program as a child and hands it one command as a line of JSON on standard input.
// It has to finish before the application opens the same folder, which is why it waits for the
// child and returns true only if the whole request was written and the child exited with status 0.
bool set_passphrase(const fs::path &app_dir) {
  int in[2];
  // Close-on-exec matters for the write end: a copy left open in the child would keep its own
  // standard input from ever reaching end of file. The copy that dup2 makes on descriptor 0 does
  // not inherit the flag, so it survives the exec.
  if (pipe2(in, O_CLOEXEC) != 0)
    return false;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    // Only standard output is silenced, which keeps the child's reply out of the benchmark's
    // report; its error messages still reach the terminal.
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    // Returns only if the program could not be started. _exit then leaves without running the
    // parent's exit handlers or flushing its copied stdio buffers, and status 127 makes the caller
    // see a failure.
    execl(VELLACORDE_INVOKE, VELLACORDE_INVOKE, "--data-dir", app_dir.c_str(), nullptr);
    _exit(127);
  }
  close(in[0]);
  std::string request =
      Json{{"cmd", "set_passphrase"}, {"args", {{"passphrase", kPassphrase}}}}.dump() + "\n";
  // A partial write counts as a failure, but the child is still waited for below, so it does not
  // stay behind as a zombie.
  bool written = write(in[1], request.data(), request.size()) == ssize_t(request.size());
  // Ends the child's input. This comes before waitpid because a child that reads to the end of its
  // input would otherwise wait for the parent while the parent waits for it.
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status, so WIFEXITED is checked before WEXITSTATUS is
  // read.
  return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Global because the callbacks are plain function pointers and lambdas without captures, which
// cannot carry it. main sets it before the window exists and still reads it after the window is
// gone, so it is not freed in between.
Probe *g_probe = nullptr;

using Done = void (*)(const std::string &text);

// Starts `script` as the body of an async function in the page and returns at once; `done` gets
// the returned text later, from the main loop. The `return JSON.stringify(...)` at the end of each
// script depends on this form. If the script throws or a wait in it times out, `done` is not
// called, so no further step starts.
void run_script(WebKitWebView *view, const std::string &script, Done done) {
  webkit_web_view_call_async_javascript_function(
      view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject *source, GAsyncResult *result, gpointer data) {
        GError *error = nullptr;
        JSCValue *value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          // The message is copied before g_clear_error frees it. Closing the window then ends the
          // run, and main finds `error` set and reports it.
          g_probe->error = error ? error->message : "unknown failure";
          g_clear_error(&error);
          gtk_window_close(g_probe->window);
          return;
        }
        char *text = jsc_value_to_string(value);
        // jsc_value_to_string hands over a buffer that must be released with g_free, so the text
        // is copied first.
        std::string copy = text;
        g_free(text);
        g_object_unref(value);
        // Called last, once everything from this run is released, because it may load another page
        // or close the window. The function pointer travelled through GLib's user data as a plain
        // pointer, a conversion POSIX systems support.
        reinterpret_cast<Done>(data)(copy);
      },
      reinterpret_cast<gpointer>(done));
}

// Loads the next static floor page from the app's own scheme, so that it gets the same
// stylesheet; closes the window after the last.
void next_floor() {
  constexpr std::size_t count = sizeof kFloors / sizeof kFloors[0];
  // Skips floors whose page was not captured. With `--only terms` the index goes from 0 straight
  // to 3, termsLarge, then to 4, termsSmall, and then reaches the end. With `--only writes`
  // nothing was captured and the window closes at once.
  while (g_probe->floor < count && !g_probe->result["floors"].contains(kFloors[g_probe->floor]))
    ++g_probe->floor;
  if (g_probe->floor == count) {
    gtk_window_close(g_probe->window);
    return;
  }
  const Json &floor = g_probe->result["floors"][kFloors[g_probe->floor]];
  std::string base = std::string(vellacorde::shell::kOrigin) + "/";
  // Has to be set before the load is requested, since the load handler ignores a finished load
  // unless this flag is up.
  g_probe->floor_loading = true;
  webkit_web_view_load_html(g_probe->view, floor["html"].get<std::string>().c_str(), base.c_str());
}

// Completes one turn of the loop: next_floor loads a page, the load handler runs the floor script,
// and this stores its timings and asks for the next page. The result is filed before the index
// moves on, because the index is what names the floor just timed.
void on_floor_done(const std::string &text) {
  g_probe->result["floorTimes"][kFloors[g_probe->floor]] = Json::parse(text);
  ++g_probe->floor;
  next_floor();
}

void on_app_done(const std::string &text) {
  // Replaces the null value that marks an unfinished run, so from here on closing the window still
  // leaves something to report. The script includes a `floors` object even when it captured
  // nothing, and next_floor relies on that.
  g_probe->result = Json::parse(text);
  next_floor();
}

} // namespace

// Works in three stages: prepare a throwaway home with a passphrase, run the real application with
// a hook that drives the measurements, then delete the folder and print. Exit status 2 means the
// benchmark could not be set up here, 1 that preparation or measurement failed, 0 that a report
// was printed.
int main(int argc, char **argv) {
  int runs = 7;
  std::string only; // every part unless given
  // Stops one short of the end, so an option always has a value after it; a last argument standing
  // alone is ignored, as are unknown words. A value for --runs that is not a number reads as 0 and
  // is raised to 1, so there is at least one sample.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--only") == 0)
      only = argv[++i];
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "bench_ui_pages needs a display (run it under xvfb-run)\n");
    return 2;
  }

  // A fresh data folder with a passphrase set, so the app starts on its lock screen.
  std::string pattern = (fs::temp_directory_path() / "vellacorde-ui-pages-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so `root` may be taken from it only after
  // this call.
  if (!mkdtemp(pattern.data()))
    return 2;
  const fs::path root = pattern;
  for (const char *sub : {"home", "config", "data", "cache"})
    fs::create_directories(root / sub);
  // Set before the child is started and before GTK is initialised: the child inherits these
  // values, and GLib remembers the user directories once it has looked them up. The user's own
  // settings and data thus stay out of the measurement.
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  // Keeps GTK from loading its accessibility bridge, which would otherwise add work and look for a
  // service on the bus.
  setenv("NO_AT_BRIDGE", "1", 1);
  if (!set_passphrase(root / "data" / "com.vellacorde.app")) {
    std::fprintf(stderr, "could not prepare the data folder\n");
    fs::remove_all(root);
    return 1;
  }

  g_probe = new Probe{};
  // Puts the constants kScript expects in front of it. Json's dump gives quoted and escaped text,
  // which is also a valid JavaScript string. `want` matches whole names between commas:
  // "detail,terms" selects those two parts, and an empty text selects them all.
  g_probe->script =
      "const passphrase = " + Json(kPassphrase).dump() + ";\nconst runs = " + std::to_string(runs) +
      ";\nconst only = " + Json(only).dump() +
      ";\nconst want = (part) => only === \"\" || only.split(\",\").includes(part);\n" + kScript;
  g_probe->floor_script = "const runs = " + std::to_string(runs) + ";\n" + kFloorScript;
  vellacorde::shell::RunHooks hooks;
  hooks.on_page_loading = [](GtkWindow *window, WebKitWebView *view) {
    g_probe->window = window;
    g_probe->view = view;
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView *v, WebKitLoadEvent event, gpointer) {
                       // The signal also fires for earlier stages of a load, when the document is
                       // not complete yet.
                       if (event != WEBKIT_LOAD_FINISHED)
                         return;
                       // The first finished load is the app's own page and starts the main script,
                       // once. Later ones count only when next_floor asked for them. Both flags
                       // change before their script starts, so a further finished load cannot
                       // start it a second time.
                       if (!g_probe->started) {
                         g_probe->started = true;
                         run_script(v, g_probe->script, on_app_done);
                       } else if (g_probe->floor_loading) {
                         g_probe->floor_loading = false;
                         run_script(v, g_probe->floor_script, on_floor_done);
                       }
                     }),
                     nullptr);
  };
  vellacorde::shell::run(hooks);
  // Runs after the application has ended, since its database lies in this folder, and before the
  // result is checked, so a failed run leaves nothing behind either.
  fs::remove_all(root);

  // Either sign is enough. A null result means the app's part never finished; an error beside a
  // filled result means a floor script failed, and then the app's figures are not printed either.
  if (g_probe->result.is_null() || !g_probe->error.empty()) {
    std::fprintf(stderr, "the page benchmark failed: %s\n",
                 g_probe->error.empty() ? "the window closed early" : g_probe->error.c_str());
    return 1;
  }
  return report(g_probe->result, runs);
}
