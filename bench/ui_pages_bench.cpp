// Interface page benchmarks in the real window against the real native half, each a ratio
// measured in the same run from the medians of several repetitions:
//   - a trust's detail page opened with 1,000 beneficiaries against 100 (target <= 12x),
//     from the history push until every record card is drawn;
//   - a search keystroke in a list of 1,000 trusts: its redraw time and how many bridge calls
//     it makes (target: none, the list filters what it already holds);
//   - a keystroke in the terms editor holding 60 KB against 1 KB (target <= 2x), from the key
//     event to the next animation frame;
//   - the terms tab of the 1,000-record trust opening against the `generate_terms_command`
//     call alone, timed from the page through the bridge (target <= 2x).
//
// Run it on the optimised build under a display and a session bus with a keyring, e.g.
//   scripts/bench-ui            (the start-up benchmark, then this one)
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
#include "support/json.hpp"

namespace {

namespace fs = std::filesystem;
using vellacorde::Json;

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

const small = await trust("Bench Small Trust");
const large = await trust("Bench Large Trust");
const short = await trust("Bench Short Terms Trust");
const long = await trust("Bench Long Terms Trust");
await beneficiaries(small.id, 100);
await beneficiaries(large.id, 1000);
await inBatches(996, (i) => trust(`Filler Trust ${pad(i)}`));

// Terms with a placeholder now and then, as the generated ones have.
const termsOf = (size) => {
  let text = "", n = 0;
  while (text.length < size) {
    n++;
    text += `Article ${n}. The trustee of {{trust_name}} shall hold, manage and distribute the trust estate for the benefit of the beneficiaries named in this instrument, with every power the law grants a trustee.\n\n`;
  }
  return text.slice(0, size);
};
await call("update_trust_terms", { trustId: short.id, terms: termsOf(1000) });
await call("update_trust_terms", { trustId: long.id, terms: termsOf(60000) });

const out = { runs };

// Leaves for the dashboard and waits until it is drawn, so every timing starts from the same screen.
async function home() {
  go("/");
  await until(() => !document.querySelector('nav[aria-label="Trust sections"]') && button("Lock App"), "the dashboard");
  await painted();
}

// 1. The detail page, from the history push until every beneficiary card is drawn.
const cardCount = () => document.querySelectorAll('article[aria-label^="Beneficiary "]').length;
async function openDetail(id, n) {
  await home();
  const t0 = now();
  go(`/trusts/${id}`);
  (await until(() => sectionCard("Beneficiaries"), "the detail page")).click();
  await until(() => cardCount() === n, `${n} record cards`);
  return (await painted()) - t0;
}
out.detail = { small: [], large: [] };
await openDetail(small.id, 100); await openDetail(large.id, 1000); // warm-up
for (let r = 0; r < runs; r++) {
  out.detail.small.push(await openDetail(small.id, 100));
  out.detail.large.push(await openDetail(large.id, 1000));
}

// 2. A search keystroke in the list of 1,000 trusts.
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
  if (r >= 0) { out.search.times.push(t1 - t0); out.search.calls.push(calls); }
  out.search.shown = viewCount();
  setValue(search(), "");
  await until(() => viewCount() === 1000, "the whole list again");
  await painted();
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
out.editor = { short: { frame: [], handled: [] }, long: { frame: [], handled: [] } };
const keys = Math.max(10, runs * 2);
for (let round = 0; round < 2; round++) {
  await keystrokes(await openEditor(short.id, 1000), keys / 2, out.editor.short);
  await keystrokes(await openEditor(long.id, 60000), keys / 2, out.editor.long);
}

// 4. The terms tab of the 1,000-record trust against the generate_terms_command call alone.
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
  if (r >= 0) {
    out.terms.smallTab.push(s1 - s0);
    out.terms.tab.push(t1 - t0);
    out.terms.command.push(c1 - c0);
    out.terms.calls = seen.map((c) => ({ cmd: c.cmd, at: c.start - t0, ms: c.ms ?? -1 }));
  }
}
await home();
return JSON.stringify(out);
)JS";

struct Probe {
  GtkWindow *window;
  std::string script;
  bool started = false;
  std::string result;
  std::string error;
};

double median(const Json &values) {
  std::vector<double> v = values.get<std::vector<double>>();
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mean(const Json &values) {
  double sum = 0;
  for (double v : values)
    sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

void verdict(const char *what, double a, double b, double target) {
  double ratio = a / b;
  std::printf("  ratio %-44s %6.2fx (target <= %.0fx) %s\n", what, ratio, target,
              ratio <= target ? "ok" : "OVER TARGET");
}

int report(const std::string &text, int runs) {
  Json r = Json::parse(text);
  std::printf("Interface pages, %d repetitions each (medians):\n", runs);
  double small = median(r["detail"]["small"]), large = median(r["detail"]["large"]);
  std::printf("Detail page, history push until every record card is drawn:\n");
  std::printf("  %-50s %8.1f ms\n", "100 beneficiaries", small);
  std::printf("  %-50s %8.1f ms\n", "1,000 beneficiaries", large);
  verdict("1,000 / 100 records", large, small, 12);

  std::printf("Trust list of 1,000, one search keystroke (\"7\", %d trusts shown):\n",
              r["search"]["shown"].get<int>());
  int most = 0;
  for (int c : r["search"]["calls"])
    most = std::max(most, c);
  std::printf("  %-50s %8.1f ms\n", "keystroke until the next frame", median(r["search"]["times"]));
  std::printf("  %-50s %8d %s\n", "bridge calls during a keystroke (most)", most,
              most == 0 ? "ok" : "OVER TARGET (re-reads from the native half)");

  const Json &editor = r["editor"];
  double shortKey = median(editor["short"]["frame"]), longKey = median(editor["long"]["frame"]);
  double shortWork = mean(editor["short"]["handled"]), longWork = mean(editor["long"]["handled"]);
  std::printf("Terms editor, one keystroke (%zu keys each) until the next animation frame:\n",
              editor["short"]["frame"].size());
  std::printf("  %-50s %8.2f ms\n", "1 KB terms", shortKey);
  std::printf("  %-50s %8.2f ms\n", "60 KB terms", longKey);
  verdict("60 KB / 1 KB", longKey, shortKey, 2);
  std::printf("  %-50s %8.2f ms / %.2f ms\n", "the key's own handling, 1 KB / 60 KB (mean)",
              shortWork, longWork);

  double tab = median(r["terms"]["tab"]), command = median(r["terms"]["command"]);
  std::printf("Terms tab of the 1,000-record trust (%d characters generated):\n",
              r["terms"]["chars"].get<int>());
  std::printf("  %-50s %8.1f ms\n", "click until the terms are drawn", tab);
  for (const Json &c : r["terms"]["calls"]) {
    std::printf("  %-50s %8.1f ms (sent at +%.0f ms)\n",
                ("bridge call " + c["cmd"].get<std::string>()).c_str(), c["ms"].get<double>(),
                c["at"].get<double>());
  }
  std::printf("  %-50s %8.1f ms\n", "generate_terms_command alone (through the bridge)", command);
  verdict("terms tab / command", tab, command, 2);
  std::printf("  %-50s %8.1f ms\n", "(the same tab of the 100-record trust)", median(r["terms"]["smallTab"]));
  return 0;
}

bool set_passphrase(const fs::path &app_dir) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0)
    return false;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    execl(VELLACORDE_INVOKE, VELLACORDE_INVOKE, "--data-dir", app_dir.c_str(), nullptr);
    _exit(127);
  }
  close(in[0]);
  std::string request = Json{{"cmd", "set_passphrase"},
                                       {"args", {{"passphrase", kPassphrase}}}}
                            .dump() +
                        "\n";
  bool written = write(in[1], request.data(), request.size()) == ssize_t(request.size());
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Probe *g_probe = nullptr;

} // namespace

int main(int argc, char **argv) {
  int runs = 7;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::max(1, std::atoi(argv[++i]));
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "bench_ui_pages needs a display (run it under xvfb-run)\n");
    return 2;
  }

  // A fresh data folder with a passphrase set, so the app starts on its lock screen.
  std::string pattern = (fs::temp_directory_path() / "vellacorde-ui-pages-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return 2;
  const fs::path root = pattern;
  for (const char *sub : {"home", "config", "data", "cache"})
    fs::create_directories(root / sub);
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  if (!set_passphrase(root / "data" / "com.vellacorde.app")) {
    std::fprintf(stderr, "could not prepare the data folder\n");
    fs::remove_all(root);
    return 1;
  }

  g_probe = new Probe{};
  g_probe->script = "const passphrase = " + Json(kPassphrase).dump() +
                    ";\nconst runs = " + std::to_string(runs) + ";\n" + kScript;
  vellacorde::shell::RunHooks hooks;
  hooks.on_page_loading = [](GtkWindow *window, WebKitWebView *view) {
    g_probe->window = window;
    g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView *v, WebKitLoadEvent event, gpointer) {
          if (event != WEBKIT_LOAD_FINISHED || g_probe->started)
            return;
          g_probe->started = true;
          webkit_web_view_call_async_javascript_function(
              v, g_probe->script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
              +[](GObject *source, GAsyncResult *result, gpointer) {
                GError *error = nullptr;
                JSCValue *value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, &error);
                if (value) {
                  char *text = jsc_value_to_string(value);
                  g_probe->result = text;
                  g_free(text);
                  g_object_unref(value);
                } else {
                  g_probe->error = error ? error->message : "unknown failure";
                  g_clear_error(&error);
                }
                gtk_window_close(g_probe->window);
              },
              nullptr);
        }),
        nullptr);
  };
  vellacorde::shell::run(hooks);
  fs::remove_all(root);

  if (g_probe->result.empty()) {
    std::fprintf(stderr, "the page benchmark failed: %s\n",
                 g_probe->error.empty() ? "the window closed early" : g_probe->error.c_str());
    return 1;
  }
  return report(g_probe->result, runs);
}
