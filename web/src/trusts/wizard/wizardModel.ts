// The wizard's in-memory entries and the exact `data` objects it sends for each party.
import type { EntityType } from "../../core/commands";
import type { TaxIdType } from "../../shared/masks";
import { readNumberText } from "../../shared/numberText";
import type { EntityTab } from "../entityTabs";
import { KINDS } from "../kinds";
import { CONTACT_KEYS, type ContactValues } from "../kinds/person";
import type { TRUSTEE_ROLE_OPTIONS } from "../kinds/trustee";

export interface PartyEntry extends ContactValues {
  /** A key for the list only; never sent. */
  key: number;
}

export type TrusteeRole = (typeof TRUSTEE_ROLE_OPTIONS)[number]["value"];

export interface TrusteeEntry extends PartyEntry {
  role: TrusteeRole;
}

export interface BeneficiaryEntry extends PartyEntry {
  /** The number field's text; read as a number when sent (empty gives 0). */
  percentage: string;
}

export interface WizardParties {
  grantors: PartyEntry[];
  trustees: TrusteeEntry[];
  beneficiaries: BeneficiaryEntry[];
  trustProtectors: PartyEntry[];
}

export type PartyKind = keyof WizardParties;

export const TRUST_TYPE_OPTIONS: { value: string; label: string; description: string }[] = [
  { value: "living", label: "Living Trust", description: "Created during grantor's lifetime" },
  { value: "revocable", label: "Revocable Trust", description: "Can be modified or revoked" },
  { value: "irrevocable", label: "Irrevocable Trust", description: "Cannot be easily modified" },
  { value: "testamentary", label: "Testamentary Trust", description: "Created via will, takes effect at death" },
  { value: "charitable", label: "Charitable Trust", description: "For charitable purposes" },
  { value: "special_needs", label: "Special Needs Trust", description: "For beneficiaries with disabilities" },
  { value: "asset_protection", label: "Asset Protection Trust", description: "Protects from creditors" },
  { value: "custom", label: "Custom Trust", description: "Fully customized with user-defined terms" },
];

let nextKey = 1;

export function emptyParty(): PartyEntry {
  return { key: nextKey++, name: "", email: "", phone: "", address: "", city: "", state: "", zip: "" };
}

export function emptyTrustee(): TrusteeEntry {
  return { ...emptyParty(), role: "primary" };
}

export function emptyBeneficiary(): BeneficiaryEntry {
  return { ...emptyParty(), percentage: "0" };
}

export const NO_PARTIES: WizardParties = { grantors: [], trustees: [], beneficiaries: [], trustProtectors: [] };

/** A percentage field's number (empty gives 0); only for texts that state a number. */
export function percentageOf(text: string): number {
  return readNumberText(text) ?? 0;
}

/** Whether some beneficiary's percentage states no number (it would be stored as 0). */
export function hasUnreadablePercentage(parties: WizardParties): boolean {
  return parties.beneficiaries.some((b) => readNumberText(b.percentage) === null);
}

/** The contact as entered: the wizard sends empty texts as they are. */
function contact(entry: PartyEntry): Record<string, string> {
  return Object.fromEntries(CONTACT_KEYS.map((key) => [key, entry[key]]));
}

export interface PartyCreation {
  entityType: EntityType;
  name: string;
  data: Record<string, unknown>;
}

/** Each list of parties: the kind its entries are stored as and the data sent for one. */
const PARTY_DATA: { [K in PartyKind]: [EntityTab, (entry: WizardParties[K][number]) => Record<string, unknown>] } = {
  grantors: ["grantors", contact],
  trustees: ["trustees", (t) => ({ role: t.role, ...contact(t) })],
  beneficiaries: [
    "beneficiaries",
    (b) => ({ percentage: percentageOf(b.percentage), ...contact(b), is_primary: true }),
  ],
  trustProtectors: ["trust_protectors", contact],
};

/**
 * The create_entity calls for the entered parties, in creation order: grantors, trustees,
 * beneficiaries, trust protectors, each in its shown order; entries without a name (or with
 * only blanks) are skipped, and names are sent without surrounding blanks.
 */
export function partyCreations(parties: WizardParties): PartyCreation[] {
  return (Object.keys(PARTY_DATA) as PartyKind[]).flatMap((kind) => {
    const [tab, data] = PARTY_DATA[kind] as [EntityTab, (entry: PartyEntry) => Record<string, unknown>];
    return parties[kind]
      .filter((entry) => entry.name.trim() !== "")
      .map((entry) => ({ entityType: KINDS[tab].entityType, name: entry.name.trim(), data: data(entry) }));
  });
}

export interface TrustInfo {
  name: string;
  /** Empty until a type card is chosen. */
  trustType: string;
  state: string;
  effectiveDate: string;
  taxId: string;
  taxIdType: TaxIdType;
}

export const EMPTY_INFO: TrustInfo = {
  name: "",
  trustType: "",
  state: "",
  effectiveDate: "",
  taxId: "",
  taxIdType: "ein",
};
