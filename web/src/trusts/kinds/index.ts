// Every kind of a trust's records, by the list key of get_entities, in the page's order.
import type { EntityRecord, EntityTab } from "../entityTabs";
import { assetKind } from "./asset";
import { beneficiaryKind } from "./beneficiary";
import type { KindDescriptor } from "./descriptor";
import { documentKind } from "./document";
import { grantorKind } from "./grantor";
import { meetingKind } from "./meeting";
import { representativeKind } from "./representative";
import { trustProtectorKind } from "./trustProtector";
import { trusteeKind } from "./trustee";

/** A kind as the page holds it: the form reads its values only through the kind's own functions. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- the values are read only by the kind's own functions
export type AnyKind = KindDescriptor<any, EntityRecord>;

export const KINDS: Readonly<Record<EntityTab, AnyKind>> = {
  beneficiaries: beneficiaryKind as AnyKind,
  trustees: trusteeKind as AnyKind,
  grantors: grantorKind as AnyKind,
  representatives: representativeKind as AnyKind,
  trust_protectors: trustProtectorKind as AnyKind,
  assets: assetKind as AnyKind,
  documents: documentKind as AnyKind,
  meeting_minutes: meetingKind as AnyKind,
};

export const ENTITY_TABS = Object.keys(KINDS) as EntityTab[];

export function isEntityTab(view: string): view is EntityTab {
  return Object.hasOwn(KINDS, view);
}
