import type { Asset } from "../../core/types";
import { assetSchema } from "../../shared/schemas";
import { KEEP_ADDRESS, KEEP_DEFAULT } from "../detail/mask";
import { BeneficiaryLinks } from "../forms/BeneficiaryChoices";
import { stateOptions } from "../forms/fields";
import { TransferWording } from "../forms/TransferWording";
import type { KindDescriptor } from "./descriptor";
import { absentIfEmpty, absentIfZero, readNumber, textOf, textOrNull } from "./values";

export interface AssetValues {
  name: string;
  /** The drop-down's value; "custom" for a type of the user's own. */
  assetType: string;
  customAssetType: string;
  /** Dollars, as typed; sent as whole cents. */
  value: string;
  address: string;
  city: string;
  state: string;
  zip: string;
  institution: string;
  accountNumber: string;
  linkedBeneficiaries: string[];
  transferWording: string;
  wordingDate: string;
  description: string;
}

export const ASSET_TYPES: readonly { value: string; label: string }[] = [
  { value: "real_estate", label: "Real Estate" },
  { value: "bank_account", label: "Bank Account" },
  { value: "investment", label: "Investment" },
  { value: "vehicle", label: "Vehicle" },
  { value: "personal_property", label: "Personal Property" },
  { value: "business_interest", label: "Business Interest" },
  { value: "insurance", label: "Insurance" },
  { value: "custom", label: "Custom / Other" },
];

const FIXED_ASSET_TYPES = ASSET_TYPES.filter((t) => t.value !== "custom").map((t) => t.value);

/** Asset types whose form asks for an institution and an account number. */
const ACCOUNT_ASSET_TYPES: readonly string[] = ["bank_account", "investment", "insurance"];

/** Dollars to whole cents: 19.99 × 100 is not exactly 1999 in floating point. */
export function dollarsToCents(text: string): number {
  return Math.round(readNumber(text) * 100);
}

const WORDING_SEPARATOR = "\n\n---\n\n";

/** The asset description as stored: wording and description joined by a "---" line. */
export function joinAssetDescription(wording: string, description: string): string | null {
  if (wording && description) return `${wording}${WORDING_SEPARATOR}${description}`;
  return wording || description || null;
}

/**
 * The wording and the description of a stored asset description. Only the separator the
 * form writes divides them, and only with text on both sides, so that a "---" the user typed
 * stays where it is and Update without a change stores the same text again.
 */
export function splitAssetDescription(
  text: string,
): { wording: string; description: string; wordingDate: string | null } {
  const at = text.indexOf(WORDING_SEPARATOR);
  if (at <= 0 || at + WORDING_SEPARATOR.length >= text.length) return { wording: "", description: text, wordingDate: null };
  const wording = text.slice(0, at);
  const description = text.slice(at + WORDING_SEPARATOR.length);
  const date = /\d{4}-\d{2}-\d{2}/.exec(wording);
  return { wording, description, wordingDate: date ? date[0] : null };
}

/** The asset type sent: the drop-down value, or for custom the custom text ("custom" when empty). */
function assetTypeSent(v: AssetValues): string {
  if (v.assetType !== "custom") return v.assetType;
  return v.customAssetType === "" ? "custom" : v.customAssetType;
}

/** Real estate sends the four address texts as entered (empty ones too); other types null. */
function assetPlace(v: AssetValues) {
  const realEstate = v.assetType === "real_estate";
  return {
    address: realEstate ? v.address : null,
    city: realEstate ? v.city : null,
    state: realEstate ? v.state : null,
    zip: realEstate ? v.zip : null,
  };
}

/** What the trust holds: a place, an account or a thing, its value and who it goes to. */
export const assetKind: KindDescriptor<AssetValues, Asset> = {
  entityType: "asset",
  list: { icon: "💰", title: "Assets", addLabel: "+ Add asset" },
  fields: [
    { control: "input", key: "name", label: "Name *", placeholder: "Full name", check: "name" },
    { control: "select", key: "assetType", label: "Asset Type *", options: ASSET_TYPES, check: "type" },
    {
      control: "input",
      key: "customAssetType",
      label: "Custom Asset Type *",
      placeholder: "e.g., Cryptocurrency, Domain Name, Intellectual Property",
      when: (v) => v.assetType === "custom",
    },
    {
      control: "group",
      when: (v) => v.assetType === "real_estate",
      fields: [
        { control: "input", key: "address", label: "Property Address", placeholder: "Street address", check: "location" },
        {
          control: "row",
          columns: 3,
          fields: [
            { control: "input", key: "city", label: "City", placeholder: "City" },
            { control: "select", key: "state", label: "State", options: (v) => stateOptions("State", v.state) },
            { control: "input", key: "zip", label: "ZIP", placeholder: "ZIP" },
          ],
        },
      ],
    },
    {
      control: "row",
      columns: 2,
      when: (v) => ACCOUNT_ASSET_TYPES.includes(v.assetType),
      fields: [
        { control: "input", key: "institution", label: "Institution", placeholder: "Bank/Firm name", check: "institution" },
        { control: "input", key: "accountNumber", label: "Account Number", check: "account_number" },
      ],
    },
    // A text field: a number input hands over "" for "$1,250.50", which would be stored as 0.
    { control: "input", key: "value", label: "Value ($)", inputMode: "decimal", check: "value" },
    { control: "custom", Component: BeneficiaryLinks },
    { control: "custom", Component: TransferWording },
    { control: "textarea", key: "description", label: "Description / Notes" },
  ],
  initial: (today) => ({
    name: "",
    assetType: "real_estate",
    customAssetType: "",
    value: "0",
    address: "",
    city: "",
    state: "",
    zip: "",
    institution: "",
    accountNumber: "",
    linkedBeneficiaries: [],
    transferWording: "",
    wordingDate: today,
    description: "",
  }),
  fill: (record, today) => {
    const type = record.asset_type ?? "";
    const fixed = FIXED_ASSET_TYPES.includes(type);
    const split = splitAssetDescription(record.description ?? "");
    return {
      name: textOf(record, "name"),
      assetType: fixed ? type : "custom",
      customAssetType: fixed ? "" : type,
      value: typeof record.value === "number" ? String(record.value / 100) : "0",
      address: textOf(record, "address"),
      city: textOf(record, "city"),
      state: textOf(record, "state"),
      zip: textOf(record, "zip"),
      institution: record.institution ?? "",
      accountNumber: record.account_number ?? "",
      // Read separately once the form is open.
      linkedBeneficiaries: [],
      transferWording: split.wording,
      wordingDate: split.wordingDate ?? today,
      description: split.description,
    };
  },
  schema: assetSchema,
  checked: (v) => ({
    name: v.name,
    type: v.assetType,
    description: absentIfEmpty(v.description),
    value: absentIfZero(v.value),
    account_number: absentIfEmpty(v.accountNumber),
    institution: absentIfEmpty(v.institution),
    location: absentIfEmpty(v.address),
  }),
  numberFields: [["value", "value"]],
  firstField: "name",
  beneficiaryLinks: "linkedBeneficiaries",
  createName: (v) => v.name,
  createData: (v) => ({
    name: v.name,
    type: assetTypeSent(v),
    value: dollarsToCents(v.value),
    ...assetPlace(v),
    institution: textOrNull(v.institution),
    account_number: textOrNull(v.accountNumber),
    description: joinAssetDescription(v.transferWording, v.description),
  }),
  updateData: (v) => ({
    name: v.name,
    asset_type: assetTypeSent(v),
    value: dollarsToCents(v.value),
    institution: textOrNull(v.institution),
    account_number: textOrNull(v.accountNumber),
    description: joinAssetDescription(v.transferWording, v.description),
    ...assetPlace(v),
  }),
  card: {
    title: (record) => textOf(record, "name") || "Unnamed",
    rows: [
      { line: (a) => a.value != null && a.value !== 0 && `Value: $${(a.value / 100).toLocaleString()}` },
      {
        masked: [
          { field: "address", label: "Address:", keep: KEEP_ADDRESS },
          { field: "account_number", label: "Account:", keep: KEEP_DEFAULT },
        ],
      },
      {
        line: (a, { allocationNames }) => {
          const names = allocationNames[a.id] || a.allocated_to;
          return names && `Allocated to: ${names}`;
        },
      },
    ],
  },
};
