import type { Grantor } from "../../core/types";
import { grantorSchema } from "../../shared/schemas";
import { personKind } from "./person";
import { powersAndConditions, powersData, type TrustProtectorValues } from "./trustProtector";

/** Powers and conditions are not in the form: kept from the record, Update sends them back. */
export type GrantorValues = TrustProtectorValues;

/** Who made the trust; each stored change keeps a version of the record. */
export const grantorKind = personKind<GrantorValues, Grantor>({
  entityType: "grantor",
  list: { icon: "📝", title: "Grantors", addLabel: "+ Add grantor" },
  ...powersAndConditions,
  fields: [],
  schema: grantorSchema,
  checked: () => ({}),
  data: () => ({}),
  updateData: powersData,
  rows: [],
  versionHistory: true,
});
