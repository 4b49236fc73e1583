// Every screen of the window, each reached as a user reaches it, for the suites that look at
// all of them (contrast, screenshots). A screen is {name, open(app, data)}; `open` leaves the
// window showing it. The screens before the unlock come first, then those of a trust made by
// `makeSampleData`.
import { setPassphrase, PASSPHRASE } from "./flows.mjs";
import { createSampleTrust } from "./sample.mjs";

/** Moves the page's router to `path` without reloading the page (as a link does). */
export async function go(app, path) {
  await app.browser.execute((path) => {
    window.history.pushState({}, "", path);
    window.dispatchEvent(new PopStateEvent("popstate"));
  }, path);
}

/** Closes whatever dialog is open (its Close, Cancel or Done, else Escape) and waits for it to go. */
async function closeDialogs(app) {
  for (let i = 0; i < 3; i += 1) {
    const dialog = await app.query("dialog", null);
    if (!dialog) return;
    const button =
      (await app.query("button", "Close", { within: dialog })) ??
      (await app.query("button", "Cancel", { within: dialog })) ??
      (await app.query("button", "Done", { within: dialog }));
    if (button) await button.click();
    else await app.browser.keys("Escape");
    await app.browser.pause(200);
  }
}

/** The screens before the routes, from first start to the unlock; the last leaves it unlocked. */
export const START_SCREENS = [
  {
    name: "passphrase-setup",
    open: async (app) => {
      await app.find("heading", "Secure Your Vellacorde", { timeout: 20000 });
      await app.fill("Passphrase", "weakpass");
      await app.fill("Confirm Passphrase", "weakpas");
    },
  },
  {
    name: "recovery-codes",
    open: async (app) => {
      await app.fill("Passphrase", "");
      await app.fill("Confirm Passphrase", "");
      await setPassphrase(app, PASSPHRASE);
    },
  },
  {
    name: "lock-screen-error",
    open: async (app) => {
      await app.click("button", "Close");
      await app.find("heading", "Vellacorde Locked");
      await app.fill("Passphrase", "Wrong-pass-1");
      await app.click("button", "Unlock");
      await app.waitForText("attempts remaining");
    },
  },
  {
    name: "recovery-code",
    open: async (app) => {
      await app.click("button", "Forgot passphrase?");
      await app.find("heading", "Recover Access");
      await app.fill("Recovery Code", "ABCD");
    },
  },
  {
    name: "lock-screen",
    open: async (app) => {
      await app.click("button", "Back to Lock Screen");
      await app.find("heading", "Vellacorde Locked");
    },
  },
];

/** Unlocks from the lock screen (not a screen of its own). */
export async function unlockNow(app) {
  await app.fill("Passphrase", PASSPHRASE);
  await app.click("button", "Unlock");
  await app.find("button", "Lock App", { timeout: 15000 });
}

/** A trust with records of every kind, an amendment with a clause and a signature, a tax id. */
export async function makeSampleData(app) {
  const sample = await createSampleTrust(app, "Whitfield Family Trust");
  const trustId = sample.trust.id;
  const add = (entityType, name, data) =>
    app.invoke("create_entity", { entityType, trustId, name, data: { name, ...data } });
  await add("representative", "Rita Rep", { email: "rita@example.com", authority: "Health care decisions" });
  await add("trust_protector", "Paul Protector", { powers: "Replace trustees", conditions: "After age 30" });
  await add("asset", "Harrison Street Residence", {
    type: "real_estate",
    value: 185000000,
    address: "2841 Harrison Street",
  });
  await add("document", "Deed of Trust", { type: "deed", file_path: "/tmp/deed.pdf", is_notarized: true });
  await add("meeting_minute", "Annual Review", {
    meeting_name: "Annual Review",
    meeting_date: "2026-03-01",
    meeting_time: "10:00",
    location: "Office",
    votes_for: 3,
  });
  await app.invoke("set_trust_tax_id", { trustId, taxId: "94-1234567" });
  const other = await app.invoke("create_trust", {
    name: "Okafor Special Needs Trust",
    trustType: "special_needs",
    state: "NY",
    effectiveDate: null,
  });
  const amendment = await app.invoke("create_amendment", {
    trustId,
    name: "First Amendment",
    description: "Adds a successor trustee.",
    effectiveDate: "2026-04-01",
  });
  await app.invoke("add_amendment_clause", {
    amendmentId: amendment.id,
    clauseId: "",
    action: "add",
    originalText: null,
    newText: "Article IX is replaced.",
    isIncludedInTerms: true,
  });
  await app.invoke("add_amendment_signature", {
    amendmentId: amendment.id,
    signerName: "Eleanor Whitfield",
    signerType: "grantor",
    signedDate: "2026-04-02",
    notes: "Signed at home",
  });
  return { ...sample, trustId, otherTrustId: other.id, amendmentId: amendment.id };
}

const openTab = async (app, title) => app.click("button", new RegExp(`^${title} \\d+ items$`));

/** The screens of the routes, given the sample data; each starts from wherever the last ended. */
export const ROUTE_SCREENS = [
  {
    name: "dashboard",
    open: async (app) => {
      await go(app, "/");
      await app.find("heading", "Recent Trusts");
    },
  },
  {
    name: "trust-list",
    open: async (app) => {
      await go(app, "/trusts");
      await app.find("heading", "All Trusts");
    },
  },
  {
    name: "trust-list-delete-confirm",
    open: async (app) => {
      await go(app, "/trusts");
      const cards = await app.queryAll("button", /^Delete /);
      await cards[0].click();
      await app.find("dialog", /Are you sure you want to delete/);
    },
  },
  {
    name: "wizard-info",
    open: async (app) => {
      await closeDialogs(app);
      await go(app, "/trusts/new");
      await app.find("heading", "Create Trust");
    },
  },
  {
    name: "wizard-parties",
    open: async (app) => {
      await app.fill("Trust Name", "Screens Trust");
      await app.click("button", /^Living Trust/);
      const state = await app.field("Governing State");
      await state.selectByAttribute("value", "CA");
      await app.click("button", /^Next/);
    },
  },
  {
    name: "trust-overview",
    open: async (app, d) => {
      await go(app, `/trusts/${d.trustId}`);
      await app.find("heading", "Quick Stats");
    },
  },
  ...[
    ["Beneficiaries", "beneficiaries"],
    ["Trustees", "trustees"],
    ["Grantors", "grantors"],
    ["Representatives", "representatives"],
    ["Trust Protectors", "trust-protectors"],
    ["Assets", "assets"],
    ["Documents", "documents"],
    ["Meetings", "meetings"],
  ].map(([title, slug]) => ({
    name: `trust-${slug}`,
    open: async (app, d) => {
      await go(app, `/trusts/${d.trustId}`);
      await openTab(app, title);
      const reveal = await app.query("button", "Toggle reveal");
      if (reveal) await reveal.click();
    },
  })),
  {
    name: "trust-beneficiary-form",
    open: async (app, d) => {
      await go(app, `/trusts/${d.trustId}`);
      await openTab(app, "Beneficiaries");
      await app.click("button", "+ Add Beneficiary");
      await app.find("button", "Cancel");
    },
  },
  {
    name: "trust-empty-list",
    open: async (app, d) => {
      await go(app, `/trusts/${d.otherTrustId}`);
      await openTab(app, "Grantors");
      await app.waitForText("No grantors added yet");
    },
  },
  {
    name: "terms-tab",
    open: async (app, d) => {
      await go(app, `/trusts/${d.trustId}`);
      await openTab(app, "Terms");
      await app.find("checkbox", "Mark as Notarized");
    },
  },
  {
    name: "terms-editor",
    open: async (app) => {
      await app.click("button", "Edit Document");
      await app.find("textbox", "Trust Document");
    },
  },
  {
    name: "terms-preview",
    open: async (app) => {
      await app.click("button", "Preview");
      await app.find("button", "Edit");
    },
  },
  {
    name: "clause-editor",
    open: async (app) => {
      await app.click("button", "Edit");
      await app.click("button", "Cancel");
      await app.click("button", "+/- Clauses");
      const dialog = await app.dialog("Add/Remove Clauses");
      await app.click("button", "Expand All", { within: dialog });
    },
  },
  {
    name: "variables-help",
    open: async (app) => {
      await app.click("button", "Done");
      await app.waitGone("dialog", "Add/Remove Clauses");
      await app.click("button", "View available variables");
      await app.dialog("Available Variables");
    },
  },
  {
    name: "export-reveal-prompt",
    open: async (app) => {
      await closeDialogs(app);
      await app.waitGone("dialog", "Available Variables");
      await app.click("button", "Export Certificate");
      await app.dialog("Certificate of Trust — Tax ID");
    },
  },
  {
    name: "tax-id",
    open: async (app, d) => {
      await go(app, "/");
      await go(app, `/trusts/${d.trustId}`);
      await openTab(app, "Tax ID");
      await app.click("button", "Toggle reveal");
    },
  },
  {
    name: "tax-id-editor",
    open: async (app) => {
      await app.click("button", "Edit");
      await app.fill("Tax ID", "12");
      await app.click("button", "Save");
    },
  },
  {
    name: "amendments",
    open: async (app, d) => {
      await go(app, `/trust/${d.trustId}/amendments`);
      await app.find("heading", "Amendments");
    },
  },
  {
    name: "amendment-new",
    open: async (app, d) => {
      await go(app, `/trust/${d.trustId}/amendments/new`);
      await app.find("heading", "Create Amendment");
    },
  },
  {
    name: "amendment-editor",
    open: async (app, d) => {
      await go(app, `/trust/${d.trustId}/amendments/${d.amendmentId}`);
      await app.find("heading", "First Amendment");
    },
  },
  {
    name: "grantor-versions",
    open: async (app, d) => {
      await go(app, `/trust/${d.trustId}/versions/${d.grantor.id}`);
      await app.find("heading", "Version 1");
      const reveal = await app.query("button", "Toggle reveal");
      if (reveal) await reveal.click();
    },
  },
  {
    name: "settings",
    open: async (app) => {
      await go(app, "/settings");
      await app.click("button", "Change Passphrase");
      await app.fill("Current Passphrase", "whatever-1!");
      await app.fill("New Passphrase", "short");
      await app.fill("Confirm New Passphrase", "other");
      await app.click("button", "Update Passphrase");
      await app.waitForText("New passphrases do not match");
    },
  },
  {
    name: "settings-unencrypted-confirm",
    open: async (app) => {
      await app.click("button", "Export Unencrypted Backup (sensitive data readable)");
      await app.dialog("Export Unencrypted Backup");
    },
  },
  {
    name: "trust-not-found",
    open: async (app) => {
      await closeDialogs(app);
      await go(app, "/trusts/no-such-trust");
      await app.find("heading", "Trust not found");
    },
  },
];
