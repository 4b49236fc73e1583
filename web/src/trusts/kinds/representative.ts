import type { Representative } from "../../core/types";
import { representativeSchema } from "../../shared/schemas";
import { personKind, type ContactValues } from "./person";
import { absentIfEmpty, textOf, textOrNull } from "./values";

export interface RepresentativeValues extends ContactValues {
  authority: string;
}

/** Who acts for the trust, with the authority given. */
export const representativeKind = personKind<RepresentativeValues, Representative>({
  entityType: "representative",
  list: { icon: "👔", title: "Representatives", addLabel: "+ Add representative" },
  initial: { authority: "" },
  fill: (record) => ({ authority: textOf(record, "authority") }),
  fields: [
    {
      control: "textarea",
      key: "authority",
      label: "Authority / Powers",
      placeholder: "e.g., Sign documents, manage assets, make distributions...",
      check: "authority",
      borderOnly: true,
      keepsMessage: true,
    },
  ],
  schema: representativeSchema,
  checked: (v) => ({ authority: absentIfEmpty(v.authority) }),
  data: (v) => ({ authority: textOrNull(v.authority) }),
  rows: [{ line: (r) => r.authority && `Authority: ${r.authority}` }],
});
