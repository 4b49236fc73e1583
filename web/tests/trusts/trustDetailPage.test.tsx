import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import type { EntityResponse } from "../../src/core/types";
import { fails, native } from "../fakeInvoke";
import { renderDetailPage } from "./renderDetailPage";
import {
  asset,
  beneficiary,
  document,
  entities,
  grantor,
  meeting,
  protector,
  representative,
  trustee,
} from "./recordFixtures";
import { trust } from "./trustListFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

// The terms tab is its own screen; here only that the page hands it the trust matters.
vi.mock("../../src/terms/TermsTab", () => ({
  TermsTab: ({ trust }: { trust: { id: string } }) => <p>Terms tab of {trust.id}</p>,
}));

const EYE_MASKED = "\u{1F441}\u{FE0F}\u{1F5E8}\u{FE0F}";
const EYE_REVEALED = "\u{1F441}\u{FE0F}";

const TRUST = trust("t1", "Smith Family Trust", { effective_date: "2026-03-01", is_draft: true });

function showPage(records: Partial<EntityResponse> = {}) {
  native.set("get_entities", entities(records));
  renderDetailPage();
}

const tab = (title: string) => screen.getByRole("button", { name: new RegExp(`^${title} \\d+ items$`) });
const card = (title: string) => screen.getByRole("article", { name: title });

async function openTab(title: string) {
  await userEvent.click(await screen.findByRole("button", { name: new RegExp(`^${title} \\d+ items$`) }));
}

beforeEach(() => {
  useAppStore.setState({ ...initialAppState });
  native.reset({
    get_trust: TRUST,
    get_trust_tax_id: "12-3456789",
    get_amendment_count: 2,
    get_asset_beneficiaries: [],
    update_trust: (args: Record<string, unknown>) => ({ ...TRUST, is_draft: args.isDraft ?? TRUST.is_draft }),
    delete_entity: null,
  });
});

describe("a trust that is not there", () => {
  it.each([
    ["an unknown id", () => {}],
    ["a deleted trust whose old copy the store still holds", () => useAppStore.setState({ currentTrust: TRUST })],
  ])("%s shows Trust not found with a way back to the list", async (_name, arrange) => {
    arrange();
    native.set("get_trust", fails("Query returned no rows"));
    native.set("get_trusts", [trust("t2", "Other Trust")]);
    showPage();
    expect(await screen.findByRole("heading", { name: "Trust not found", level: 1 })).toBeInTheDocument();
    expect(screen.queryByText("Smith Family Trust")).toBeNull();
    expect(screen.queryByText("Loading trust...")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Back to Trusts" }));
    expect(screen.getByText("Trust list page")).toBeInTheDocument();
  });

  it("a failed read of a trust that still exists keeps the page as it was", async () => {
    native.set("get_trust", fails("database is locked"));
    native.set("get_trusts", [TRUST]);
    showPage();
    await vi.waitFor(() => expect(native.names()).toContain("get_trusts"));
    expect(screen.getByText("Loading trust...")).toBeInTheDocument();
    expect(screen.queryByText("Trust not found")).toBeNull();
  });
});

describe("opening the page", () => {
  it("reads the trust, its records, tax id and amendment count, then shows the overview", async () => {
    showPage({ beneficiaries: [beneficiary("b1", "Ann Lee")], assets: [asset("a1", "House")] });
    expect(screen.getByRole("heading", { name: "Loading..." })).toBeInTheDocument();
    expect(screen.getByText("Loading trust...")).toBeInTheDocument();

    expect(await screen.findByRole("heading", { name: "Smith Family Trust", level: 1 })).toBeInTheDocument();
    expect(native.calls.slice(0, 4)).toEqual([
      { name: "get_trust", args: { id: "t1" } },
      { name: "get_entities", args: { trustId: "t1" } },
      { name: "get_trust_tax_id", args: { trustId: "t1" } },
      { name: "get_amendment_count", args: { trustId: "t1" } },
    ]);
    expect(screen.getByText("Living Trust")).toBeInTheDocument();
    expect(screen.getByText("Draft")).toBeInTheDocument();
    expect(screen.getByText(new Date(2026, 2, 1).toLocaleDateString())).toBeInTheDocument();
    expect(
      screen.getByText(
        'No terms generated yet. Click "View Full Terms" to generate and view the complete trust document.',
      ),
    ).toBeInTheDocument();
    expect(await screen.findByRole("button", { name: "Tax ID 1 items" })).toBeInTheDocument();
    expect(tab("Beneficiaries")).toHaveAccessibleName("Beneficiaries 1 items");
    expect(tab("Terms")).toHaveAccessibleName("Terms 0 items");
    const amendments = await screen.findByRole("link", { name: "Amendments 2 items" });
    expect(amendments).toHaveAttribute("href", "/trust/t1/amendments");
  });

  it("counts the parties and the assets on the overview, each under its tab's title, in the tabs' order", async () => {
    showPage({
      beneficiaries: [beneficiary("b1", "Ann"), beneficiary("b2", "Bo")],
      trustees: [trustee("t1", "Cy"), trustee("t2", "Di"), trustee("t3", "Ed")],
      grantors: [grantor("g1", "Flo")],
      representatives: [representative("r1", "Gus"), representative("r2", "Hal")],
      trust_protectors: [protector("p1", "Ida")],
      assets: [asset("a1", "House"), asset("a2", "Car"), asset("a3", "Boat"), asset("a4", "Land")],
      documents: [document("d1", "Deed")],
      meeting_minutes: [meeting("m1", "Annual")],
    });
    const stats = (await screen.findByRole("heading", { name: "Quick Stats" })).parentElement!;
    const pairs = [...stats.querySelectorAll("dt")].map((term) => [
      term.textContent,
      term.nextElementSibling?.textContent,
    ]);
    expect(pairs).toEqual([
      ["Beneficiaries", "2"],
      ["Trustees", "3"],
      ["Grantors", "1"],
      ["Representatives", "2"],
      ["Trust Protectors", "1"],
      ["Assets", "4"],
    ]);
  });

  it("flips the status through the store and reads the trust again", async () => {
    const user = userEvent.setup();
    showPage();
    await user.click(await screen.findByRole("button", { name: "Activate" }));
    expect(native.argsOf("update_trust")).toEqual([
      { id: "t1", name: null, trustType: null, state: null, effectiveDate: null, isDraft: false },
    ]);
    expect(native.names().slice(-2)).toEqual(["update_trust", "get_trust"]);
  });

  it("shows the first 500 characters of long terms", async () => {
    native.set("get_trust", { ...TRUST, terms: "x".repeat(501) });
    showPage();
    expect(await screen.findByText(`${"x".repeat(500)}...`)).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "View Full Terms" }));
    expect(screen.getByText("Terms tab of t1")).toBeInTheDocument();
  });
});

describe("entity lists", () => {
  it.each([
    ["Grantors", "No grantors added yet", "+ Add grantor"],
    ["Trust Protectors", "No trust_protectors added yet", "+ Add trust_protector"],
    ["Beneficiaries", "No beneficiaries added yet", "+ Add Beneficiary"],
    ["Meetings", "No meeting_minutes added yet", "+ Add Meeting"],
    ["Assets", "No assets added yet", "+ Add asset"],
  ])("an empty %s list says so and offers its add button", async (title, empty, add) => {
    showPage();
    await openTab(title);
    expect(screen.getByText(empty)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: add })).toBeInTheDocument();
  });

  it("masks every protected value and reveals one value of one record at a time, across tabs", async () => {
    const user = userEvent.setup();
    showPage({
      beneficiaries: [
        beneficiary("b1", "Ann Lee", { email: "abc@mail.com", phone: "555", address: "12 Elm Street" }),
        beneficiary("b2", "Ben Lee", { email: "ben@mail.com", phone: null, address: null }),
      ],
    });
    await openTab("Beneficiaries");
    const ann = within(card("Ann Lee"));
    expect(ann.getByText("********.com")).toBeInTheDocument();
    expect(ann.getByText("***")).toBeInTheDocument();
    expect(ann.getByText("*******Street")).toBeInTheDocument();
    expect(within(card("Ben Lee")).queryByText("Phone:")).not.toBeInTheDocument();

    const emailRow = ann.getByText("Email:").parentElement as HTMLElement;
    const eye = within(emailRow).getByRole("button", { name: /^Toggle reveal/ });
    expect(eye).toHaveAttribute("title", "Toggle reveal");
    expect(eye).toHaveTextContent(EYE_MASKED);
    await user.click(eye);
    expect(ann.getByText("abc@mail.com")).toBeInTheDocument();
    expect(eye).toHaveTextContent(EYE_REVEALED);
    expect(ann.getByText("***")).toBeInTheDocument();
    expect(within(card("Ben Lee")).getByText("********.com")).toBeInTheDocument();

    await openTab("Trustees");
    await openTab("Beneficiaries");
    expect(within(card("Ann Lee")).getByText("abc@mail.com")).toBeInTheDocument();
    await user.click(within(card("Ann Lee").querySelector("dl") as HTMLElement).getAllByRole("button")[0]);
    expect(within(card("Ann Lee")).getByText("********.com")).toBeInTheDocument();
  });

  it("shows each kind's own lines", async () => {
    native.set("get_asset_beneficiaries", ({ assetId }: Record<string, unknown>) =>
      assetId === "a1" ? ["b1", "b2"] : assetId === "a2" ? Promise.reject("broken") : [],
    );
    showPage({
      beneficiaries: [
        beneficiary("b1", "Ann Lee", { conditions: "At 25" }),
        beneficiary("b2", "Ben Lee", { is_primary: false }),
        // Never said: the terms count it as contingent.
        beneficiary("b3", "Cy Lee", { is_primary: null }),
      ],
      trustees: [trustee("tr1", "Pat Prime", { role: "co_trustee", compensation: "None" })],
      assets: [
        asset("a1", "House", { value: 125050, account_number: "0012345678" }),
        asset("a2", "Car", { allocated_to: "Everyone", value: 0 }),
      ],
      documents: [document("d1", "deed.pdf", { is_notarized: true })],
      meeting_minutes: [
        meeting("m1", "Q1 Review", { meeting_time: "10:30", votes_for: 3 }),
        meeting("m2", null, { votes_against: 2 }),
      ],
    });

    await openTab("Assets");
    const house = within(card("House"));
    // Cents always show, also when the amount ends in a zero.
    expect(house.getByText("Value: $1,250.50")).toBeInTheDocument();
    expect(house.getByText("******5678")).toBeInTheDocument();
    expect(await house.findByText("Allocated to: Ann Lee, Ben Lee")).toBeInTheDocument();
    expect(within(card("Car")).getByText("Allocated to: Everyone")).toBeInTheDocument();
    expect(within(card("Car")).queryByText(/^Value:/)).not.toBeInTheDocument();

    await openTab("Trustees");
    expect(screen.getByText("Role: co trustee | Compensation: None")).toBeInTheDocument();

    await openTab("Beneficiaries");
    expect(within(card("Ann Lee")).getByText("Primary")).toBeInTheDocument();
    expect(within(card("Ann Lee")).getByText("At 25")).toBeInTheDocument();
    expect(within(card("Ben Lee")).getByText("Contingent")).toBeInTheDocument();
    expect(within(card("Cy Lee")).getByText("Contingent")).toBeInTheDocument();

    await openTab("Documents");
    expect(screen.getByText("File: /home/ann/deed.pdf")).toBeInTheDocument();
    expect(screen.getByText("✓ Notarized")).toBeInTheDocument();

    await openTab("Meetings");
    const day = new Date(2026, 2, 1).toLocaleDateString();
    expect(within(card("Q1 Review")).getByText(`${day} at 10:30`)).toBeInTheDocument();
    expect(within(card("Q1 Review")).getByText("Votes: 3 for / 0 against / 0 abstain")).toBeInTheDocument();
    expect(within(card("Unnamed Meeting")).queryByText(/^Votes:/)).not.toBeInTheDocument();
  });

  it("leads from a grantor to its version history", async () => {
    showPage({ grantors: [grantor("g1", "Gail Grant")] });
    await openTab("Grantors");
    expect(within(card("Gail Grant")).getByRole("link", { name: /^History\b/ })).toHaveAttribute(
      "href",
      "/trust/t1/versions/g1",
    );
  });

  it("deletes a record only after confirmation", async () => {
    const user = userEvent.setup();
    showPage({ grantors: [grantor("g1", "Gail Grant")] });
    await openTab("Grantors");
    await user.click(within(card("Gail Grant")).getByRole("button", { name: /^Delete\b/ }));
    const dialog = screen.getByRole("dialog", { name: "Are you sure you want to delete this item?" });
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(native.argsOf("delete_entity")).toEqual([]);

    await user.click(within(card("Gail Grant")).getByRole("button", { name: /^Delete\b/ }));
    await user.click(screen.getByRole("button", { name: "Confirm" }));
    expect(native.argsOf("delete_entity")).toEqual([{ entityType: "grantor", id: "g1", trustId: "t1" }]);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it.each([
    ["the next card's first button", "g1", () => within(card("Hal Grant")).getByRole("button", { name: /^Edit\b/ })],
    ["the Add button after the last card", "g2", () => screen.getByRole("button", { name: "+ Add grantor" })],
  ])("a confirmed delete moves the focus to %s", async (_name, id, target) => {
    const user = userEvent.setup();
    const both = [grantor("g1", "Gail Grant"), grantor("g2", "Hal Grant")];
    showPage({ grantors: both });
    await openTab("Grantors");
    native.set("get_entities", entities({ grantors: both.filter((g) => g.id !== id) }));
    const name = id === "g1" ? "Gail Grant" : "Hal Grant";
    await user.click(within(card(name)).getByRole("button", { name: /^Delete\b/ }));
    await user.click(screen.getByRole("button", { name: "Confirm" }));
    await vi.waitFor(() => expect(window.document.activeElement).toBe(target()), { timeout: 10_000 });
    expect(screen.queryByRole("article", { name })).toBeNull();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it.each([
    ["its native text", "FOREIGN KEY constraint failed", "FOREIGN KEY constraint failed"],
    ["a fallback", "", "Failed to delete"],
  ])("shows a failed delete as %s in the page error", async (_case, text, shown) => {
    const user = userEvent.setup();
    native.set("delete_entity", fails(text));
    showPage({ assets: [asset("a1", "House")] });
    await openTab("Assets");
    await user.click(within(card("House")).getByRole("button", { name: /^Delete\b/ }));
    await user.click(screen.getByRole("button", { name: "Confirm" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(shown);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("abandons an edit when the tab changes, so the next add adds", async () => {
    const user = userEvent.setup();
    native.set("create_entity", "new-id");
    showPage({ grantors: [grantor("g1", "Gail Grant")] });
    await openTab("Grantors");
    await user.click(within(card("Gail Grant")).getByRole("button", { name: /^Edit\b/ }));
    expect(screen.getByLabelText("Name *")).toHaveValue("Gail Grant");
    await openTab("Trustees");
    await openTab("Grantors");
    await user.click(screen.getByRole("button", { name: "+ Add grantor" }));
    expect(screen.getByLabelText("Name *")).toHaveValue("");
    expect(screen.getByRole("button", { name: "Save" })).toBeInTheDocument();
  });

  it("shows the names of a new asset's beneficiaries once its links are written", async () => {
    const user = userEvent.setup();
    const ann = beneficiary("b1", "Ann Lee");
    let links: string[] = [];
    native.set("create_entity", "a1");
    native.set("set_asset_beneficiaries", ({ beneficiaryIds }: Record<string, unknown>) => {
      links = beneficiaryIds as string[];
      return null;
    });
    native.set("get_asset_beneficiaries", () => links);
    showPage({ beneficiaries: [ann] });
    await openTab("Assets");
    native.set("get_entities", entities({ beneficiaries: [ann], assets: [asset("a1", "House")] }));
    await user.click(screen.getByRole("button", { name: "+ Add asset" }));
    await user.type(screen.getByLabelText("Name *"), "House");
    await user.click(screen.getByLabelText("Ann Lee"));
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await within(card("House")).findByText("Allocated to: Ann Lee")).toBeInTheDocument();
  });
});

describe("tax ID tab", () => {
  it("masks the tax id until revealed and edits it with the detected type", async () => {
    const user = userEvent.setup();
    native.set("set_trust_tax_id", null);
    showPage();
    await openTab("Tax ID");
    expect(await screen.findByText("******6789")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: /^Toggle reveal/ }));
    expect(screen.getByText("12-3456789")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: /^Edit\b/ }));
    expect(screen.getByRole("radio", { name: "EIN (XX-XXXXXXX)" })).toBeChecked();
    const field = screen.getByRole("textbox", { name: "Tax ID" });
    expect(field).toHaveAttribute("placeholder", "12-3456789");
    await user.type(field, "98765432");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByText("Invalid format (EIN: XX-XXXXXXX, SSN: XXX-XX-XXXX)")).toBeInTheDocument();
    expect(native.argsOf("set_trust_tax_id")).toEqual([]);

    await user.type(field, "1");
    expect(screen.queryByText(/Invalid format/)).not.toBeInTheDocument();
    expect(field).toHaveValue("98-7654321");
    await user.type(field, "5");
    expect(field).toHaveValue("98-7654321");
    native.set("get_trust_tax_id", "98-7654321");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(native.argsOf("set_trust_tax_id")).toEqual([{ trustId: "t1", taxId: "98-7654321" }]);
    expect(await screen.findByText("******4321")).toBeInTheDocument();
    expect(screen.queryByRole("textbox", { name: "Tax ID" })).not.toBeInTheDocument();
  });

  it("adds a first tax id as an SSN by default, and a type change empties the field", async () => {
    const user = userEvent.setup();
    native.set("get_trust_tax_id", null);
    showPage();
    await openTab("Tax ID");
    expect(screen.getByText("Not set")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Add Tax ID" }));
    expect(screen.getByRole("radio", { name: "SSN (XXX-XX-XXXX)" })).toBeChecked();
    const field = screen.getByRole("textbox", { name: "Tax ID" });
    await user.type(field, "123456789");
    expect(field).toHaveValue("123-45-6789");
    await user.click(screen.getByRole("radio", { name: "EIN (XX-XXXXXXX)" }));
    expect(field).toHaveValue("");
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
  });

  it("keeps every digit of a tax id pasted with a blank before it", async () => {
    const user = userEvent.setup();
    native.set("get_trust_tax_id", null);
    showPage();
    await openTab("Tax ID");
    await user.click(screen.getByRole("button", { name: "Add Tax ID" }));
    await user.click(screen.getByRole("radio", { name: "EIN (XX-XXXXXXX)" }));
    const field = screen.getByRole("textbox", { name: "Tax ID" });
    await user.click(field);
    await user.paste(" 98-7654321");
    expect(field).toHaveValue("98-7654321");
  });

  it("clears the tax id, and shows a failing save in the page error", async () => {
    const user = userEvent.setup();
    native.set("clear_trust_tax_id", null);
    native.set("set_trust_tax_id", fails("Trust not found"));
    showPage();
    await openTab("Tax ID");
    await user.click(await screen.findByRole("button", { name: /^Edit\b/ }));
    await user.type(screen.getByRole("textbox", { name: "Tax ID" }), "123456789");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Trust not found");
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(native.argsOf("clear_trust_tax_id")).toEqual([{ trustId: "t1" }]);
    expect(await screen.findByText("Not set")).toBeInTheDocument();
    expect(tab("Tax ID")).toHaveAccessibleName("Tax ID 0 items");
  });

  it("stores a date typed and left, and an emptied one as null that shows the stored date again", async () => {
    const user = userEvent.setup();
    showPage();
    await openTab("Tax ID");
    const date = screen.getByLabelText("Effective Date");
    expect(date).toHaveValue("03/01/2026");
    await user.clear(date);
    await user.type(date, "04022026");
    expect(date).toHaveValue("04/02/2026");
    await user.tab();
    await vi.waitFor(() => expect(native.argsOf("update_trust")).toHaveLength(1));
    await user.clear(date);
    await user.tab();
    await vi.waitFor(() => expect(native.argsOf("update_trust")).toHaveLength(2));
    expect(native.argsOf("update_trust")).toEqual([
      { id: "t1", effectiveDate: "2026-04-02" },
      { id: "t1", effectiveDate: null },
    ]);
    await vi.waitFor(() => expect(date).toHaveValue("03/01/2026"));
  });

  it("stores a typed date once it is complete, and a re-read leaves the field being typed in alone", async () => {
    const user = userEvent.setup();
    let stored = TRUST;
    native.set("update_trust", ({ effectiveDate }: Record<string, unknown>) => {
      stored = { ...stored, effective_date: effectiveDate as string };
      return stored;
    });
    native.set("get_trust", () => stored);
    showPage();
    await openTab("Tax ID");
    const date = screen.getByLabelText("Effective Date");
    await user.clear(date);
    // Digit by digit: the month, the day and the year fill in turn; nothing is sent meanwhile.
    await user.type(date, "1225203");
    expect(date).toHaveValue("12/25/203");
    expect(native.argsOf("update_trust")).toEqual([]);
    await user.type(date, "1");
    await vi.waitFor(() => expect(native.argsOf("update_trust")).toEqual([{ id: "t1", effectiveDate: "2031-12-25" }]), {
      timeout: 3000,
    });
    await vi.waitFor(() => expect(native.argsOf("get_trust").length).toBeGreaterThan(1));
    // Leaving the field sends nothing again.
    await user.tab();
    expect(native.argsOf("update_trust")).toHaveLength(1);
    expect(date).toHaveValue("12/25/2031");
  });

  it.each([
    ["an unfinished date", "122520", "12/25/20"],
    ["a date that is no calendar day", "02302024", "02/30/2024"],
  ])("keeps %s while the trust is read again, says so at the field and stores nothing", async (_case, keys, shown) => {
    const user = userEvent.setup();
    showPage();
    await openTab("Tax ID");
    const date = screen.getByLabelText("Effective Date");
    await user.clear(date);
    await user.type(date, keys);
    await act(() => useAppStore.getState().fetchTrust("t1"));
    expect(date).toHaveValue(shown);
    await user.tab();
    expect(date).toHaveAccessibleDescription("Enter a date as MM/DD/YYYY");
    expect(date).toHaveAttribute("aria-invalid", "true");
    await new Promise((resolve) => setTimeout(resolve, 1200));
    expect(native.argsOf("update_trust")).toEqual([]);
  });
});
