import type { Trust } from "../../src/core/types";

/** A listed trust with plain defaults; `updated_at` from a day number keeps orders readable. */
export function trust(id: string, name: string, changes: Partial<Trust> & { day?: number } = {}): Trust {
  const { day = 1, ...rest } = changes;
  const stamp = `2026-01-${String(day).padStart(2, "0")}T12:00:00.000000+00:00`;
  return {
    id,
    name,
    type: "living",
    state: "CA",
    created_at: stamp,
    updated_at: stamp,
    established_date: null,
    effective_date: null,
    terms: null,
    is_draft: false,
    is_encrypted: false,
    trust_settings: null,
    terms_notarized: false,
    ...rest,
  };
}
