// The links between an asset and the beneficiaries it is allocated to.
import { invokeCommand } from "../core/invokeCommand";

export function getAssetBeneficiaries(assetId: string): Promise<string[]> {
  return invokeCommand<string[]>("get_asset_beneficiaries", { assetId });
}

/** Replaces every link of the asset; an empty list removes them all. */
export function setAssetBeneficiaries(assetId: string, beneficiaryIds: string[]): Promise<unknown> {
  return invokeCommand("set_asset_beneficiaries", { assetId, beneficiaryIds });
}
