// The wizard's in-memory entries and the exact `data` objects it sends for each party.
import type { TaxIdType } from "../../shared/masks";
import { readNumberText } from "../../shared/numberText";

export interface PartyEntry {
  /** A key for the list only; never sent. */
  key: number;
  name: string;
  email: string;
  phone: string;
  address: string;
  city: string;
  state: string;
  zip: string;
}

export type TrusteeRole = "primary" | "successor" | "co_trustee";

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

export const TRUSTEE_ROLE_OPTIONS: { value: TrusteeRole; label: string }[] = [
  { value: "primary", label: "Primary" },
  { value: "successor", label: "Successor" },
  { value: "co_trustee", label: "Co-Trustee" },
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

function contact(entry: PartyEntry) {
  return {
    email: entry.email,
    phone: entry.phone,
    address: entry.address,
    city: entry.city,
    state: entry.state,
    zip: entry.zip,
  };
}

export interface PartyCreation {
  entityType: "grantor" | "trustee" | "beneficiary" | "trust_protector";
  name: string;
  data: Record<string, unknown>;
}

/**
 * The create_entity calls for the entered parties, in creation order: grantors, trustees,
 * beneficiaries, trust protectors, each in its shown order; entries without a name are skipped.
 */
export function partyCreations(parties: WizardParties): PartyCreation[] {
  const named = <T extends PartyEntry>(list: T[]) => list.filter((entry) => entry.name !== "");
  return [
    ...named(parties.grantors).map((g) => ({ entityType: "grantor" as const, name: g.name, data: contact(g) })),
    ...named(parties.trustees).map((t) => ({
      entityType: "trustee" as const,
      name: t.name,
      data: { role: t.role, ...contact(t) },
    })),
    ...named(parties.beneficiaries).map((b) => ({
      entityType: "beneficiary" as const,
      name: b.name,
      data: { percentage: percentageOf(b.percentage), ...contact(b), is_primary: true },
    })),
    ...named(parties.trustProtectors).map((p) => ({
      entityType: "trust_protector" as const,
      name: p.name,
      data: contact(p),
    })),
  ];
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
