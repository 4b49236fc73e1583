import type { Grantor } from "../../core/types";
import { grantorSchema } from "../../shared/schemas";
import { personKind, type ContactValues } from "./person";
import { textOf, textOrNull } from "./values";

export interface GrantorValues extends ContactValues {
  /** Not in the form: kept from the record so that Update sends them back unchanged. */
  powers: string;
  conditions: string;
}

export const grantorKind = personKind<GrantorValues, Grantor>({
  tab: "grantors",
  entityType: "grantor",
  tabCard: { icon: "📝", title: "Grantors" },
  addLabel: "+ Add grantor",
  schema: grantorSchema,
  initial: { powers: "", conditions: "" },
  fill: (record) => ({ powers: textOf(record, "powers"), conditions: textOf(record, "conditions") }),
  fields: [],
  checked: () => ({}),
  data: () => ({}),
  updateData: (v) => ({ powers: textOrNull(v.powers), conditions: textOrNull(v.conditions) }),
  rows: [],
  versionHistory: true,
});
