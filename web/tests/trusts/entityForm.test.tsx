import { fireEvent, render, screen } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { EntityForm } from "../../src/trusts/EntityForm";
import type { EntityRecord, EntityTab } from "../../src/trusts/entityTabs";
import { fails, native } from "../fakeInvoke";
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

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const BENEFICIARIES = [
  beneficiary("b1", "Ann Lee"),
  beneficiary("b2", "Ben Lee", { is_primary: false }),
  // Never said (NULL): the terms count it as contingent.
  beneficiary("b3", "Cy Lee", { is_primary: null }),
];
const TRUSTEES = [trustee("tr1", "Pat Prime"), trustee("tr2", "Sam Second", { role: "successor" })];

function showForm(tab: EntityTab, editing: EntityRecord | null = null) {
  const setError = vi.fn();
  const onClose = vi.fn();
  render(
    <EntityForm
      trustId="t1"
      tab={tab}
      beneficiaries={BENEFICIARIES}
      trustees={TRUSTEES}
      editing={editing}
      setError={setError}
      onClose={onClose}
    />,
  );
  return { setError, onClose };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

async function type(user: UserEvent, label: string, text: string) {
  await user.clear(field(label));
  if (text) await user.type(field(label), text);
}

/** Date, time and number inputs are set in one change, as the browser's own control does. */
function setValue(label: string, value: string) {
  fireEvent.change(field(label), { target: { value } });
}

async function contactFields(user: UserEvent) {
  await type(user, "Name *", "Ann Lee");
  await type(user, "Email", "ann@example.com");
  await type(user, "Phone", "5551234567");
  await type(user, "Address", "1 Main St");
  await type(user, "City", "Austin");
  await user.selectOptions(field("State"), "TX");
  await type(user, "ZIP", "78701");
}

const CONTACT = {
  name: "Ann Lee",
  email: "ann@example.com",
  phone: "(555) 123-4567",
  address: "1 Main St",
  city: "Austin",
  state: "TX",
  zip: "78701",
};

beforeEach(() => {
  useAppStore.setState({ ...initialAppState });
  native.reset({
    create_entity: "new-id",
    update_entity: ({ id }: Record<string, unknown>) => id,
    get_entities: entities(),
    set_asset_beneficiaries: null,
    get_asset_beneficiaries: [],
    generate_transfer_wording: "I transfer this asset on {{EFFECTIVE_DATE}}.",
    "dialog:open": "/home/ann/papers/deed.pdf",
  });
});

/** The data object sent, checked with its key order. */
function expectData(sent: unknown, expected: Record<string, unknown>) {
  expect(Object.keys(sent as object)).toEqual(Object.keys(expected));
  expect(sent).toEqual(expected);
}

interface AddCase {
  tab: EntityTab;
  entityType: string;
  fill: (user: UserEvent) => Promise<void>;
  name: string;
  data: Record<string, unknown>;
}

const ADD_CASES: [string, AddCase][] = [
  [
    "beneficiary",
    {
      tab: "beneficiaries",
      entityType: "beneficiary",
      fill: async (user) => {
        await contactFields(user);
        await type(user, "Relationship", "Child");
        setValue("Percentage", "50");
        await user.click(field("Primary Beneficiary"));
        await type(user, "Conditions (contingent)", "At 25");
      },
      name: "Ann Lee",
      data: { ...CONTACT, relationship: "Child", percentage: 50, is_primary: false, conditions: "At 25" },
    },
  ],
  [
    "trustee succeeding a primary trustee",
    {
      tab: "trustees",
      entityType: "trustee",
      fill: async (user) => {
        await type(user, "Name *", "Ann Lee");
        await type(user, "Email", "ann@example.com");
        await type(user, "Address", "1 Main St");
        await user.selectOptions(field("Role"), "successor");
        await user.selectOptions(field("Succeeds (Primary Trustee)"), "Pat Prime");
        await type(user, "Compensation", "$1,000 per year");
      },
      name: "Ann Lee",
      data: {
        name: "Ann Lee",
        email: "ann@example.com",
        phone: null,
        address: "1 Main St",
        city: null,
        state: null,
        zip: null,
        role: "successor",
        compensation: "$1,000 per year",
        successor_for: "tr1",
      },
    },
  ],
  ["grantor", { tab: "grantors", entityType: "grantor", fill: contactFields, name: "Ann Lee", data: CONTACT }],
  [
    "representative",
    {
      tab: "representatives",
      entityType: "representative",
      fill: async (user) => {
        await contactFields(user);
        await type(user, "Authority / Powers", "Sign documents");
      },
      name: "Ann Lee",
      data: { ...CONTACT, authority: "Sign documents" },
    },
  ],
  [
    "trust protector",
    {
      tab: "trust_protectors",
      entityType: "trust_protector",
      fill: async (user) => {
        await contactFields(user);
        await type(user, "Powers", "Remove trustees");
        await type(user, "Conditions", "After incapacity");
      },
      name: "Ann Lee",
      data: { ...CONTACT, powers: "Remove trustees", conditions: "After incapacity" },
    },
  ],
  [
    "real-estate asset with wording, description and links",
    {
      tab: "assets",
      entityType: "asset",
      fill: async (user) => {
        await type(user, "Name *", "House");
        await type(user, "Property Address", "1 Elm St");
        await type(user, "City", "Reno");
        await user.selectOptions(field("State"), "NV");
        // 19.99 × 100 is 1998.9999999999998 in floating point: the form sends whole cents.
        setValue("Value ($)", "19.99");
        await user.click(field("Ben Lee (Contingent)"));
        await user.click(field("Ann Lee"));
        await user.click(screen.getByRole("button", { name: "+ Generate Transfer Wording" }));
        setValue("Effective Date", "2026-03-01");
        await type(user, "Description / Notes", "Garage included");
      },
      name: "House",
      data: {
        name: "House",
        type: "real_estate",
        value: 1999,
        institution: null,
        account_number: null,
        description: "I transfer this asset on 2026-03-01.\n\n---\n\nGarage included",
        address: "1 Elm St",
        city: "Reno",
        state: "NV",
        zip: "",
      },
    },
  ],
  [
    "bank account",
    {
      tab: "assets",
      entityType: "asset",
      fill: async (user) => {
        await type(user, "Name *", "Checking");
        await user.selectOptions(field("Asset Type *"), "bank_account");
        await type(user, "Institution", "First Bank");
        await type(user, "Account Number", "0012345");
        setValue("Value ($)", "1250.5");
      },
      name: "Checking",
      data: {
        name: "Checking",
        type: "bank_account",
        value: 125050,
        institution: "First Bank",
        account_number: "0012345",
        description: null,
        address: null,
        city: null,
        state: null,
        zip: null,
      },
    },
  ],
  [
    "custom asset without a custom type",
    {
      tab: "assets",
      entityType: "asset",
      fill: async (user) => {
        await type(user, "Name *", "Coins");
        await user.selectOptions(field("Asset Type *"), "custom");
        await type(user, "Description / Notes", "Gold coins");
      },
      name: "Coins",
      data: {
        name: "Coins",
        type: "custom",
        value: 0,
        institution: null,
        account_number: null,
        description: "Gold coins",
        address: null,
        city: null,
        state: null,
        zip: null,
      },
    },
  ],
  [
    "document chosen through the file dialog",
    {
      tab: "documents",
      entityType: "document",
      fill: async (user) => {
        await user.click(screen.getByRole("button", { name: "Upload File" }));
        await user.click(field("Notarized"));
      },
      name: "deed.pdf",
      data: { name: "deed.pdf", type: "uploaded", file_path: "/home/ann/papers/deed.pdf", is_notarized: true },
    },
  ],
  [
    "meeting without a time",
    {
      tab: "meeting_minutes",
      entityType: "meeting_minute",
      fill: async (user) => {
        await type(user, "Meeting Name", "Q1 Review");
        setValue("Meeting Date", "2026-03-01");
        await type(user, "Meeting Type", "Regular");
        await type(user, "Location", "Office");
        await type(user, "Attendees (comma-separated)", "Ann, Ben");
        await type(user, "Agenda", "Budget");
        await type(user, "Discussion", "Costs");
        await type(user, "Decisions", "Approve");
        await type(user, "Action Items", "Ann files");
        await type(user, "Notes", "None");
        await type(user, "Conducted By", "Ann");
        setValue("Next Meeting", "2026-06-01");
        setValue("Votes For", "3");
      },
      name: "Q1 Review",
      data: {
        name: "Q1 Review",
        meeting_date: "2026-03-01T00:00:00.000Z",
        meeting_time: null,
        meeting_type: "Regular",
        location: "Office",
        attendees: "Ann, Ben",
        agenda: "Budget",
        discussion: "Costs",
        decisions: "Approve",
        votes_for: 3,
        votes_against: null,
        votes_abstain: null,
        action_items: "Ann files",
        next_meeting_date: "2026-06-01",
        conducted_by: "Ann",
        notes: "None",
      },
    },
  ],
];

describe("adding", () => {
  it.each(ADD_CASES)("a %s sends its exact data", async (_case, { tab, entityType, fill, name, data }) => {
    const user = userEvent.setup();
    const { onClose, setError } = showForm(tab);
    await fill(user);
    await user.click(screen.getByRole("button", { name: "Save" }));

    const [sent] = native.argsOf("create_entity");
    expect(sent).toMatchObject({ entityType, trustId: "t1", name });
    expectData(sent.data, data);
    expect(setError).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("does not send an account number typed under Bank Account once the type is Real Estate", async () => {
    const user = userEvent.setup();
    showForm("assets");
    await type(user, "Name *", "House");
    await user.selectOptions(field("Asset Type *"), "bank_account");
    await type(user, "Institution", "First Bank");
    await type(user, "Account Number", "0012345");
    await user.selectOptions(field("Asset Type *"), "real_estate");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(native.argsOf("create_entity")[0].data).toMatchObject({
      type: "real_estate",
      institution: null,
      account_number: null,
    });
  });

  it("links an asset to its beneficiaries in the order ticked, after the record exists", async () => {
    const user = userEvent.setup();
    showForm("assets");
    await ADD_CASES[5][1].fill(user);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(native.names().filter((n) => n !== "get_entities")).toEqual([
      "generate_transfer_wording",
      "create_entity",
      "set_asset_beneficiaries",
    ]);
    expect(native.argsOf("set_asset_beneficiaries")).toEqual([{ assetId: "new-id", beneficiaryIds: ["b2", "b1"] }]);
    expect(native.argsOf("generate_transfer_wording")).toEqual([{ trustId: "t1", assetType: "real_estate" }]);
  });

  it("asks the file dialog for any document and names the document after the file", async () => {
    const user = userEvent.setup();
    showForm("documents");
    await user.click(screen.getByRole("button", { name: "Upload File" }));
    expect(native.argsOf("dialog:open")).toEqual([
      { title: "Select Document", filters: [{ name: "All Files", extensions: ["*"] }] },
    ]);
    expect(field("Document Name *").value).toBe("deed.pdf");
    expect(screen.getByText("/home/ann/papers/deed.pdf")).toBeInTheDocument();
  });

  it.each([
    ["no e-mail", { email: "", phone: "5551234567" }, "Email is required"],
    ["neither address nor phone", { email: "ann@example.com", phone: "" }, "Either address or phone is required"],
    [
      "nothing to reach the person by",
      { email: "", phone: "" },
      "Email is required, Either address or phone is required",
    ],
  ])("a person with %s is refused with the page error", async (_case, { email, phone }, message) => {
    const user = userEvent.setup();
    const { setError, onClose } = showForm("beneficiaries");
    await type(user, "Name *", "Ann Lee");
    if (email) await type(user, "Email", email);
    if (phone) await type(user, "Phone", phone);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(setError).toHaveBeenCalledWith(message);
    expect(native.calls).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("keeps a phone number with a country code whole and sends it", async () => {
    const user = userEvent.setup();
    showForm("grantors");
    await contactFields(user);
    await type(user, "Phone", "442079460958");
    expect(field("Phone")).toHaveValue("+44 (207) 946-0958");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(native.argsOf("create_entity")[0].data).toMatchObject({ phone: "+44 (207) 946-0958" });
  });

  it("shows each field's first message, sends nothing, and clears a message when its field is typed in", async () => {
    const user = userEvent.setup();
    showForm("grantors");
    await type(user, "Name *", "A");
    await type(user, "Email", "ann@");
    await type(user, "ZIP", "1234");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByText("Name must be at least 2 characters")).toBeInTheDocument();
    expect(screen.getByText("Invalid email address")).toBeInTheDocument();
    expect(screen.getByText('Must be 5-digit ZIP, ZIP+4 format, or "exempt"')).toBeInTheDocument();
    expect(field("Email")).toHaveAttribute("aria-invalid", "true");
    expect(native.calls).toEqual([]);

    await user.type(field("Email"), "x");
    expect(screen.queryByText("Invalid email address")).not.toBeInTheDocument();
    expect(screen.getByText("Name must be at least 2 characters")).toBeInTheDocument();
  });

  it("keeps a document name's message while the name is typed in", async () => {
    const user = userEvent.setup();
    showForm("documents");
    await type(user, "Document Name *", "D");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await user.type(field("Document Name *"), "e");
    expect(screen.getByText("Name must be at least 2 characters")).toBeInTheDocument();
  });

  it("shows a beneficiary percentage above 100 under its field", async () => {
    const user = userEvent.setup();
    showForm("beneficiaries");
    await contactFields(user);
    setValue("Percentage", "100.5");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByText("Percentage cannot exceed 100")).toBeInTheDocument();
    expect(native.calls).toEqual([]);
  });

  // The first field (and a person's contact) filled, so that only the number decides.
  const FIRST_FIELDS: Partial<Record<EntityTab, (user: UserEvent) => Promise<void>>> = {
    assets: (user) => type(user, "Name *", "Boat"),
    beneficiaries: contactFields,
    meeting_minutes: async () => setValue("Meeting Date", "2026-03-01"),
  };

  it.each([
    ["assets", "Value ($)", "$1,250.50", "value", 125050],
    ["assets", "Value ($)", " 19.99 ", "value", 1999],
    ["assets", "Value ($)", "", "value", 0],
    ["beneficiaries", "Percentage", "50%", "percentage", 50],
    ["beneficiaries", "Percentage", "", "percentage", 0],
    ["meeting_minutes", "Votes For", "1,200", "votes_for", 1200],
  ] as const)("in the %s form, %s typed as %j is sent as %s %j", async (tab, label, typed, key, sent) => {
    const user = userEvent.setup();
    showForm(tab);
    await FIRST_FIELDS[tab]!(user);
    setValue(label, typed);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(native.argsOf("create_entity")[0].data).toMatchObject({ [key]: sent });
  });

  it.each([
    ["assets", "Value ($)", "12abc"],
    ["assets", "Value ($)", "1,25"],
    ["beneficiaries", "Percentage", "fifty"],
    ["meeting_minutes", "Votes Against", "2 or 3"],
    ["meeting_minutes", "Abstain", "$"],
  ] as const)("in the %s form, %s typed as %j is refused under its field", async (tab, label, typed) => {
    const user = userEvent.setup();
    showForm(tab);
    await FIRST_FIELDS[tab]!(user);
    setValue(label, typed);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(field(label)).toHaveAccessibleDescription("Enter a number");
    expect(native.calls).toEqual([]);
    setValue(label, "2");
    expect(screen.queryByText("Enter a number")).not.toBeInTheDocument();
  });

  it.each([
    ["Meeting Date", "03/01/20"],
    ["Meeting Date", "02/30/2026"],
    ["Next Meeting", "06/3"],
  ])("refuses a meeting whose %s holds %s, with the message at the field", async (label, typed) => {
    const user = userEvent.setup();
    showForm("meeting_minutes");
    setValue("Meeting Date", "2026-03-01");
    await user.clear(field(label));
    await user.type(field(label), typed.replace(/\//g, ""));
    expect(field(label).value).toBe(typed);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(native.argsOf("create_entity")).toEqual([]);
    expect(field(label)).toHaveAccessibleDescription("Enter a date as MM/DD/YYYY");
    expect(field(label)).toHaveAttribute("aria-invalid", "true");
  });

  it.each([
    ["hour and minutes with PM", "0230p", "02:30 PM", "14:30"],
    ["a one-digit hour ended by its colon, and AM", "9:05am", "09:05 AM", "09:05"],
    ["an hour of 3 to 9 alone", "745P", "07:45 PM", "19:45"],
    ["midnight's hour as 12 AM", "1215a", "12:15 AM", "00:15"],
    ["noon as 12 PM", "1200p", "12:00 PM", "12:00"],
    ["a 24-hour time, which needs no AM or PM", "1630", "16:30", "16:30"],
  ])("keeps a meeting time typed as %s, stored on the 24-hour clock", async (_case, keys, shown, stored) => {
    const user = userEvent.setup();
    showForm("meeting_minutes");
    setValue("Meeting Date", "2026-03-01");
    await user.type(field("Meeting Time"), keys);
    expect(field("Meeting Time").value).toBe(shown);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect((native.argsOf("create_entity")[0].data as { meeting_time: string }).meeting_time).toBe(stored);
  });

  it.each([
    ["without AM or PM", "0230", "02:30"],
    ["without its minutes", "2p", "2 PM"],
    ["with a minute past 59", "1075", "10:75"],
    ["with an hour past 12 and AM", "1430a", "14:30 AM"],
  ])("refuses a meeting time %s, with the message at the field", async (_case, keys, shown) => {
    const user = userEvent.setup();
    showForm("meeting_minutes");
    setValue("Meeting Date", "2026-03-01");
    await user.type(field("Meeting Time"), keys);
    expect(field("Meeting Time").value).toBe(shown);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(native.argsOf("create_entity")).toEqual([]);
    expect(field("Meeting Time")).toHaveAccessibleDescription("Enter a time as HH:MM AM or PM");
    expect(field("Meeting Time")).toHaveAttribute("aria-invalid", "true");
    expect(field("Meeting Time")).toHaveFocus();
    // Finishing the time takes the message away, and the meeting is stored with it.
    await user.clear(field("Meeting Time"));
    await user.type(field("Meeting Time"), "0230p");
    expect(field("Meeting Time")).not.toHaveAttribute("aria-invalid");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect((native.argsOf("create_entity")[0].data as { meeting_time: string }).meeting_time).toBe("14:30");
  });

  it("says an unfinished meeting time is one as soon as the field is left", async () => {
    const user = userEvent.setup();
    showForm("meeting_minutes");
    await user.type(field("Meeting Time"), "0230");
    expect(field("Meeting Time")).not.toHaveAttribute("aria-invalid");
    await user.tab();
    expect(field("Meeting Time")).toHaveAccessibleDescription("Enter a time as HH:MM AM or PM");
  });

  it.each([
    ["a minute past 59", "1075"],
    ["an hour past 23", "2400"],
  ])("says a meeting time with %s is none while the field is still being typed in", async (_case, keys) => {
    const user = userEvent.setup();
    showForm("meeting_minutes");
    await user.type(field("Meeting Time"), keys);
    expect(field("Meeting Time")).toHaveFocus();
    expect(field("Meeting Time")).toHaveAccessibleDescription("Enter a time as HH:MM AM or PM");
    expect(field("Meeting Time")).toHaveAttribute("aria-invalid", "true");
  });

  it("keeps Save disabled until the first field has a value", async () => {
    const user = userEvent.setup();
    showForm("meeting_minutes");
    await type(user, "Meeting Name", "Q1 Review");
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    setValue("Meeting Date", "2026-03-01");
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
  });

  it.each([
    ["its native text", "Foreign key constraint failed", "Foreign key constraint failed"],
    ["a fallback for an empty text", "", "Failed to add entity"],
  ])("a failing create shows %s and keeps the form open", async (_case, text, shown) => {
    const user = userEvent.setup();
    native.set("create_entity", fails(text));
    const { setError, onClose } = showForm("grantors");
    await contactFields(user);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(setError).toHaveBeenCalledWith(shown);
    expect(onClose).not.toHaveBeenCalled();
    expect(field("Name *").value).toBe("Ann Lee");
  });

  it("puts a failing wording generation into the page error", async () => {
    const user = userEvent.setup();
    native.set("generate_transfer_wording", fails("No template for asset type"));
    const { setError } = showForm("assets");
    await user.selectOptions(field("Asset Type *"), "custom");
    await user.click(screen.getByRole("button", { name: "+ Generate Transfer Wording" }));
    expect(native.argsOf("generate_transfer_wording")).toEqual([{ trustId: "t1", assetType: "custom" }]);
    expect(setError).toHaveBeenCalledWith("No template for asset type");
    expect(screen.queryByLabelText("Transfer Wording (Editable)")).not.toBeInTheDocument();
  });
});

interface EditCase {
  tab: EntityTab;
  entityType: string;
  record: EntityRecord;
  change: (user: UserEvent) => Promise<void>;
  data: Record<string, unknown>;
}

// A field that a choice hides, with the choice as stored, is not sent: the record keeps it.
const EDIT_CASES: [string, EditCase][] = [
  [
    "beneficiary whose e-mail is emptied",
    {
      tab: "beneficiaries",
      entityType: "beneficiary",
      record: beneficiary("b9", "Ann Lee", { is_primary: false, conditions: "At 25", percentage: 25 }),
      change: (user) => type(user, "Email", ""),
      data: {
        name: "Ann Lee",
        email: null,
        phone: "(555) 123-4567",
        address: "12 Elm Street",
        city: "Austin",
        state: "TX",
        zip: "78701",
        relationship: "Child",
        percentage: 25,
        is_primary: false,
        conditions: "At 25",
      },
    },
  ],
  [
    "trustee",
    {
      tab: "trustees",
      entityType: "trustee",
      record: trustee("tr1", "Pat Prime", { compensation: "None" }),
      change: (user) => type(user, "Name *", "Pat Primary"),
      data: {
        name: "Pat Primary",
        email: "ann@example.com",
        phone: "(555) 123-4567",
        address: "12 Elm Street",
        city: "Austin",
        state: "TX",
        zip: "78701",
        role: "primary",
        compensation: "None",
      },
    },
  ],
  [
    "grantor",
    {
      tab: "grantors",
      entityType: "grantor",
      record: grantor("g1", "Gail Grant", { conditions: "While living", phone: null }),
      change: (user) => type(user, "City", "Dallas"),
      data: {
        name: "Gail Grant",
        email: "ann@example.com",
        phone: null,
        address: "12 Elm Street",
        city: "Dallas",
        state: "TX",
        zip: "78701",
      },
    },
  ],
  [
    "representative",
    {
      tab: "representatives",
      entityType: "representative",
      record: representative("r1", "Rae Rep"),
      change: (user) => type(user, "Authority / Powers", "Manage assets"),
      data: {
        name: "Rae Rep",
        email: "ann@example.com",
        phone: "(555) 123-4567",
        address: "12 Elm Street",
        city: "Austin",
        state: "TX",
        zip: "78701",
        authority: "Manage assets",
      },
    },
  ],
  [
    "trust protector",
    {
      tab: "trust_protectors",
      entityType: "trust_protector",
      record: protector("p1", "Pam Protector"),
      change: (user) => type(user, "Conditions", "After incapacity"),
      data: {
        name: "Pam Protector",
        email: "ann@example.com",
        phone: "(555) 123-4567",
        address: "12 Elm Street",
        city: "Austin",
        state: "TX",
        zip: "78701",
        powers: "Veto",
        conditions: "After incapacity",
      },
    },
  ],
  [
    "real-estate asset",
    {
      tab: "assets",
      entityType: "asset",
      record: asset("a1", "House", {
        value: 125050,
        address: "1 Elm St",
        city: "Reno",
        state: "NV",
        zip: "89501",
        description: "Assigned on 2026-02-03 to the trust.\n\n---\n\nGarage included",
      }),
      change: (user) => type(user, "Name *", "Home"),
      data: {
        name: "Home",
        asset_type: "real_estate",
        value: 125050,
        description: "Assigned on 2026-02-03 to the trust.\n\n---\n\nGarage included",
        address: "1 Elm St",
        city: "Reno",
        state: "NV",
        zip: "89501",
      },
    },
  ],
  [
    "custom asset",
    {
      tab: "assets",
      entityType: "asset",
      record: asset("a2", "Wallet", { asset_type: "Cryptocurrency", value: 1999, description: "Cold storage" }),
      change: async () => {},
      data: {
        name: "Wallet",
        asset_type: "Cryptocurrency",
        value: 1999,
        description: "Cold storage",
      },
    },
  ],
  [
    "document",
    {
      tab: "documents",
      entityType: "document",
      record: document("d1", "deed.pdf", { is_notarized: true }),
      change: (user) => user.click(field("Notarized")),
      data: { name: "deed.pdf", doc_type: "uploaded", file_path: "/home/ann/deed.pdf", is_notarized: false },
    },
  ],
  [
    "meeting",
    {
      tab: "meeting_minutes",
      entityType: "meeting_minute",
      record: meeting("m1", "Q1 Review", { meeting_time: "10:30", votes_for: 3, votes_abstain: 1, notes: "Fine" }),
      change: (user) => type(user, "Location", "Office"),
      data: {
        name: "Q1 Review",
        meeting_date: "2026-03-01T00:00:00.000Z",
        meeting_time: "10:30",
        meeting_type: null,
        location: "Office",
        attendees: null,
        agenda: null,
        discussion: null,
        decisions: null,
        votes_for: 3,
        votes_against: null,
        votes_abstain: 1,
        action_items: null,
        next_meeting_date: null,
        conducted_by: null,
        notes: "Fine",
      },
    },
  ],
];

describe("editing", () => {
  it.each(EDIT_CASES)("a %s sends its exact data", async (_case, { tab, entityType, record, change, data }) => {
    const user = userEvent.setup();
    const { onClose, setError } = showForm(tab, record);
    expect(screen.getByRole("button", { name: "Update" })).toBeEnabled();
    await change(user);
    await user.click(screen.getByRole("button", { name: "Update" }));

    const [sent] = native.argsOf("update_entity");
    expect(sent).toMatchObject({ entityType, id: record.id, trustId: "t1" });
    expectData(sent.data, data);
    expect(native.argsOf("create_entity")).toEqual([]);
    expect(setError).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalledOnce();
  });

  it.each([
    [
      "an asset's value in dollars and its wording, date and description apart",
      5,
      {
        "Value ($)": "1250.50",
        "Transfer Wording (Editable)": "Assigned on 2026-02-03 to the trust.",
        "Effective Date": "02/03/2026",
        "Description / Notes": "Garage included",
      },
    ],
    ["a custom asset type in its own field", 6, { "Asset Type *": "custom", "Custom Asset Type *": "Cryptocurrency" }],
    [
      "a meeting's name, day and votes",
      8,
      {
        "Meeting Name": "Q1 Review",
        "Meeting Date": "03/01/2026",
        "Meeting Time": "10:30 AM",
        "Votes For": "3",
        "Votes Against": "0",
        Abstain: "1",
      },
    ],
  ] as const)("shows %s", (_case, index, shown) => {
    const { tab, record } = EDIT_CASES[index][1];
    showForm(tab, record);
    for (const [label, value] of Object.entries(shown)) expect(field(label).value, label).toBe(value);
  });

  it.each([
    ["dashes inside a line", "Hull A --- engine B --- trailer C", "", "Hull A --- engine B --- trailer C"],
    ["a line of dashes the user typed", "Notes:\n---\nmore", "", "Notes:\n---\nmore"],
    [
      "a second separator",
      "On 2026-02-03 to the trust.\n\n---\n\nA\n\n---\n\nB",
      "On 2026-02-03 to the trust.",
      "A\n\n---\n\nB",
    ],
    ["blanks at the ends of both parts", " Wording\n\n\n---\n\nGarage \n", " Wording\n", "Garage \n"],
    ["a separator with nothing before it", "\n\n---\n\nGarage", "", "\n\n---\n\nGarage"],
    ["a separator with nothing after it", "Wording\n\n---\n\n", "", "Wording\n\n---\n\n"],
  ])(
    "Update without a change stores an asset description with %s as it was",
    async (_case, stored, wording, description) => {
      const user = userEvent.setup();
      showForm("assets", asset("a1", "Boat", { asset_type: "vehicle", value: 100, description: stored }));
      expect(field("Description / Notes").value).toBe(description);
      if (wording) expect(field("Transfer Wording (Editable)").value).toBe(wording);
      else expect(screen.queryByLabelText("Transfer Wording (Editable)")).not.toBeInTheDocument();
      await user.click(screen.getByRole("button", { name: "Update" }));
      expect((native.argsOf("update_entity")[0].data as { description: string }).description).toBe(stored);
    },
  );

  it.each([
    [
      "a successor trustee made primary no longer succeeds anyone",
      "trustees",
      trustee("tr2", "Sam Second", { role: "successor", successor_for: "tr1" }),
      (user: UserEvent) => user.selectOptions(field("Role"), "primary"),
      { role: "primary", successor_for: null },
    ],
    [
      "a contingent beneficiary ticked Primary again loses its conditions",
      "beneficiaries",
      beneficiary("b9", "Ann Lee", { is_primary: false, conditions: "Only if surviving" }),
      (user: UserEvent) => user.click(field("Primary Beneficiary")),
      { is_primary: true, conditions: null },
    ],
    [
      "a bank account turned real estate loses its institution and account number",
      "assets",
      asset("a3", "Checking", { asset_type: "bank_account", institution: "First Bank", account_number: "0012345" }),
      (user: UserEvent) => user.selectOptions(field("Asset Type *"), "real_estate"),
      { asset_type: "real_estate", institution: null, account_number: null, address: "" },
    ],
    [
      "real estate turned a vehicle loses its place",
      "assets",
      asset("a4", "House", { address: "1 Elm St", city: "Reno", state: "NV", zip: "89501" }),
      (user: UserEvent) => user.selectOptions(field("Asset Type *"), "vehicle"),
      { asset_type: "vehicle", address: null, city: null, state: null, zip: null },
    ],
  ] as const)("clears what a choice hides: %s", async (_case, tab, record, change, sent) => {
    const user = userEvent.setup();
    showForm(tab, record);
    await change(user);
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(native.argsOf("update_entity")[0].data).toMatchObject(sent);
  });

  describe("a beneficiary stored without saying whether it is primary reads as contingent, as in the terms", () => {
    const unset = beneficiary("b3", "Cy Lee", { is_primary: null, conditions: "If surviving" });

    it("opens unticked with its conditions, and an edit of its name leaves it unset", async () => {
      const user = userEvent.setup();
      showForm("beneficiaries", unset);
      expect(field("Primary Beneficiary")).not.toBeChecked();
      expect(field("Conditions (contingent)").value).toBe("If surviving");
      await type(user, "Name *", "Cyrus Lee");
      await user.click(screen.getByRole("button", { name: "Update" }));
      const [{ data }] = native.argsOf("update_entity") as { data: Record<string, unknown> }[];
      expect(data).toMatchObject({ name: "Cyrus Lee", conditions: "If surviving" });
      expect(data).not.toHaveProperty("is_primary");
    });

    it("is stored primary once ticked, without its conditions", async () => {
      const user = userEvent.setup();
      showForm("beneficiaries", unset);
      await user.click(field("Primary Beneficiary"));
      await user.click(screen.getByRole("button", { name: "Update" }));
      expect(native.argsOf("update_entity")[0].data).toMatchObject({ is_primary: true, conditions: null });
    });

    it("is offered as contingent among an asset's beneficiaries", () => {
      showForm("assets", null);
      expect(field("Cy Lee (Contingent)")).toBeInTheDocument();
    });
  });

  it("shows a document's stored file, and stores a file chosen while editing with its name", async () => {
    const user = userEvent.setup();
    showForm("documents", document("d1", "deed.pdf"));
    expect(screen.getByText("/home/ann/deed.pdf")).toBeInTheDocument();
    expect(screen.queryByText("No file chosen")).not.toBeInTheDocument();
    native.set("dialog:open", "/home/ann/papers/will.pdf");
    await user.click(screen.getByRole("button", { name: "Upload File" }));
    expect(field("Document Name *").value).toBe("will.pdf");
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(native.argsOf("update_entity")[0].data).toEqual({
      name: "will.pdf",
      doc_type: "uploaded",
      file_path: "/home/ann/papers/will.pdf",
      is_notarized: false,
    });
  });

  it.each([
    ["a 24-hour time", "14:30", "02:30 PM"],
    ["midnight", "00:00", "12:00 AM"],
    ["noon", "12:00", "12:00 PM"],
    // Older data and imports: shown as stored, and not the user's typing to check.
    ["a one-digit hour", "9:05", "9:05"],
    ["a time with seconds", "09:05:00", "09:05:00"],
    ["a 12-hour text", "02:30 PM", "02:30 PM"],
    ["a text that is no time", "after lunch", "after lunch"],
  ])("Update without a change stores a meeting time of %s as it was", async (_case, stored, shown) => {
    const user = userEvent.setup();
    showForm("meeting_minutes", meeting("m1", "Q1 Review", { meeting_time: stored }));
    expect(field("Meeting Time").value).toBe(shown);
    // Passing through the field says nothing about it.
    await user.click(field("Meeting Time"));
    await user.tab();
    expect(field("Meeting Time")).not.toHaveAttribute("aria-invalid");
    expect(field("Meeting Time")).not.toHaveAccessibleDescription();
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(native.argsOf("update_entity")[0].data).toMatchObject({ meeting_time: stored });
  });

  it("checks a stored meeting time that is no time once the user edits it", async () => {
    const user = userEvent.setup();
    showForm("meeting_minutes", meeting("m1", "Q1 Review", { meeting_time: "9:05" }));
    await type(user, "Meeting Time", "0905");
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(native.argsOf("update_entity")).toEqual([]);
    expect(field("Meeting Time")).toHaveAccessibleDescription("Enter a time as HH:MM AM or PM");
    expect(field("Meeting Time")).toHaveFocus();
    await user.type(field("Meeting Time"), "a");
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(native.argsOf("update_entity")[0].data).toMatchObject({ meeting_time: "09:05" });
  });

  it("sends an emptied meeting time as null", async () => {
    const user = userEvent.setup();
    showForm("meeting_minutes", meeting("m1", "Q1 Review", { meeting_time: "9:05" }));
    await user.clear(field("Meeting Time"));
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(native.argsOf("update_entity")[0].data).toMatchObject({ meeting_time: null });
  });

  it("sends an emptied meeting name as null, so the meeting loses its name", async () => {
    const user = userEvent.setup();
    showForm("meeting_minutes", meeting("m1", "Q1 Review"));
    await type(user, "Meeting Name", "");
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(native.argsOf("update_entity")[0].data).toMatchObject({ name: null });
  });

  it("ticks an asset's stored links and removes them all when every one is unticked", async () => {
    const user = userEvent.setup();
    native.set("get_asset_beneficiaries", ["b1", "b2"]);
    showForm("assets", EDIT_CASES[5][1].record);
    expect(await screen.findByRole("checkbox", { name: "Ann Lee", checked: true })).toBeInTheDocument();
    expect(native.argsOf("get_asset_beneficiaries")).toEqual([{ assetId: "a1" }]);
    await user.click(field("Ann Lee"));
    await user.click(field("Ben Lee (Contingent)"));
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(native.argsOf("set_asset_beneficiaries")).toEqual([{ assetId: "a1", beneficiaryIds: [] }]);
  });

  it("leaves an asset's links alone when they could not be read and none was ticked", async () => {
    const user = userEvent.setup();
    native.set("get_asset_beneficiaries", fails("database is locked"));
    const { onClose } = showForm("assets", EDIT_CASES[5][1].record);
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(native.argsOf("update_entity")).toHaveLength(1);
    expect(native.argsOf("set_asset_beneficiaries")).toEqual([]);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("offers only the other primary trustees as the one succeeded", async () => {
    const user = userEvent.setup();
    showForm("trustees", trustee("tr1", "Pat Prime"));
    await user.selectOptions(field("Role"), "successor");
    const options = [...(field("Succeeds (Primary Trustee)") as unknown as HTMLSelectElement).options];
    expect(options.map((o) => o.text)).toEqual(["-- Select primary trustee --"]);
  });

  it.each([
    ["its native text", "database is locked", "database is locked"],
    ["a fallback for an empty text", "", "Failed to update"],
  ])("a failing update shows %s and keeps the form open", async (_case, text, shown) => {
    const user = userEvent.setup();
    native.set("update_entity", fails(text));
    const { setError, onClose } = showForm("grantors", grantor("g1", "Gail Grant"));
    await user.click(screen.getByRole("button", { name: "Update" }));
    expect(setError).toHaveBeenCalledWith(shown);
    expect(onClose).not.toHaveBeenCalled();
  });
});

it("Cancel closes the form without sending anything", async () => {
  const user = userEvent.setup();
  const { onClose } = showForm("grantors", grantor("g1", "Gail Grant"));
  await user.click(screen.getByRole("button", { name: "Cancel" }));
  expect(onClose).toHaveBeenCalledOnce();
  expect(native.calls).toEqual([]);
});
