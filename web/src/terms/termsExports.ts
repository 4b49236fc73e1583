// The four exports of the terms panel: what each asks, where it saves, which command writes
// the file and what it reports.
import { commands } from "../core/commands";

export type ExportKind = "pdf" | "certificate" | "docx" | "json";

export type RevealVariant = "sensitive" | "taxId";

/** What the panel's check boxes chose, for the exports that read it. */
export interface ExportChoices {
  includeAssets: boolean;
  includeDocuments: boolean;
  /** Certificate powers, in the order they were ticked. */
  selectedPowers: readonly string[];
}

export interface ExportSpec {
  button: string;
  prompt: RevealVariant;
  dialogTitle: string;
  filePrefix: string;
  extension: string;
  filterName: string;
  success: string;
  /** Shown before the error text. */
  failure: string;
  /** Logged with the error. */
  log: string;
  /** Writes the file at the chosen path. */
  write: (trustId: string, outputPath: string, choices: ExportChoices) => Promise<unknown>;
}

/** In the order the buttons are shown. */
export const EXPORT_KINDS: readonly ExportKind[] = ["pdf", "certificate", "docx", "json"];

export const EXPORTS: Record<ExportKind, ExportSpec> = {
  pdf: {
    button: "Export Terms PDF",
    prompt: "sensitive",
    dialogTitle: "Save Trust Terms PDF",
    filePrefix: "trust_terms_",
    extension: "pdf",
    filterName: "PDF Documents",
    success: "PDF exported successfully.",
    failure: "Failed to export PDF: ",
    log: "Failed to export PDF:",
    write: (trustId, outputPath, c) =>
      commands.exportTermsPdf(trustId, outputPath, c.includeAssets, c.includeDocuments),
  },
  certificate: {
    button: "Export Certificate",
    prompt: "taxId",
    dialogTitle: "Save Certificate PDF",
    filePrefix: "trust_certificate_",
    extension: "pdf",
    filterName: "PDF Documents",
    success: "Certificate exported successfully.",
    failure: "Failed to export certificate: ",
    log: "Failed to export certificate:",
    write: (trustId, outputPath, c) => commands.exportCertificatePdf(trustId, outputPath, [...c.selectedPowers]),
  },
  docx: {
    button: "Export DOCX",
    prompt: "sensitive",
    dialogTitle: "Save Trust Terms DOCX",
    filePrefix: "trust_terms_",
    extension: "docx",
    filterName: "Word Documents",
    success: "DOCX exported successfully.",
    failure: "Failed to export Word document: ",
    log: "Failed to export Word document:",
    write: (trustId, outputPath, c) =>
      commands.exportTermsDocx(trustId, outputPath, c.includeAssets, c.includeDocuments),
  },
  json: {
    button: "Export JSON",
    prompt: "sensitive",
    dialogTitle: "Save Trust Terms JSON",
    filePrefix: "trust_terms_",
    extension: "json",
    filterName: "JSON Files",
    success: "JSON exported successfully.",
    failure: "Failed to export JSON: ",
    log: "Failed to export JSON:",
    write: (trustId, outputPath) => commands.exportTermsJsonToFile(trustId, outputPath),
  },
};

/** The current UTC time as 2026-03-01T14-05-09 (no characters a file name may not hold). */
export function exportTimestamp(now: Date = new Date()): string {
  return now.toISOString().replace(/[:.]/g, "-").slice(0, 19);
}

export function defaultExportFileName(kind: ExportKind, now: Date = new Date()): string {
  const spec = EXPORTS[kind];
  return `${spec.filePrefix}${exportTimestamp(now)}.${spec.extension}`;
}

/** Certificate powers, in the order shown. */
export const CERTIFICATE_POWERS = [
  { key: "buy_sell_property", label: "Buy/Sell Property" },
  { key: "manage_accounts", label: "Manage Accounts" },
  { key: "borrow_money", label: "Borrow Money" },
  { key: "make_distributions", label: "Make Distributions" },
  { key: "invest_assets", label: "Invest Assets" },
  { key: "tax_matters", label: "Tax Matters" },
] as const;

export const DEFAULT_POWERS: readonly string[] = ["buy_sell_property", "manage_accounts"];

/** Ticking appends a power at the end, unticking removes it: the list keeps the ticking order. */
export function togglePower(powers: readonly string[], key: string, ticked: boolean): string[] {
  const without = powers.filter((p) => p !== key);
  return ticked ? [...without, key] : without;
}
