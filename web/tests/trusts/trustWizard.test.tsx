import { render, screen, within } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { TrustWizard } from "../../src/trusts/TrustWizard";
import { fails, native } from "../fakeInvoke";
import { trust } from "./trustListFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

// The terms panel is its own screen with its own commands; here only its placement matters.
vi.mock("../../src/terms/TrustDocumentPanel", () => ({
  TrustDocumentPanel: (props: object) => <p data-testid="terms-panel">{JSON.stringify(props)}</p>,
}));

const CREATED = trust("new-trust", "Smith Family Trust");
const INVALID_FORMAT = "Invalid format (EIN: XX-XXXXXXX, SSN: XXX-XX-XXXX)";

function showWizard() {
  render(
    <MemoryRouter initialEntries={["/trusts/new"]}>
      <Routes>
        <Route path="/trusts/new" element={<TrustWizard />} />
        <Route path="/trusts" element={<p>Trust list page</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

const next = () => screen.getByRole("button", { name: "Next" });
const taxField = () => screen.getByRole("textbox", { name: "Tax Identification Number (optional)" });

async function fillStep1(user: UserEvent, { name = "Smith Family Trust", type = "Living Trust", state = "CA" } = {}) {
  if (name) await user.type(screen.getByRole("textbox", { name: "Trust Name" }), name);
  if (type) await user.click(screen.getByRole("button", { name: new RegExp(`^${type}`) }));
  if (state) await user.selectOptions(screen.getByRole("combobox", { name: "Governing State" }), state);
}

// Pasting puts a whole text through the field's change handler at once; typing every character is slow.
async function fill(user: UserEvent, field: HTMLElement, text: string) {
  await user.click(field);
  await user.paste(text);
}

// Role queries over the many state options are slow; the entry's fields are named by their placeholders.
function entry(label: string) {
  const box = document.querySelector<HTMLElement>(`[role="group"][aria-label="${label}"]`);
  if (!box) throw new Error(`No entry ${label}`);
  return within(box);
}

beforeEach(() => {
  useAppStore.setState({ ...initialAppState });
  native.reset({
    create_trust: CREATED,
    set_trust_tax_id: null,
    create_entity: ({ name }: Record<string, unknown>) => `id-of-${String(name)}`,
    get_entities: {},
  });
});

describe("step 1", () => {
  it.each([
    ["no name", { name: "" }],
    ["no type", { type: "" }],
    ["no state", { state: "" }],
  ])("keeps Next disabled with %s", async (_case, missing) => {
    const user = userEvent.setup({ delay: null });
    showWizard();
    await fillStep1(user, missing);
    expect(next()).toBeDisabled();
  });

  it("refuses a name of blanks with the required-field message, and sends a name without its surrounding blanks", async () => {
    const user = userEvent.setup({ delay: null });
    showWizard();
    await fillStep1(user, { name: "   " });
    expect(next()).toBeDisabled();
    const name = screen.getByRole("textbox", { name: "Trust Name" });
    expect(name).toHaveAccessibleDescription("Name is required");
    await user.type(name, "Smith Family Trust  ");
    expect(screen.queryByText("Name is required")).not.toBeInTheDocument();
    await user.click(next());
    await user.click(next());
    await screen.findByTestId("terms-panel");
    expect(native.argsOf("create_trust")).toEqual([
      { name: "Smith Family Trust", trustType: "living", state: "CA", effectiveDate: null },
    ]);
  });

  it("masks the tax id for the chosen type and empties it when the type changes", async () => {
    const user = userEvent.setup({ delay: null });
    showWizard();
    await user.type(taxField(), "12a3456789");
    expect(taxField()).toHaveValue("12-3456789");
    expect(taxField()).toHaveAttribute("placeholder", "12-3456789");
    await user.click(screen.getByRole("radio", { name: "SSN (XXX-XX-XXXX)" }));
    expect(taxField()).toHaveValue("");
    expect(taxField()).toHaveAttribute("placeholder", "123-45-6789");
    await user.type(taxField(), "1234567890");
    expect(taxField()).toHaveValue("123-45-6789");
  });

  it.each([
    ["EIN", "EIN (XX-XXXXXXX)", " 98-7654321", "98-7654321"],
    ["SSN", "SSN (XXX-XX-XXXX)", " 123 45 6789", "123-45-6789"],
  ])("keeps every digit of a pasted %s with blanks in it", async (_type, radio, pasted, shown) => {
    const user = userEvent.setup({ delay: null });
    showWizard();
    await user.click(screen.getByRole("radio", { name: radio }));
    await fill(user, taxField(), pasted);
    expect(taxField()).toHaveValue(shown);
  });

  it("shows a failing tax id's message, keeps Next disabled, and clears it on any change", async () => {
    const user = userEvent.setup({ delay: null });
    showWizard();
    await fillStep1(user);
    expect(next()).toBeEnabled();

    await user.type(taxField(), "12345");
    expect(next()).toBeDisabled();
    await user.tab();
    expect(screen.getByText(INVALID_FORMAT)).toHaveClass("text-red-600");
    expect(taxField()).toHaveClass("border-red-500");
    expect(taxField()).toHaveAttribute("aria-invalid", "true");
    expect(taxField()).toHaveAccessibleDescription(INVALID_FORMAT);

    // A change of the field clears the message, even before it passes.
    await user.type(taxField(), "6");
    expect(screen.queryByText(INVALID_FORMAT)).not.toBeInTheDocument();
    expect(taxField()).not.toHaveClass("border-red-500");
    expect(next()).toBeDisabled();
    await user.type(taxField(), "789");
    expect(next()).toBeEnabled();

    // So does a change of the type, which also empties the field; empty is acceptable.
    await user.clear(taxField());
    await user.type(taxField(), "1");
    await user.tab();
    expect(screen.getByText(INVALID_FORMAT)).toBeInTheDocument();
    await user.click(screen.getByRole("radio", { name: "SSN (XXX-XX-XXXX)" }));
    expect(screen.queryByText(INVALID_FORMAT)).not.toBeInTheDocument();
    expect(next()).toBeEnabled();
  });

  it("Next on step 1 stores nothing; Back keeps every value; Cancel leaves for the list", async () => {
    const user = userEvent.setup({ delay: null });
    showWizard();
    await fillStep1(user);
    await user.click(next());
    expect(screen.getByRole("heading", { name: "Grantors" })).toBeInTheDocument();
    expect(native.calls).toEqual([]);
    await user.click(screen.getByRole("button", { name: "Back" }));
    expect(screen.getByRole("textbox", { name: "Trust Name" })).toHaveValue("Smith Family Trust");
    expect(screen.getByRole("combobox", { name: "Governing State" })).toHaveValue("CA");
    expect(screen.getByRole("button", { name: /^Living Trust/ })).toHaveAttribute("aria-pressed", "true");
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.getByText("Trust list page")).toBeInTheDocument();
  });
});

describe("creation", () => {
  async function toStep2(user: UserEvent, taxId = "") {
    showWizard();
    await fillStep1(user);
    if (taxId) await user.type(taxField(), taxId);
    await user.type(screen.getByLabelText("Effective Date (optional)"), "02012026");
    await user.click(next());
  }

  it("stores the trust, its tax id and every named party in order, with exact arguments", async () => {
    const user = userEvent.setup({ delay: null });
    await toStep2(user, "123456789");

    await user.click(screen.getByRole("button", { name: "+ Add Grantor" }));
    await user.click(screen.getByRole("button", { name: "+ Add Grantor" }));
    await fill(user, entry("Grantor 1").getByPlaceholderText("Grantor name"), "John Smith");
    await user.type(entry("Grantor 1").getByPlaceholderText("Email"), " John@Example.COM ");
    expect(entry("Grantor 1").getByPlaceholderText("Email")).toHaveValue("john@example.com");
    await user.type(entry("Grantor 1").getByPlaceholderText("Phone"), "5551234567");
    expect(entry("Grantor 1").getByPlaceholderText("Phone")).toHaveValue("(555) 123-4567");
    await fill(user, entry("Grantor 1").getByPlaceholderText("Address"), "1 Main St");
    await fill(user, entry("Grantor 1").getByPlaceholderText("City"), "Fresno");
    await user.selectOptions(entry("Grantor 1").getByRole("combobox", { name: "State" }), "CA");
    await fill(user, entry("Grantor 1").getByPlaceholderText("ZIP"), "93701");
    // The second grantor has no name: its contact fields are ignored.
    await fill(user, entry("Grantor 2").getByPlaceholderText("City"), "Nowhere");

    await user.click(screen.getByRole("button", { name: "+ Add Trustee" }));
    await fill(user, entry("Trustee 1").getByPlaceholderText("Trustee name"), "Jane Smith");
    await user.click(screen.getByRole("button", { name: "+ Add Trustee" }));
    await fill(user, entry("Trustee 2").getByPlaceholderText("Trustee name"), "Bob Backup");
    await user.selectOptions(entry("Trustee 2").getByRole("combobox", { name: "Role" }), "successor");

    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    await fill(user, entry("Beneficiary 1").getByPlaceholderText("Beneficiary name"), "Amy Smith");
    await user.clear(entry("Beneficiary 1").getByPlaceholderText("%"));
    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    await fill(user, entry("Beneficiary 2").getByPlaceholderText("Beneficiary name"), "Ben Smith");
    const percent = entry("Beneficiary 2").getByPlaceholderText("%");
    await user.clear(percent);
    await user.type(percent, "50");

    await user.click(screen.getByRole("button", { name: "+ Add Trust Protector" }));
    await fill(user, entry("Trust protector 1").getByPlaceholderText("Trust protector name"), "Pat Guard");

    await user.click(next());
    await screen.findByTestId("terms-panel");

    const contact = (over: Record<string, string> = {}) => ({
      email: "",
      phone: "",
      address: "",
      city: "",
      state: "",
      zip: "",
      ...over,
    });
    const creations = native.calls.filter((c) => c.name !== "get_entities");
    expect(creations).toEqual([
      {
        name: "create_trust",
        args: { name: "Smith Family Trust", trustType: "living", state: "CA", effectiveDate: "2026-02-01" },
      },
      { name: "set_trust_tax_id", args: { trustId: "new-trust", taxId: "12-3456789" } },
      {
        name: "create_entity",
        args: {
          entityType: "grantor",
          trustId: "new-trust",
          name: "John Smith",
          data: contact({
            email: "john@example.com",
            phone: "(555) 123-4567",
            address: "1 Main St",
            city: "Fresno",
            state: "CA",
            zip: "93701",
          }),
        },
      },
      {
        name: "create_entity",
        args: {
          entityType: "trustee",
          trustId: "new-trust",
          name: "Jane Smith",
          data: { role: "primary", ...contact() },
        },
      },
      {
        name: "create_entity",
        args: {
          entityType: "trustee",
          trustId: "new-trust",
          name: "Bob Backup",
          data: { role: "successor", ...contact() },
        },
      },
      {
        name: "create_entity",
        args: {
          entityType: "beneficiary",
          trustId: "new-trust",
          name: "Amy Smith",
          data: { percentage: 0, ...contact(), is_primary: true },
        },
      },
      {
        name: "create_entity",
        args: {
          entityType: "beneficiary",
          trustId: "new-trust",
          name: "Ben Smith",
          data: { percentage: 50, ...contact(), is_primary: true },
        },
      },
      {
        name: "create_entity",
        args: { entityType: "trust_protector", trustId: "new-trust", name: "Pat Guard", data: contact() },
      },
    ]);
    // Key order of the data objects as the native half receives them.
    const keys = native.argsOf("create_entity").map((a) => Object.keys(a.data as object).join(","));
    expect(keys).toEqual([
      "email,phone,address,city,state,zip",
      "role,email,phone,address,city,state,zip",
      "role,email,phone,address,city,state,zip",
      "percentage,email,phone,address,city,state,zip,is_primary",
      "percentage,email,phone,address,city,state,zip,is_primary",
      "email,phone,address,city,state,zip",
    ]);
    // Every creation is followed by a re-read of the trust's parties.
    expect(native.argsOf("get_entities")).toHaveLength(6);
  }, 20_000); // a long form filled step by step; slow only when the whole suite runs at once

  it("step 3 shows the terms panel for the created trust and offers no way back into creation", async () => {
    const user = userEvent.setup({ delay: null });
    await toStep2(user);
    await user.click(next());
    const panel = await screen.findByTestId("terms-panel");
    expect(JSON.parse(panel.textContent ?? "")).toEqual({
      trustId: "new-trust",
      showSections: { documentEditor: true },
    });
    expect(
      screen.getByText("Customize the clauses that will be included in your trust document, then save and complete."),
    ).toBeInTheDocument();
    expect(screen.getByText('Trust created. Use "Save & Complete Trust" button above to finish.')).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Back" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Next" })).not.toBeInTheDocument();
    // With no parties, only the trust was stored, and once.
    expect(native.names()).toEqual(["create_trust"]);
    expect(useAppStore.getState().trusts.map((t) => t.id)).toEqual(["new-trust"]);

    await user.click(screen.getByRole("button", { name: "Save & Complete Trust" }));
    expect(screen.getByText("Trust list page")).toBeInTheDocument();
  });

  it("a failed trust creation shows the native text and stays on step 2, ready to try again", async () => {
    const user = userEvent.setup({ delay: null });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    native.set("create_trust", fails("database is locked"));
    await toStep2(user, "123456789");
    await user.click(screen.getByRole("button", { name: "+ Add Grantor" }));
    await user.type(screen.getByRole("textbox", { name: "Grantor name" }), "John Smith");
    await user.click(next());

    const dialog = await screen.findByRole("dialog", { name: "Error" });
    expect(within(dialog).getByText("Failed to create trust: database is locked")).toBeInTheDocument();
    expect(log).toHaveBeenCalledWith("Failed to create trust:", "database is locked");
    expect(native.names()).toEqual(["create_trust"]);
    await user.click(within(dialog).getByRole("button", { name: "OK" }));

    expect(screen.getByRole("textbox", { name: "Grantor name" })).toHaveValue("John Smith");
    native.set("create_trust", CREATED);
    await user.click(next());
    await screen.findByTestId("terms-panel");
    expect(native.names()).toEqual([
      "create_trust",
      "create_trust",
      "set_trust_tax_id",
      "create_entity",
      "get_entities",
    ]);
  });

  it("a failed party keeps the trust and the parties before it, drops the rest and moves on", async () => {
    const user = userEvent.setup({ delay: null });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    native.set("create_entity", ({ name }: Record<string, unknown>) => {
      if (name === "Jane Smith") throw "FOREIGN KEY constraint failed";
      return `id-of-${String(name)}`;
    });
    await toStep2(user);
    await user.click(screen.getByRole("button", { name: "+ Add Grantor" }));
    await user.type(screen.getByRole("textbox", { name: "Grantor name" }), "John Smith");
    await user.click(screen.getByRole("button", { name: "+ Add Trustee" }));
    await user.type(screen.getByRole("textbox", { name: "Trustee name" }), "Jane Smith");
    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    await user.type(screen.getByRole("textbox", { name: "Beneficiary name" }), "Amy Smith");
    await user.click(next());

    await screen.findByTestId("terms-panel");
    expect(native.argsOf("create_entity").map((a) => a.name)).toEqual(["John Smith", "Jane Smith"]);
    expect(log).toHaveBeenCalledWith("Failed to create some entities:", "FOREIGN KEY constraint failed");
    // What was typed and not stored is named, not dropped unseen.
    const dialog = await screen.findByRole("dialog", { name: "Not Everything Was Saved" });
    expect(dialog).toHaveTextContent(
      "The trust was created. These parties could not be saved (FOREIGN KEY constraint failed): Jane Smith, Amy Smith. Add them on the trust's page.",
    );
  });

  it("a failed tax id store is named on step 3; the parties are still created", async () => {
    const user = userEvent.setup({ delay: null });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    native.set("set_trust_tax_id", fails("App is locked"));
    await toStep2(user, "123456789");
    await user.click(screen.getByRole("button", { name: "+ Add Grantor" }));
    await user.type(screen.getByRole("textbox", { name: "Grantor name" }), "John Smith");
    await user.click(next());

    await screen.findByTestId("terms-panel");
    expect(native.names()).toEqual(["create_trust", "set_trust_tax_id", "create_entity", "get_entities"]);
    expect(log).toHaveBeenCalledWith("Failed to save tax ID:", "App is locked");
    const dialog = await screen.findByRole("dialog", { name: "Not Everything Was Saved" });
    expect(dialog).toHaveTextContent(
      "The trust was created. Its tax ID could not be saved (App is locked): add it on the trust's Tax ID tab.",
    );
    await user.click(within(dialog).getByRole("button", { name: "OK" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.getByTestId("terms-panel")).toBeInTheDocument();
  });

  it("reads Creating... and refuses a second run while the creation is under way", async () => {
    const user = userEvent.setup({ delay: null });
    let answer: (value: unknown) => void = () => {};
    native.set("create_trust", () => new Promise((resolve) => (answer = resolve)));
    await toStep2(user);
    await user.click(next());
    const busy = screen.getByRole("button", { name: "Creating..." });
    expect(busy).toBeDisabled();
    await user.click(busy);
    answer(CREATED);
    await screen.findByTestId("terms-panel");
    expect(native.names()).toEqual(["create_trust"]);
  });

  it("keeps a phone number of 12 to 15 digits whole, typed or pasted", async () => {
    const user = userEvent.setup({ delay: null });
    await toStep2(user);
    await user.click(screen.getByRole("button", { name: "+ Add Grantor" }));
    await user.click(screen.getByRole("button", { name: "+ Add Grantor" }));
    await fill(user, entry("Grantor 1").getByPlaceholderText("Grantor name"), "John Smith");
    await user.type(entry("Grantor 1").getByPlaceholderText("Phone"), "442079460958");
    expect(entry("Grantor 1").getByPlaceholderText("Phone")).toHaveValue("+44 (207) 946-0958");
    await fill(user, entry("Grantor 2").getByPlaceholderText("Grantor name"), "Jane Smith");
    await fill(user, entry("Grantor 2").getByPlaceholderText("Phone"), "+353 1 234 5678 901");
    expect(entry("Grantor 2").getByPlaceholderText("Phone")).toHaveValue("+3531 (234) 567-8901");
    await user.click(next());
    await screen.findByTestId("terms-panel");
    expect(native.argsOf("create_entity").map((a) => (a.data as { phone: string }).phone)).toEqual([
      "+44 (207) 946-0958",
      "+3531 (234) 567-8901",
    ]);
  });

  it("reads a percentage typed with its sign, and refuses one that states no number", async () => {
    const user = userEvent.setup({ delay: null });
    await toStep2(user);
    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    await fill(user, entry("Beneficiary 1").getByPlaceholderText("Beneficiary name"), "Amy Smith");
    const first = entry("Beneficiary 1").getByPlaceholderText("%");
    await user.clear(first);
    await fill(user, first, "50%");
    await fill(user, entry("Beneficiary 2").getByPlaceholderText("Beneficiary name"), "Ben Smith");
    const second = entry("Beneficiary 2").getByPlaceholderText("%");
    await user.clear(second);
    await fill(user, second, "half");
    await user.click(next());
    expect(second).toHaveAccessibleDescription("Enter a number");
    expect(first).not.toHaveAttribute("aria-invalid");
    expect(native.calls).toEqual([]);

    await user.clear(second);
    await fill(user, second, "50");
    expect(screen.queryByText("Enter a number")).not.toBeInTheDocument();
    await user.click(next());
    await screen.findByTestId("terms-panel");
    expect(native.argsOf("create_entity").map((a) => (a.data as { percentage: number }).percentage)).toEqual([50, 50]);
  });

  it("names each share field by what it is and whose it is, also before the beneficiary has a name", async () => {
    const user = userEvent.setup({ delay: null });
    await toStep2(user);
    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    await fill(user, entry("Beneficiary 1").getByPlaceholderText("Beneficiary name"), "  Emily Harrington ");
    await fill(user, entry("Beneficiary 2").getByPlaceholderText("Beneficiary name"), "   ");
    expect(entry("Beneficiary 1").getByPlaceholderText("%")).toHaveAccessibleName("Share of Emily Harrington, percent");
    expect(entry("Beneficiary 2").getByPlaceholderText("%")).toHaveAccessibleName("Share of beneficiary 2, percent");
    // Removing the first renumbers the second, and its share's name follows.
    await user.click(screen.getByRole("button", { name: "Remove Beneficiary 1" }));
    expect(entry("Beneficiary 1").getByPlaceholderText("%")).toHaveAccessibleName("Share of beneficiary 1, percent");
  });

  it("removes an entry with its × button before anything is stored", async () => {
    const user = userEvent.setup({ delay: null });
    await toStep2(user);
    expect(screen.getByText("No grantors added")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "+ Add Grantor" }));
    await user.type(screen.getByRole("textbox", { name: "Grantor name" }), "John Smith");
    await user.click(entry("Grantor 1").getByRole("button", { name: "Remove Grantor 1" }));
    expect(screen.getByText("No grantors added")).toBeInTheDocument();
    await user.click(next());
    await screen.findByTestId("terms-panel");
    expect(native.names()).toEqual(["create_trust"]);
  });
});
