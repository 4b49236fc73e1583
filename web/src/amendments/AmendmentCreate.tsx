import { useState, type FormEvent } from "react";
import { DateField } from "../shared/DateField";
import { isUnfinishedDate } from "../shared/dateText";
import { useNavigate, useParams } from "react-router";
import { useDraft } from "../shared/drafts";
import { commands } from "../core/commands";
import { LabelledField } from "../shared/LabelledField";
import { ResultModal } from "../shared/ResultModal";
import { useSingleFlight } from "../shared/useSingleFlight";

const LABEL_CLASS = "mb-1 block text-sm font-medium";
const fieldClass = "w-full rounded-md border border-gray-300 bg-white px-3 py-2 dark:border-gray-600 dark:bg-gray-700";
const invalidFieldClass = "w-full rounded-md border border-red-500 bg-white px-3 py-2 dark:bg-gray-700";

export function AmendmentCreate() {
  const { trustId } = useParams();
  const navigate = useNavigate();

  // What is typed is kept across the app lock.
  const draft = `amendment-create:${trustId ?? ""}`;
  const [name, setName] = useDraft(`${draft}:name`, "");
  const [description, setDescription] = useDraft(`${draft}:description`, "");
  const [effectiveDate, setEffectiveDate] = useDraft(`${draft}:effective-date`, "");
  const { busy, run } = useSingleFlight();
  const [failed, setFailed] = useState(false);

  const blank = name.trim() === "";

  const submit = (event: FormEvent) => {
    event.preventDefault();
    // A date typed only in part is said at its field and nothing is filed.
    if (blank || !trustId || isUnfinishedDate(effectiveDate)) return;
    // Held after success: the screen moves on to the editor, and a click landing before it
    // does must not file a second amendment.
    run(
      async () => {
        // The name goes as typed; only its blankness is checked.
        const created = await commands.createAmendment({
          trustId,
          name,
          description: description === "" ? null : description,
          effectiveDate: effectiveDate === "" ? null : effectiveDate,
        });
        navigate(`/trust/${trustId}/amendments/${created.id}`);
      },
      { holdAfterSuccess: true },
    ).catch((error) => {
      console.error("Failed to create amendment:", error);
      setFailed(true);
    });
  };

  return (
    <div className="mx-auto max-w-2xl rounded-lg bg-white p-6 shadow dark:bg-gray-800">
      <h2 className="mb-6 text-xl font-semibold">Create Amendment</h2>
      <form onSubmit={submit} className="space-y-4">
        <LabelledField label="Name *" labelClassName={LABEL_CLASS}>
          {(id) => (
            <input
              id={id}
              type="text"
              required
              value={name}
              onChange={(e) => setName(e.target.value)}
              placeholder="e.g., First Amendment 2026"
              className={fieldClass}
            />
          )}
        </LabelledField>
        <LabelledField label="Description" labelClassName={LABEL_CLASS}>
          {(id) => (
            <textarea
              id={id}
              rows={3}
              value={description}
              onChange={(e) => setDescription(e.target.value)}
              placeholder="Describe the purpose of this amendment"
              className={fieldClass}
            />
          )}
        </LabelledField>
        <LabelledField label="Effective Date" labelClassName={LABEL_CLASS}>
          {(id) => (
            <DateField
              id={id}
              value={effectiveDate}
              onChange={setEffectiveDate}
              className={fieldClass}
              invalidClassName={invalidFieldClass}
            />
          )}
        </LabelledField>
        <div className="flex justify-end gap-3 pt-2">
          <button
            type="button"
            onClick={() => navigate(`/trust/${trustId}/amendments`)}
            className="rounded-md border border-gray-300 px-4 py-2 hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700"
          >
            Cancel
          </button>
          <button
            type="submit"
            disabled={busy || blank}
            className="rounded-md bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {busy ? "Creating..." : "Create Amendment"}
          </button>
        </div>
      </form>
      <ResultModal
        isOpen={failed}
        onClose={() => setFailed(false)}
        title="Error"
        message="Failed to create amendment"
        icon="error"
      />
    </div>
  );
}
