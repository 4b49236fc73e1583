import type { Representative } from "../../core/types";
import { optionalText, personKind, personSchema, type ContactValues } from "./person";
import { textOf, textOrNull } from "./values";

export interface RepresentativeValues extends ContactValues {
  authority: string;
}

const checks = { authority: optionalText };

export const representativeSchema = personSchema(checks);

/** Who acts for the trust, with the authority given. */
export const representativeKind = personKind<RepresentativeValues, Representative>({
  list: { icon: "👔", title: "Representatives", addLabel: "+ Add representative", onOverview: true },
  checks,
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
  data: (v) => ({ authority: textOrNull(v.authority) }),
  rows: [{ line: (r) => r.authority && `Authority: ${r.authority}` }],
});
