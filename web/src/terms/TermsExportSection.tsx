// The terms panel's exports: what to include, the certificate's powers, and the four export
// buttons, each asking first whether protected values are to be shown.
import { useRef, useState } from "react";
import { flushSync } from "react-dom";
import { commands } from "../core/commands";
import { saveDialog } from "../core/invokeCommand";
import { CheckboxField } from "../shared/CheckboxField";
import { focusIsNowhere } from "../shared/focus";
import { ExportRevealPrompt } from "./ExportRevealPrompt";
import {
  CERTIFICATE_POWERS,
  DEFAULT_POWERS,
  EXPORTS,
  EXPORT_KINDS,
  defaultExportFileName,
  exportCompleteNotice,
  togglePower,
  type ExportKind,
} from "./termsExports";
import type { Notice } from "./useTermsDraft";

export const PRIMARY_BUTTON_CLASS =
  "rounded-md bg-blue-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50";

interface TermsExportSectionProps {
  trustId: string;
  notify: (notice: Notice) => void;
}

export function TermsExportSection({ trustId, notify }: TermsExportSectionProps) {
  const [exporting, setExporting] = useState(false);
  const [includeAssets, setIncludeAssets] = useState(false);
  const [includeDocuments, setIncludeDocuments] = useState(false);
  const [selectedPowers, setSelectedPowers] = useState<string[]>([...DEFAULT_POWERS]);
  // The export waiting for the reveal prompt's answer.
  const [pending, setPending] = useState<ExportKind | null>(null);
  const buttons = useRef<Partial<Record<ExportKind, HTMLButtonElement | null>>>({});

  const runExport = async (kind: ExportKind) => {
    const spec = EXPORTS[kind];
    let notice: Notice | null = null;
    setExporting(true);
    try {
      const outputPath = await saveDialog({
        title: spec.dialogTitle,
        defaultPath: defaultExportFileName(kind),
        filters: [{ name: spec.filterName, extensions: [spec.extension] }],
      });
      if (!outputPath) return;
      const added = await spec.write(trustId, outputPath, { includeAssets, includeDocuments, selectedPowers });
      notice = { title: "Export Complete", ...exportCompleteNotice(spec, added) };
    } catch (error) {
      console.error(spec.log, error);
      notice = { title: "Export Failed", message: `${spec.failure}${String(error)}`, icon: "error" };
    } finally {
      // The buttons were disabled while the export ran, which took the focus off the one
      // pressed: it goes back there once it is enabled again, before the notice opens, so that
      // closing the notice leaves it there too. Where the user has put the focus meanwhile, it
      // stays.
      flushSync(() => setExporting(false));
      if (focusIsNowhere()) buttons.current[kind]?.focus();
      if (notice) notify(notice);
    }
  };

  const answerReveal = async (reveal: boolean) => {
    const kind = pending;
    setPending(null);
    if (!kind) return;
    // The buttons are disabled from the answer on, so a second export cannot start meanwhile.
    setExporting(true);
    try {
      await commands.setExportReveal(reveal);
    } catch (error) {
      console.error("Failed to set reveal state:", error);
    }
    await runExport(kind);
  };

  return (
    <section aria-label="Export" className="space-y-4 rounded-lg bg-white p-4 shadow dark:bg-gray-800">
      <div className="flex flex-wrap gap-6 text-sm">
        <CheckboxField label="Include Asset Schedules" checked={includeAssets} onChange={setIncludeAssets} />
        <CheckboxField label="Include Documents" checked={includeDocuments} onChange={setIncludeDocuments} />
      </div>
      <fieldset className="rounded-md border border-gray-200 p-3 dark:border-gray-700">
        <legend className="px-1 text-sm font-medium">Certificate Powers (for Certificate of Trust)</legend>
        <div className="grid grid-cols-2 gap-2 text-sm">
          {CERTIFICATE_POWERS.map((power) => (
            <CheckboxField
              key={power.key}
              label={power.label}
              checked={selectedPowers.includes(power.key)}
              onChange={(checked) => setSelectedPowers((list) => togglePower(list, power.key, checked))}
            />
          ))}
        </div>
      </fieldset>
      <div className="flex flex-wrap gap-3">
        {EXPORT_KINDS.map((kind) => (
          <button
            key={kind}
            ref={(el) => {
              buttons.current[kind] = el;
            }}
            type="button"
            className={PRIMARY_BUTTON_CLASS}
            disabled={exporting}
            onClick={() => setPending(kind)}
          >
            {exporting ? "Exporting..." : EXPORTS[kind].button}
          </button>
        ))}
      </div>
      <ExportRevealPrompt
        isOpen={pending !== null}
        variant={pending ? EXPORTS[pending].prompt : "sensitive"}
        onClose={() => setPending(null)}
        onExport={(reveal) => void answerReveal(reveal)}
      />
    </section>
  );
}
