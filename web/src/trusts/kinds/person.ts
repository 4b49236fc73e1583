// The five person kinds share a name and a contact block: its fields, checks, data, masked
// card rows and the contact an add needs. `personKind` puts a kind's own parts after them.
import * as z from "zod/mini";
import { PHONE_MASK } from "../../shared/MaskedInput";
import { isValidUsState } from "../../shared/states";
import "../../shared/zodLocale";
import type { EntityRecord } from "../entityTabs";
import { stateOptions } from "../forms/fields";
import { KEEP_ADDRESS, KEEP_DEFAULT } from "../detail/mask";
import type { CardRow, FieldSpec, KindDescriptor, MaskedRow, Refusal } from "./descriptor";
import { textOf, textOrNull } from "./values";

export interface ContactValues {
  name: string;
  email: string;
  phone: string;
  address: string;
  city: string;
  state: string;
  zip: string;
}

export const CONTACT_KEYS = ["email", "phone", "address", "city", "state", "zip"] as const;

export const optionalText = z.optional(z.string());

export const nameField = z
  .string({ error: "Name is required" })
  .check(z.minLength(1, "Name is required"), z.minLength(2, "Name must be at least 2 characters"));

const emailFormat = z.email();

function digitCount(text: string): number {
  return text.replace(/\D/g, "").length;
}

/** The checks of the name and contact, shared by the five person schemas. */
export const personBaseFields = {
  name: nameField,
  email: optionalText.check(z.refine((v) => !v || emailFormat.safeParse(v).success, "Invalid email address")),
  phone: optionalText.check(
    z.refine(
      (v) => !v || (digitCount(v) >= 10 && digitCount(v) <= 15),
      "Phone must be 10-15 digits (include country code for non-US numbers)",
    ),
  ),
  address: optionalText,
  city: optionalText,
  state: optionalText.check(
    z.refine((v) => !v || isValidUsState(v), "Must be a valid US state (2-letter code, abbreviation, or full name)"),
  ),
  zip: optionalText.check(
    z.refine((v) => !v || /^(exempt|\d{5}(-\d{4})?)$/i.test(v), 'Must be 5-digit ZIP, ZIP+4 format, or "exempt"'),
  ),
};

const CONTACT_FIELDS: readonly FieldSpec<ContactValues>[] = [
  { control: "input", key: "name", label: "Name *", placeholder: "Full name", check: "name" },
  {
    control: "row",
    columns: 2,
    fields: [
      {
        control: "input",
        key: "email",
        label: "Email",
        type: "email",
        placeholder: "name@example.com",
        check: "email",
      },
      {
        control: "input",
        key: "phone",
        label: "Phone",
        type: "tel",
        mask: PHONE_MASK,
        placeholder: "(555) 123-4567",
        check: "phone",
      },
    ],
  },
  { control: "input", key: "address", label: "Address", placeholder: "Street address", check: "address" },
  {
    control: "row",
    columns: 3,
    fields: [
      { control: "input", key: "city", label: "City", check: "city" },
      {
        control: "select",
        key: "state",
        label: "State",
        options: (v) => stateOptions("Select state", v.state),
        check: "state",
      },
      { control: "input", key: "zip", label: "ZIP", check: "zip" },
    ],
  },
];

const CONTACT_MASKED: readonly MaskedRow[] = [
  { field: "email", label: "Email:", keep: KEEP_DEFAULT },
  { field: "phone", label: "Phone:", keep: KEEP_DEFAULT },
  { field: "address", label: "Address:", keep: KEEP_ADDRESS },
];

/** A person is added only with an email and with an address or a phone. */
function missingContact(v: ContactValues): Refusal | null {
  const missing: string[] = [];
  const labels: string[] = [];
  if (v.email.trim() === "") {
    missing.push("Email is required");
    labels.push("Email");
  }
  if (v.address.trim() === "" && v.phone.trim() === "") {
    missing.push("Either address or phone is required");
    labels.push("Phone", "Address");
  }
  return missing.length > 0 ? { text: missing.join(", "), labels } : null;
}

function contactData(v: ContactValues) {
  return {
    name: v.name,
    email: textOrNull(v.email),
    phone: textOrNull(v.phone),
    address: textOrNull(v.address),
    city: textOrNull(v.city),
    state: textOrNull(v.state),
    zip: textOrNull(v.zip),
  };
}

type Own<V> = Omit<V, keyof ContactValues>;

interface PersonParts<V extends ContactValues, R extends EntityRecord> extends Pick<
  KindDescriptor<V, R>,
  "list" | "numberFields"
> {
  /** The checks of the kind's own values, after the contact's. */
  checks: Record<string, z.ZodMiniType>;
  /** The kind's own values, after the contact's. */
  initial: Own<V>;
  fill(record: R): Own<V>;
  /** The kind's own fields, below the contact block. */
  fields: readonly FieldSpec<V>[];
  /** The kind's own members of the data sent, after the contact's; `stored` as for the kind's. */
  data(v: V, stored: R | null): Record<string, unknown>;
  /** The kind's own card rows, below the masked contact. */
  rows: readonly CardRow<R>[];
  versionHistory?: boolean;
}

/** The schema of a person kind: the contact's checks, then the kind's own. */
export function personSchema(checks: Record<string, z.ZodMiniType>) {
  return z.object({ ...personBaseFields, ...checks });
}

export function personKind<V extends ContactValues, R extends EntityRecord>(
  parts: PersonParts<V, R>,
): KindDescriptor<V, R> {
  return {
    list: parts.list,
    schema: personSchema(parts.checks),
    // Every person kind's values hold the contact's.
    fields: [...(CONTACT_FIELDS as unknown as readonly FieldSpec<V>[]), ...parts.fields],
    initial: () =>
      ({ name: "", email: "", phone: "", address: "", city: "", state: "", zip: "", ...parts.initial }) as V,
    fill: (record) => {
      const contact = { name: textOf(record, "name") } as Record<string, string>;
      for (const key of CONTACT_KEYS) contact[key] = textOf(record, key);
      return { ...contact, ...parts.fill(record) } as unknown as V;
    },
    numberFields: parts.numberFields,
    firstField: "name" as KindDescriptor<V, R>["firstField"],
    refuseAdd: missingContact,
    data: (v, _now, stored) => ({ ...contactData(v), ...parts.data(v, stored) }),
    card: {
      title: (record) => textOf(record, "name") || "Unnamed",
      versionHistory: parts.versionHistory,
      rows: [{ masked: CONTACT_MASKED }, ...parts.rows],
    },
  };
}
