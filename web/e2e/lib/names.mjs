// The controls of the screen as a keyboard and screen-reader user meets them: every control
// that Tab reaches, with its accessible name, for the checks that each is named and that no
// two share a name.

/**
 * Runs in the page: [{tag, role, name, text}] of every drawn control Tab can reach.
 * It is sent to the page whole, so it carries its own text walk (as locate.mjs's does) rather
 * than calling one from this module.
 */
export function controlsInPage(within) {
  const root = within || document;
  const norm = (s) => (s || "").replace(/\s+/g, " ").trim();
  const textOf = (node) => {
    let out = "";
    for (const child of node.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) out += child.textContent;
      else if (child.nodeType === Node.ELEMENT_NODE) {
        if (child.getAttribute("aria-hidden") === "true") continue;
        const tag = child.tagName.toLowerCase();
        if (["input", "select", "textarea", "script", "style"].includes(tag)) continue;
        if (tag === "img") out += child.getAttribute("alt") || "";
        else if (child.getAttribute("aria-label")) out += " " + child.getAttribute("aria-label") + " ";
        else out += " " + textOf(child) + " ";
      }
    }
    return out;
  };
  const nameOf = (el) => {
    const by = el.getAttribute("aria-labelledby");
    if (by)
      return norm(
        by
          .split(/\s+/)
          .map((id) => textOf(document.getElementById(id) || document.createElement("i")))
          .join(" "),
      );
    if (el.getAttribute("aria-label")) return norm(el.getAttribute("aria-label"));
    if (el.labels && el.labels.length > 0) return norm(Array.from(el.labels).map(textOf).join(" "));
    const tag = el.tagName.toLowerCase();
    if (tag === "button" || tag === "a" || el.getAttribute("role") === "button" || el.getAttribute("role") === "tab") {
      const t = norm(textOf(el));
      if (t) return t;
    }
    return norm(el.getAttribute("title") || el.getAttribute("placeholder") || "");
  };
  const focusable =
    'button, [href], input:not([type="hidden"]), select, textarea, [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';
  const out = [];
  for (const el of root.querySelectorAll(focusable)) {
    if (el.disabled) continue;
    if (el.closest("[aria-hidden='true']")) continue;
    if (el.getClientRects().length === 0 && !(el.type === "file")) continue;
    if (getComputedStyle(el).visibility === "hidden") continue;
    if (el.closest("[inert]")) continue;
    out.push({
      tag: el.tagName.toLowerCase(),
      type: el.getAttribute("type") || "",
      role: el.getAttribute("role") || "",
      name: nameOf(el),
      text: norm(el.textContent).slice(0, 40),
    });
  }
  return out;
}

/** The controls of the screen (or of the dialog open on it, which holds the focus). */
export async function screenControls(app) {
  return app.browser.execute(controlsInPage, (await app.query("dialog", null)) ?? null);
}

/** Problems with the names: controls without one, and names shared by several controls. */
export function nameProblems(controls) {
  const problems = [];
  const seen = new Map();
  for (const c of controls) {
    if (!c.name) problems.push(`unnamed ${c.tag}${c.type ? `[${c.type}]` : ""} (${c.text || "no text"})`);
    else seen.set(c.name, (seen.get(c.name) ?? 0) + 1);
  }
  for (const [name, n] of seen) if (n > 1) problems.push(`${n} controls named "${name}"`);
  return problems;
}
