import * as z from "zod/mini";
import type { Asset } from "../../core/types";
import { KEEP_ADDRESS, KEEP_DEFAULT } from "../detail/mask";
import { BeneficiaryLinks } from "../forms/BeneficiaryChoices";
import { stateOptions } from "../forms/fields";
import { TransferWording } from "../forms/TransferWording";
import type { KindDescriptor } from "./descriptor";
import { nameField, optionalText } from "./person";
import { dollarsText } from "../../shared/numberText";
import { readNumber, textOf, textOrNull } from "./values";

export interface AssetValues {
  name: string;
  /** The drop-down's value; "custom" for a type of the user's own. */
  asset_type: string;
  custom_asset_type: string;
  /** Dollars, as typed; sent as whole cents. */
  value: string;
  address: string;
  city: string;
  state: string;
  zip: string;
  institution: string;
  account_number: string;
  /** The ids of the beneficiaries the asset goes to, in the order ticked (stored apart). */
  linked_beneficiaries: string[];
  /** The description is stored as the transfer wording and these notes together. */
  transfer_wording: string;
  wording_date: string;
  description: string;
}

export const WHOLE_CENTS_MESSAGE = "Value cannot have more than 2 decimal places";

export const assetSchema = z.object({
  name: nameField,
  asset_type: z.string({ error: "Asset type is required" }).check(z.minLength(1, "Asset type is required")),
  description: optionalText,
  value: z.optional(
    z.nullable(
      z.number().check(
        z.gte(0, "Value cannot be negative"),
        // Stored as whole cents: a fraction of a cent would be rounded away unseen.
        z.refine((dollars) => Number.isInteger(Number((dollars * 100).toFixed(4))), WHOLE_CENTS_MESSAGE),
      ),
    ),
  ),
  account_number: optionalText,
  institution: optionalText,
  address: optionalText,
  allocated_to: z.optional(z.nullable(z.string())),
  notes: optionalText,
});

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
export function splitAssetDescription(text: string): {
  wording: string;
  description: string;
  wordingDate: string | null;
} {
  const at = text.indexOf(WORDING_SEPARATOR);
  if (at <= 0 || at + WORDING_SEPARATOR.length >= text.length)
    return { wording: "", description: text, wordingDate: null };
  const wording = text.slice(0, at);
  const description = text.slice(at + WORDING_SEPARATOR.length);
  const date = /\d{4}-\d{2}-\d{2}/.exec(wording);
  return { wording, description, wordingDate: date ? date[0] : null };
}

/** The asset type sent: the drop-down value, or for custom the custom text ("custom" when empty). */
function assetTypeSent(v: AssetValues): string {
  if (v.asset_type !== "custom") return v.asset_type;
  return v.custom_asset_type === "" ? "custom" : v.custom_asset_type;
}

/** What the trust holds: a place, an account or a thing, its value and who it goes to. */
export const assetKind: KindDescriptor<AssetValues, Asset> = {
  list: { icon: "💰", title: "Assets", addLabel: "+ Add asset", onOverview: true },
  fields: [
    { control: "input", key: "name", label: "Name *", placeholder: "Full name", check: "name" },
    { control: "select", key: "asset_type", label: "Asset Type *", options: ASSET_TYPES, check: "asset_type" },
    {
      control: "input",
      key: "custom_asset_type",
      label: "Custom Asset Type *",
      placeholder: "e.g., Cryptocurrency, Domain Name, Intellectual Property",
      shownWhen: { key: "asset_type", is: (type) => type === "custom" },
    },
    {
      control: "group",
      shownWhen: { key: "asset_type", is: (type) => type === "real_estate" },
      fields: [
        {
          control: "input",
          key: "address",
          label: "Property Address",
          placeholder: "Street address",
          check: "address",
        },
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
      shownWhen: { key: "asset_type", is: (type) => ACCOUNT_ASSET_TYPES.includes(type) },
      fields: [
        {
          control: "input",
          key: "institution",
          label: "Institution",
          placeholder: "Bank/Firm name",
          check: "institution",
        },
        { control: "input", key: "account_number", label: "Account Number", check: "account_number" },
      ],
    },
    // A text field: a number input hands over "" for "$1,250.50", which would be stored as 0.
    { control: "input", key: "value", label: "Value ($)", inputMode: "decimal", check: "value" },
    { control: "custom", Component: BeneficiaryLinks, keys: ["linked_beneficiaries"] },
    { control: "custom", Component: TransferWording, keys: ["transfer_wording", "wording_date"] },
    { control: "textarea", key: "description", label: "Description / Notes" },
  ],
  initial: (today) => ({
    name: "",
    asset_type: "real_estate",
    custom_asset_type: "",
    value: "0",
    address: "",
    city: "",
    state: "",
    zip: "",
    institution: "",
    account_number: "",
    linked_beneficiaries: [],
    transfer_wording: "",
    wording_date: today,
    description: "",
  }),
  fill: (record, today) => {
    const type = record.asset_type ?? "";
    const fixed = FIXED_ASSET_TYPES.includes(type);
    const split = splitAssetDescription(record.description ?? "");
    return {
      name: textOf(record, "name"),
      asset_type: fixed ? type : "custom",
      custom_asset_type: fixed ? "" : type,
      value: typeof record.value === "number" ? (record.value / 100).toFixed(2) : "0",
      address: textOf(record, "address"),
      city: textOf(record, "city"),
      state: textOf(record, "state"),
      zip: textOf(record, "zip"),
      institution: textOf(record, "institution"),
      account_number: textOf(record, "account_number"),
      // Read separately once the form is open.
      linked_beneficiaries: [],
      transfer_wording: split.wording,
      wording_date: split.wordingDate ?? today,
      description: split.description,
    };
  },
  schema: assetSchema,
  numberFields: ["value"],
  firstField: "name",
  beneficiaryLinks: "linked_beneficiaries",
  // A real-estate asset sends its place as entered, empty texts included; other types hide it.
  data: (v) => ({
    name: v.name,
    asset_type: assetTypeSent(v),
    value: dollarsToCents(v.value),
    institution: textOrNull(v.institution),
    account_number: textOrNull(v.account_number),
    description: joinAssetDescription(v.transfer_wording, v.description),
    address: v.address,
    city: v.city,
    state: v.state,
    zip: v.zip,
  }),
  card: {
    title: (record) => textOf(record, "name") || "Unnamed",
    rows: [
      { line: (a) => a.value != null && a.value !== 0 && `Value: $${dollarsText(a.value)}` },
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
