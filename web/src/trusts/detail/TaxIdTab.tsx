// The tax ID tab: the masked tax id with its editor, and the trust's effective date.
import { useEffect, useId, useRef } from "react";
import { commands } from "../../core/commands";
import type { Trust } from "../../core/types";
import { MaskedInput, taxIdMask } from "../../shared/MaskedInput";
import { detectTaxIdType, type TaxIdType } from "../../shared/masks";
import { taxIdSchema } from "../../shared/schemas";
import { FieldMessage } from "../../shared/FieldMessage";
import { EffectiveDateField } from "./EffectiveDateField";
import { ErrorBox } from "./ErrorBox";
import { maskValue } from "./mask";
import { RevealButton } from "./RevealButton";
import { useSingleFlight } from "../../shared/useSingleFlight";

export interface TaxIdEditorState {
  open: boolean;
  type: TaxIdType;
  text: string;
  error: string | null;
  saving: boolean;
  revealed: boolean;
}

export const CLOSED_TAX_ID_EDITOR: TaxIdEditorState = {
  open: false,
  type: "ssn",
  text: "",
  error: null,
  saving: false,
  revealed: false,
};

interface TaxIdTabProps {
  trust: Trust;
  taxId: string | null;
  onTaxIdChanged: (taxId: string | null) => void;
  editor: TaxIdEditorState;
  setEditor: (update: (state: TaxIdEditorState) => TaxIdEditorState) => void;
  error: string | null;
  setError: (text: string) => void;
  /** Re-reads the trust after its effective date was stored; gives the trust as read. */
  refetchTrust: () => Promise<Trust | null>;
}

const CARD = "rounded-lg border border-gray-200 bg-white p-4 shadow-sm dark:border-gray-700 dark:bg-gray-800";
const BUTTON =
  "rounded-md border border-gray-300 px-3 py-1.5 text-sm hover:bg-gray-100 disabled:cursor-not-allowed disabled:opacity-50 dark:border-gray-600 dark:hover:bg-gray-700";

export function TaxIdTab({
  trust,
  taxId,
  onTaxIdChanged,
  editor,
  setEditor,
  error,
  setError,
  refetchTrust,
}: TaxIdTabProps) {
  const fieldId = useId();
  // Opening the editor takes the focus to its field, closing it back to the button that opens
  // it: the buttons pressed are gone from the screen, and the focus would fall to the page.
  const field = useRef<HTMLInputElement>(null);
  const opener = useRef<HTMLButtonElement>(null);
  const focusNext = useRef<"field" | "opener" | null>(null);
  useEffect(() => {
    const next = focusNext.current;
    const target = next === "field" ? field.current : next === "opener" ? opener.current : null;
    if (!target) return;
    focusNext.current = null;
    target.focus();
  });
  const messageId = useId();
  const openEditor = () => {
    focusNext.current = "field";
    setEditor(() => ({
      ...CLOSED_TAX_ID_EDITOR,
      open: true,
      type: detectTaxIdType(taxId ?? ""),
    }));
  };

  const closeEditor = () => {
    focusNext.current = "opener";
    setEditor(() => CLOSED_TAX_ID_EDITOR);
  };
  // Save and Clear: one write at a time, from the press until the editor has closed.
  const write = useSingleFlight();

  async function save() {
    const value = editor.text.trim();
    const check = taxIdSchema.safeParse({ type: editor.type, value });
    if (!check.success) {
      const message = check.error.issues[0]?.message || "Invalid Tax ID";
      setEditor((s) => ({ ...s, error: message }));
      return;
    }
    await write.run(async () => {
      setEditor((s) => ({ ...s, saving: true }));
      try {
        await commands.setTrustTaxId(trust.id, value);
        const stored = await commands.getTrustTaxId(trust.id);
        onTaxIdChanged(stored ?? null);
        closeEditor();
      } catch (failure) {
        setError(String(failure));
        setEditor((s) => ({ ...s, saving: false }));
      }
    });
  }

  const clear = () =>
    write.run(async () => {
      try {
        await commands.clearTrustTaxId(trust.id);
        onTaxIdChanged(null);
        closeEditor();
      } catch (failure) {
        setError(String(failure));
      }
    });

  const ein = editor.type === "ein";

  return (
    <div className="space-y-6">
      <ErrorBox text={error} />
      <section className={CARD} aria-labelledby={`${fieldId}-title`}>
        <h3 id={`${fieldId}-title`} className="text-lg font-semibold">
          Tax Identification Number
        </h3>
        <p className="mb-4 text-sm text-gray-600 dark:text-gray-400">
          This is used for Certificate of Trust generation. The value is masked for security.
        </p>
        {!editor.open ? (
          <div className="flex flex-wrap items-center gap-4">
            {taxId ? (
              <div className="flex items-center gap-2">
                <span className="font-mono text-2xl">{editor.revealed ? taxId : maskValue(taxId)}</span>
                <RevealButton
                  what="Tax ID"
                  revealed={editor.revealed}
                  onToggle={() => setEditor((s) => ({ ...s, revealed: !s.revealed }))}
                />
              </div>
            ) : (
              <span className="text-gray-500 dark:text-gray-400">Not set</span>
            )}
            <button ref={opener} type="button" onClick={openEditor} className={BUTTON}>
              {taxId ? "Edit" : "Add Tax ID"}
            </button>
          </div>
        ) : (
          <div className="space-y-4">
            <fieldset>
              <legend className="mb-1 text-sm font-medium text-gray-700 dark:text-gray-300">ID Type</legend>
              <div className="flex gap-6">
                {(
                  [
                    ["ein", "EIN (XX-XXXXXXX)"],
                    ["ssn", "SSN (XXX-XX-XXXX)"],
                  ] as const
                ).map(([type, label]) => (
                  <label key={type} className="flex items-center gap-2 text-sm">
                    <input
                      type="radio"
                      name={`${fieldId}-type`}
                      value={type}
                      checked={editor.type === type}
                      onChange={() => setEditor((s) => ({ ...s, type, text: "", error: null }))}
                    />
                    {label}
                  </label>
                ))}
              </div>
            </fieldset>
            <div>
              <label htmlFor={fieldId} className="mb-1 block text-sm font-medium text-gray-700 dark:text-gray-300">
                Tax ID
              </label>
              <MaskedInput
                ref={field}
                id={fieldId}
                type="text"
                value={editor.text}
                placeholder={ein ? "12-3456789" : "123-45-6789"}
                mask={taxIdMask(editor.type)}
                aria-invalid={editor.error ? true : undefined}
                aria-describedby={editor.error ? messageId : undefined}
                onValueChange={(text) => setEditor((s) => ({ ...s, text, error: null }))}
                className={`w-full max-w-xs rounded-md border px-3 py-2 font-mono bg-white dark:bg-gray-700 ${
                  editor.error ? "border-red-500" : "border-gray-300 dark:border-gray-600"
                }`}
              />
              <FieldMessage id={messageId} text={editor.error} />
            </div>
            <div className="flex gap-3">
              <button
                type="button"
                onClick={() => void save()}
                disabled={editor.saving || write.busy || editor.text.trim() === ""}
                className="rounded-md bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
              >
                {editor.saving ? "Saving..." : "Save"}
              </button>
              <button
                type="button"
                onClick={() => void clear()}
                disabled={editor.saving || write.busy}
                className={BUTTON}
              >
                Clear
              </button>
              <button type="button" onClick={closeEditor} className={BUTTON}>
                Cancel
              </button>
            </div>
          </div>
        )}
      </section>

      <section className={CARD}>
        <EffectiveDateField trust={trust} setError={setError} refetchTrust={refetchTrust} />
      </section>
    </div>
  );
}
