// Every kind of a trust's records on the page: its descriptor, by the key of its list in the
// entity response. Tabs, cards, forms and the overview's counts are drawn from this list; the
// kinds, their order and their entity types come from the record kinds of the command layer.
import type { EntityType } from "../../core/commands";
import { RECORD_KINDS } from "../../core/types";
import type { EntityRecord, EntityTab, RecordOf } from "../entityTabs";
import { assetKind } from "./asset";
import { beneficiaryKind } from "./beneficiary";
import type { KindDescriptor } from "./descriptor";
import { documentKind } from "./document";
import { grantorKind } from "./grantor";
import { meetingKind } from "./meeting";
import { representativeKind } from "./representative";
import { trustProtectorKind } from "./trustProtector";
import { trusteeKind } from "./trustee";

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- the values are read only by the kind's own functions
type Descriptor<R extends EntityRecord> = KindDescriptor<any, R>;

const DESCRIPTORS: { [T in EntityTab]: Descriptor<RecordOf<T>> } = {
  beneficiaries: beneficiaryKind,
  trustees: trusteeKind,
  grantors: grantorKind,
  representatives: representativeKind,
  trust_protectors: trustProtectorKind,
  assets: assetKind,
  documents: documentKind,
  meeting_minutes: meetingKind,
};

/** A kind as the page holds it: the form reads its values only through the kind's own functions. */
export type AnyKind = Descriptor<EntityRecord> & {
  /** The entity_type argument of the entity commands. */
  entityType: EntityType;
};

/** The kinds in the order of their tabs (the native tables' order). */
export const ENTITY_TABS = Object.keys(RECORD_KINDS) as EntityTab[];

export const KINDS = Object.fromEntries(
  ENTITY_TABS.map((tab) => [
    tab,
    { ...(DESCRIPTORS[tab] as Descriptor<EntityRecord>), entityType: RECORD_KINDS[tab].entityType },
  ]),
) as Readonly<Record<EntityTab, AnyKind>>;

export function isEntityTab(view: string): view is EntityTab {
  return Object.hasOwn(KINDS, view);
}
