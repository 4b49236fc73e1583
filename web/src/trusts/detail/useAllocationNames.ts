import { useEffect, useState } from "react";
import { commands } from "../../core/commands";
import type { Asset, Beneficiary } from "../../core/types";

/**
 * The names of the beneficiaries linked to each asset, joined by ", ". The links are read one
 * asset after another; the map is replaced once all are read, so the names appear together.
 * `refresh` changes when links were written without a change of either list.
 */
export function useAllocationNames(
  assets: readonly Asset[],
  beneficiaries: readonly Beneficiary[],
  refresh: number,
): Record<string, string> {
  const [names, setNames] = useState<Record<string, string>>({});

  useEffect(() => {
    if (assets.length === 0) return;
    let current = true;
    (async () => {
      const next: Record<string, string> = {};
      const nameOf = new Map(beneficiaries.map((b) => [b.id, b.name]));
      for (const asset of assets) {
        try {
          const ids = await commands.getAssetBeneficiaries(asset.id);
          if (Array.isArray(ids) && ids.length > 0) {
            next[asset.id] = ids.map((id) => nameOf.get(id) ?? id).join(", ");
          }
        } catch {
          // An asset whose links cannot be read shows its stored allocation text instead.
        }
        if (!current) return;
      }
      if (current) setNames(next);
    })();
    return () => {
      current = false;
    };
  }, [assets, beneficiaries, refresh]);

  return names;
}
