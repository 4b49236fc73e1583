import { useId, useState } from "react";
import { DateField } from "../shared/DateField";
import { isUnfinishedDate } from "../shared/dateText";
import { useNavigate, useParams } from "react-router";
import { useDraft } from "../shared/drafts";
import { commands } from "../core/commands";
import { AddBlock } from "./AddBlock";
import { utcDate } from "../core/invokeCommand";
import { LabelledField } from "../shared/LabelledField";
import { ResultModal, type ResultIcon } from "../shared/ResultModal";
import { SelectOptions } from "../shared/SelectOptions";
import { useKeyedLoad } from "../shared/useKeyedLoad";
import { useSingleFlight } from "../shared/useSingleFlight";
import type { SignerType } from "../core/amendmentTypes";

const STATUS_OPTIONS = [
  { value: "draft", label: "Draft" },
  { value: "signed", label: "Signed" },
  { value: "effective", label: "Effective" },
];

const SIGNER_TYPES: { value: SignerType; label: string }[] = [
  { value: "grantor", label: "Grantor" },
  { value: "witness", label: "Witness" },
  { value: "notary", label: "Notary" },
];

const fieldClass = "w-full rounded-md border border-gray-300 bg-white px-3 py-2 dark:border-gray-600 dark:bg-gray-700";
const invalidFieldClass = "w-full rounded-md border border-red-500 bg-white px-3 py-2 dark:bg-gray-700";
const SECONDARY_BUTTON_CLASS =
  "rounded-md border border-gray-300 px-4 py-2 hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700";
const cardClass = "rounded-lg bg-white p-5 shadow dark:bg-gray-800";

interface ResultState {
  message: string;
  icon: ResultIcon;
}

/** How a screen reader tells the clauses apart: their position and how they begin. */
export function clauseLabel(index: number, text: string): string {
  const flat = text.replace(/\s+/g, " ").trim();
  const start = flat.length > 40 ? `${flat.slice(0, 40)}…` : flat;
  return start === "" ? `clause ${index + 1}` : `clause ${index + 1}, "${start}"`;
}

/** Runs one change; a failure is only logged, the screen stays as it was. */
async function attempt(failure: string, action: () => Promise<void>) {
  try {
    await action();
  } catch (error) {
    console.error(failure, error);
  }
}

export function AmendmentEditor() {
  const { trustId, amendmentId } = useParams();
  const navigate = useNavigate();
  const clausesId = useId();

  const {
    data: detail,
    setData: setDetail,
    loading,
    reload: load,
  } = useKeyedLoad(amendmentId, (id) => commands.getAmendmentDetail(id), "Failed to load amendment:");
  // A clause or signature not yet added is kept across the app lock.
  const draft = `amendment-editor:${amendmentId ?? ""}`;
  const [newClauseText, setNewClauseText] = useDraft(`${draft}:clause`, "");
  const [signerName, setSignerName] = useDraft(`${draft}:signer-name`, "");
  const [signerType, setSignerType] = useDraft<SignerType>(`${draft}:signer-type`, "grantor");
  const [signedDate, setSignedDate] = useDraft(`${draft}:signed-date`, () => utcDate());
  const [signatureNotes, setSignatureNotes] = useDraft(`${draft}:signature-notes`, "");
  const [clausesCollapsed, setClausesCollapsed] = useDraft(`${draft}:collapsed`, false);
  const [result, setResult] = useState<ResultState | null>(null);
  const clauseWrite = useSingleFlight();
  const signatureWrite = useSingleFlight();
  const promoteWrite = useSingleFlight();

  const back = () => navigate(`/trust/${trustId}/amendments`);

  const changeStatus = (status: string) => {
    if (!amendmentId) return;
    void attempt("Failed to update status:", async () => {
      await commands.updateAmendmentStatus(amendmentId, status);
      setDetail((shown) => (shown ? { ...shown, amendment: { ...shown.amendment, status } } : shown));
    });
  };

  const addClause = () => {
    if (!amendmentId || newClauseText.trim() === "") return;
    // The button stays shut until the cleared field and the reloaded list are shown.
    void clauseWrite.run(() =>
      attempt("Failed to add clause:", async () => {
        await commands.addAmendmentClause({
          amendmentId,
          clauseId: "",
          action: "add",
          originalText: null,
          newText: newClauseText,
          isIncludedInTerms: false,
        });
        setNewClauseText("");
        await load();
      }),
    );
  };

  const promoteClause = (clauseId: string) =>
    void promoteWrite.run(() =>
      attempt("Failed to promote clause:", async () => {
        await commands.promoteAmendmentClauseToGlobal(clauseId);
        setResult({ message: "Clause promoted to global templates", icon: "success" });
      }),
    );

  const addSignature = () => {
    if (!amendmentId || signerName.trim() === "" || isUnfinishedDate(signedDate)) return;
    void signatureWrite.run(() =>
      attempt("Failed to add signature:", async () => {
        await commands.addAmendmentSignature({
          amendmentId,
          signerName,
          signerType,
          signedDate,
          notes: signatureNotes === "" ? null : signatureNotes,
        });
        setSignerName("");
        setSignatureNotes("");
        await load();
      }),
    );
  };

  if (loading) {
    return <p className="py-12 text-center text-gray-500 dark:text-gray-400">Loading...</p>;
  }

  if (!detail) {
    // The failure is in the console; the way back stays open.
    return (
      <div className="space-y-4">
        <p className="text-gray-600 dark:text-gray-400">The amendment could not be loaded.</p>
        <button type="button" onClick={back} className={SECONDARY_BUTTON_CLASS}>
          Back
        </button>
      </div>
    );
  }

  const { amendment, clauses, signatures } = detail;
  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h2 className="text-xl font-semibold">{amendment.name}</h2>
        <button type="button" onClick={back} className={SECONDARY_BUTTON_CLASS}>
          Back
        </button>
      </div>

      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <LabelledField label="Status" className={cardClass} labelClassName="mb-2 block font-semibold">
          {(id) => (
            <select
              id={id}
              value={amendment.status}
              onChange={(e) => changeStatus(e.target.value)}
              className={fieldClass}
            >
              <SelectOptions options={STATUS_OPTIONS} />
            </select>
          )}
        </LabelledField>
        <div className={cardClass}>
          <h3 className="mb-2 font-semibold">Effective Date</h3>
          <p>{amendment.effective_date || "Not set"}</p>
        </div>
      </div>

      {amendment.description && (
        <div className={cardClass}>
          <h3 className="mb-2 font-semibold">Description</h3>
          <p className="whitespace-pre-wrap">{amendment.description}</p>
        </div>
      )}

      <section className={cardClass}>
        <h3>
          <button
            type="button"
            aria-expanded={!clausesCollapsed}
            aria-controls={clausesId}
            onClick={() => setClausesCollapsed((c) => !c)}
            className="flex w-full items-center justify-between text-left font-semibold"
          >
            Amendment Clauses ({clauses.length}) {clausesCollapsed ? "▶" : "▼"}
          </button>
        </h3>
        {!clausesCollapsed && (
          <div id={clausesId} className="mt-4 space-y-4">
            {clauses.length > 0 && (
              <ul className="space-y-3">
                {clauses.map((clause, index) => (
                  <li key={clause.id} className="border-l-4 border-blue-500 py-1 pl-4">
                    <div className="mb-1 flex items-center gap-2">
                      <span className="text-xs font-medium text-gray-500 dark:text-gray-400">New Clause</span>
                      {clause.is_included_in_terms && (
                        <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800 dark:bg-green-900/40 dark:text-green-300">
                          Included in Terms
                        </span>
                      )}
                    </div>
                    <p className="mb-2 whitespace-pre-wrap">{clause.new_text}</p>
                    <button
                      type="button"
                      onClick={() => promoteClause(clause.id)}
                      disabled={promoteWrite.busy}
                      aria-label={`Promote to Global: ${clauseLabel(index, clause.new_text ?? "")}`}
                      className="rounded-md bg-purple-600 px-3 py-1 text-sm font-medium text-white hover:bg-purple-700 disabled:cursor-not-allowed disabled:opacity-50"
                    >
                      Promote to Global
                    </button>
                  </li>
                ))}
              </ul>
            )}
            <AddBlock
              title="Add New Clause"
              action="Add Clause"
              colour="blue"
              busy={clauseWrite.busy}
              onAdd={addClause}
            >
              <textarea
                rows={3}
                value={newClauseText}
                onChange={(e) => setNewClauseText(e.target.value)}
                placeholder="Enter new clause text"
                aria-label="Enter new clause text"
                className={fieldClass}
              />
            </AddBlock>
          </div>
        )}
      </section>

      <section className={cardClass}>
        <h3 className="mb-4 font-semibold">Signatures</h3>
        {signatures.length > 0 && (
          <ul className="mb-4 space-y-2">
            {signatures.map((signature) => (
              <li key={signature.id} className="rounded-md bg-gray-50 p-3 dark:bg-gray-700">
                <p className="font-medium">{signature.signer_name}</p>
                <p className="text-sm text-gray-600 dark:text-gray-300">
                  {signature.signer_type} - {signature.signed_date}
                  {signature.notes ? ` - ${signature.notes}` : ""}
                </p>
              </li>
            ))}
          </ul>
        )}
        <AddBlock
          title="Add Signature"
          action="Add Signature"
          colour="green"
          busy={signatureWrite.busy}
          onAdd={addSignature}
        >
          <div className="grid grid-cols-1 gap-2 md:grid-cols-2">
            <input
              type="text"
              value={signerName}
              onChange={(e) => setSignerName(e.target.value)}
              placeholder="Signer name"
              aria-label="Signer name"
              className={fieldClass}
            />
            <select
              value={signerType}
              onChange={(e) => setSignerType(e.target.value as SignerType)}
              aria-label="Signer type"
              className={fieldClass}
            >
              <SelectOptions options={SIGNER_TYPES} />
            </select>
            <div>
              <DateField
                value={signedDate}
                onChange={setSignedDate}
                aria-label="Signed date"
                className={fieldClass}
                invalidClassName={invalidFieldClass}
              />
            </div>
            <input
              type="text"
              value={signatureNotes}
              onChange={(e) => setSignatureNotes(e.target.value)}
              placeholder="Notes (optional)"
              aria-label="Notes (optional)"
              className={fieldClass}
            />
          </div>
        </AddBlock>
      </section>

      <ResultModal
        isOpen={result !== null}
        onClose={() => setResult(null)}
        title={result?.icon === "success" ? "Success" : "Error"}
        message={result?.message ?? ""}
        icon={result?.icon ?? "info"}
      />
    </div>
  );
}
