import type { Grantor } from "../../core/types";
import { optionalText, personKind, personSchema, type ContactValues } from "./person";

/** The form shows the contact only; the stored conditions are left as they are. */
export type GrantorValues = ContactValues;

export const grantorSchema = personSchema({ conditions: optionalText });

/** Who made the trust; each stored change keeps a version of the record. */
export const grantorKind = personKind<GrantorValues, Grantor>({
  list: { icon: "📝", title: "Grantors", addLabel: "+ Add grantor", onOverview: true },
  checks: { conditions: optionalText },
  initial: {},
  fill: () => ({}),
  fields: [],
  data: () => ({}),
  rows: [],
  versionHistory: true,
});
