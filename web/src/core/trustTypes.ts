export const TRUST_TYPE_LABELS: Record<string, string> = {
  living: "Living Trust",
  revocable: "Revocable Trust",
  irrevocable: "Irrevocable Trust",
  testamentary: "Testamentary Trust",
  charitable: "Charitable Trust",
  special_needs: "Special Needs Trust",
  asset_protection: "Asset Protection Trust",
  custom: "Custom Trust",
};

/** The label shown for a trust's type: its label, else the key, else "Not specified". */
export function trustTypeLabel(type: string | null | undefined): string {
  if (!type) return "Not specified";
  return Object.hasOwn(TRUST_TYPE_LABELS, type) ? TRUST_TYPE_LABELS[type] : type;
}
