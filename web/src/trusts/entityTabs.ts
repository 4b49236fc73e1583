// A trust's kinds of records on the page, by the key of their list in the entity response.
import type { EntityResponse, RecordListKey } from "../core/types";

export type EntityTab = RecordListKey;

/** A record of the kind `T`. */
export type RecordOf<T extends EntityTab> = EntityResponse[T][number];

export type EntityRecord = RecordOf<EntityTab>;
