// Runs in the page (serialised by WebDriver's execute): finds elements the way a user and a
// screen reader know them, by role and accessible name, among the elements that are drawn.
// `name` is a text (matched whole, white space collapsed), {re, flags} (a regular expression)
// or null (any name). Form controls without a role of their own (password, date, file) count
// as "textbox" ("file" for file choosers), and "field" means any form control. An icon
// button is found by its title too, the tooltip a sighted user reads.
export function locateInPage(role, name, within, all) {
  const norm = (s) => (s || "").replace(/\s+/g, " ").trim();
  const matches = (text) => {
    if (name === null || name === undefined) return true;
    if (typeof name === "string") return norm(text) === norm(name);
    return new RegExp(name.re, name.flags).test(norm(text));
  };
  const shown = (el) => {
    if (el.closest("[aria-hidden='true']")) return false;
    if (el.getClientRects().length === 0) {
      // A styled file chooser hides its input inside a visible label.
      if (!(el instanceof HTMLInputElement && el.type === "file")) return false;
      return !!el.labels && Array.from(el.labels).some((l) => l.getClientRects().length > 0);
    }
    const style = getComputedStyle(el);
    return style.visibility !== "hidden";
  };
  const TEXTLIKE = ["text", "email", "tel", "url", "password", "date", "time", "datetime-local", "month", "week"];
  const roleOf = (el) => {
    const explicit = el.getAttribute("role");
    if (explicit) return explicit.trim().split(/\s+/)[0];
    const tag = el.tagName.toLowerCase();
    if (tag === "button") return "button";
    if (tag === "a" && el.hasAttribute("href")) return "link";
    if (/^h[1-6]$/.test(tag)) return "heading";
    if (tag === "select") return el.multiple || el.size > 1 ? "listbox" : "combobox";
    if (tag === "textarea") return "textbox";
    if (tag === "option") return "option";
    if (tag === "dialog") return "dialog";
    if (tag === "table") return "table";
    if (tag === "tr") return "row";
    if (tag === "td") return "cell";
    if (tag === "th") return "columnheader";
    if (tag === "img") return "img";
    if (tag === "li") return "listitem";
    if (tag === "nav") return "navigation";
    if (tag === "article") return "article";
    if (tag === "main") return "main";
    if (tag === "form") return "form";
    if (tag === "section") return el.hasAttribute("aria-labelledby") || el.hasAttribute("aria-label") ? "region" : null;
    if (tag === "ul" || tag === "ol") return "list";
    if (tag === "input") {
      const type = (el.getAttribute("type") || "text").toLowerCase();
      if (["button", "submit", "reset", "image"].includes(type)) return "button";
      if (type === "checkbox") return "checkbox";
      if (type === "radio") return "radio";
      if (type === "number") return "spinbutton";
      if (type === "search") return "searchbox";
      if (type === "range") return "slider";
      if (type === "file") return "file";
      if (type === "hidden") return null;
      if (TEXTLIKE.includes(type)) return "textbox";
    }
    return null;
  };
  const FIELD_ROLES = [
    "textbox",
    "searchbox",
    "spinbutton",
    "combobox",
    "listbox",
    "checkbox",
    "radio",
    "switch",
    "slider",
    "file",
  ];
  const textOf = (node) => {
    let out = "";
    for (const child of node.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) out += child.textContent;
      else if (child.nodeType === Node.ELEMENT_NODE) {
        if (child.getAttribute("aria-hidden") === "true") continue;
        const tag = child.tagName.toLowerCase();
        if (tag === "input" || tag === "select" || tag === "textarea" || tag === "script" || tag === "style") continue;
        if (tag === "img") out += child.getAttribute("alt") || "";
        else if (child.getAttribute("aria-label")) out += " " + child.getAttribute("aria-label") + " ";
        else out += " " + textOf(child) + " ";
      }
    }
    return out;
  };
  const namesOf = (el, role) => {
    const names = [];
    const by = el.getAttribute("aria-labelledby");
    if (by)
      names.push(
        by
          .split(/\s+/)
          .map((id) => textOf(document.getElementById(id) || document.createElement("i")))
          .join(" "),
      );
    else if (el.getAttribute("aria-label")) names.push(el.getAttribute("aria-label"));
    else if (el.labels && el.labels.length > 0) names.push(Array.from(el.labels).map(textOf).join(" "));
    else if (FIELD_ROLES.includes(role) && el.tagName !== "BUTTON")
      names.push(el.getAttribute("title") || el.getAttribute("placeholder") || "");
    else names.push(textOf(el));
    if (el.getAttribute("title")) names.push(el.getAttribute("title"));
    return names.map(norm);
  };
  const root = within || document;
  const found = [];
  for (const el of root.querySelectorAll("*")) {
    const r = roleOf(el);
    if (!r) continue;
    if (role === "field" ? !FIELD_ROLES.includes(r) : r !== role) continue;
    if (!shown(el)) continue;
    if (!namesOf(el, r).some(matches)) continue;
    if (!all) return el;
    found.push(el);
  }
  return all ? found : null;
}

/** What the user reads: the drawn text of the element (or the whole page). */
export function textInPage(within) {
  const el = within || document.body;
  return el.innerText;
}
