import { useEffect, useRef, useState } from "react";
import { isUnfinishedDate } from "../shared/dateText";
import { useNavigate } from "react-router";
import { useAppStore } from "../core/appStore";
import { commands } from "../core/commands";
import type { Trust } from "../core/types";
import { taxIdSchema } from "../shared/schemas";
import { useDraft } from "../shared/drafts";
import { focusIsNowhere } from "../shared/focus";
import { ResultModal } from "../shared/ResultModal";
import { ClausesStep } from "./wizard/ClausesStep";
import { PartiesStep } from "./wizard/PartiesStep";
import { StepIndicator } from "./wizard/StepIndicator";
import { taxIdMessage } from "./wizard/taxId";
import { TrustInfoStep } from "./wizard/TrustInfoStep";
import {
  EMPTY_INFO,
  hasUnreadablePercentage,
  NO_PARTIES,
  partyCreations,
  type TrustInfo,
  type WizardParties,
} from "./wizard/wizardModel";

const secondaryButton =
  "rounded-md border border-gray-300 px-4 py-2 hover:bg-gray-100 dark:border-gray-600 dark:hover:bg-gray-700";

export function TrustWizard() {
  const navigate = useNavigate();
  const createTrust = useAppStore((s) => s.createTrust);
  const createEntity = useAppStore((s) => s.createEntity);

  // Everything entered is kept across the app lock (the wizard comes back at the same step).
  const [step, setStep] = useDraft("trust-wizard:step", 1);
  const [info, setInfo] = useDraft<TrustInfo>("trust-wizard:info", EMPTY_INFO);
  const [parties, setParties] = useDraft<WizardParties>("trust-wizard:parties", NO_PARTIES);
  const [creating, setCreating] = useState(false);
  const [createdTrust, setCreatedTrust] = useDraft<Trust | null>("trust-wizard:created", null);
  const [notice, setNotice] = useState<{ title: string; message: string } | null>(null);
  // Set by a "Next" refused for a percentage that states no number: its field says so.
  const [checkNumbers, setCheckNumbers] = useDraft("trust-wizard:check-numbers", false);
  // Guards against a second run before the disabled button has been drawn.
  const running = useRef(false);

  // A step change takes away the button pressed (Back, or Next once the trust exists): the
  // focus goes to the start of the step shown, so that Tab goes on from there, not from the page.
  const stepBox = useRef<HTMLDivElement>(null);
  const shownStep = useRef(step);
  useEffect(() => {
    if (shownStep.current === step) return;
    shownStep.current = step;
    if (focusIsNowhere()) stepBox.current?.focus();
  }, [step]);

  const step1Ready =
    info.name.trim() !== "" &&
    info.trustType !== "" &&
    info.state !== "" &&
    taxIdMessage(info.taxIdType, info.taxId) === null &&
    !isUnfinishedDate(info.effectiveDate);

  const runCreation = async () => {
    if (running.current || createdTrust) return;
    if (hasUnreadablePercentage(parties)) {
      setCheckNumbers(true);
      return;
    }
    running.current = true;
    setCreating(true);
    try {
      let trust: Trust | null = null;
      try {
        trust = await createTrust(info.name.trim(), info.trustType, info.state, info.effectiveDate || null);
      } catch (error) {
        console.error("Failed to create trust:", error);
        setNotice({ title: "Error", message: `Failed to create trust: ${String(error)}` });
      }
      if (!trust) return;

      // The trust stays whatever fails after it; what was typed and not stored is said on step 3.
      const unsaved: string[] = [];
      if (info.taxId !== "" && taxIdSchema.safeParse({ type: info.taxIdType, value: info.taxId }).success) {
        try {
          await commands.setTrustTaxId(trust.id, info.taxId);
        } catch (error) {
          console.error("Failed to save tax ID:", error);
          unsaved.push(`Its tax ID could not be saved (${String(error)}): add it on the trust's Tax ID tab.`);
        }
      }

      // One after another; after the first failure the rest are dropped and the trust stays.
      const creations = partyCreations(parties);
      for (const [index, party] of creations.entries()) {
        try {
          await createEntity(party.entityType, trust.id, party.name, party.data);
        } catch (error) {
          console.error("Failed to create some entities:", error);
          const names = creations
            .slice(index)
            .map((left) => left.name)
            .join(", ");
          unsaved.push(`These parties could not be saved (${String(error)}): ${names}. Add them on the trust's page.`);
          break;
        }
      }
      if (unsaved.length > 0)
        setNotice({ title: "Not Everything Was Saved", message: ["The trust was created.", ...unsaved].join("\n") });
      setCreatedTrust(trust);
      setStep(3);
    } finally {
      running.current = false;
      setCreating(false);
    }
  };

  const next = () => {
    if (step === 1) {
      if (step1Ready) setStep(2);
    } else if (step === 2) {
      void runCreation();
    }
  };

  return (
    <div className="mx-auto max-w-4xl">
      <StepIndicator step={step} />

      <div ref={stepBox} tabIndex={-1} className="rounded-lg bg-white p-6 shadow outline-none dark:bg-gray-800">
        {step === 1 && <TrustInfoStep info={info} onChange={(changes) => setInfo((old) => ({ ...old, ...changes }))} />}
        {step === 2 && <PartiesStep parties={parties} setParties={setParties} checkNumbers={checkNumbers} />}
        {step === 3 && createdTrust && <ClausesStep trustId={createdTrust.id} onComplete={() => navigate("/trusts")} />}
      </div>

      <div className="mt-6 flex items-center justify-between gap-4">
        <div>
          {step === 1 && (
            <button type="button" onClick={() => navigate("/trusts")} className={secondaryButton}>
              Cancel
            </button>
          )}
          {/* Once the trust exists there is no way back into its creation: it would store a second trust. */}
          {step === 2 && (
            <button type="button" onClick={() => setStep(1)} className={secondaryButton}>
              Back
            </button>
          )}
        </div>
        <div>
          {step < 3 ? (
            <button
              type="button"
              onClick={next}
              disabled={creating || (step === 1 && !step1Ready)}
              className="rounded-md bg-blue-600 px-6 py-2 font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
            >
              {creating ? "Creating..." : "Next"}
            </button>
          ) : (
            <p className="text-sm text-gray-600 dark:text-gray-400">
              Trust created. Use "Save &amp; Complete Trust" button above to finish.
            </p>
          )}
        </div>
      </div>

      <ResultModal
        isOpen={notice !== null}
        onClose={() => setNotice(null)}
        title={notice?.title ?? ""}
        message={notice?.message ?? ""}
        icon="error"
      />
    </div>
  );
}
