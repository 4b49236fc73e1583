import { useId, useState, type ReactNode } from "react";
import { DateField } from "../../shared/DateField";
import { MaskedInput, taxIdMask } from "../../shared/MaskedInput";
import type { TaxIdType } from "../../shared/masks";
import { US_STATE_OPTIONS } from "../../shared/states";
import { FieldMessage } from "../../shared/FieldMessage";
import { taxIdMessage } from "./taxId";
import { TRUST_TYPE_OPTIONS, type TrustInfo } from "./wizardModel";

const fieldClass = "w-full rounded-md border bg-white px-3 py-2 dark:bg-gray-700 border-gray-300 dark:border-gray-600";
const errorFieldClass = "w-full rounded-md border bg-white px-3 py-2 dark:bg-gray-700 border-red-500";

// The mask limits each type to its nine digits (10 or 11 characters shown).
const TAX_ID_TYPES: { value: TaxIdType; label: string; placeholder: string }[] = [
  { value: "ein", label: "EIN (XX-XXXXXXX)", placeholder: "12-3456789" },
  { value: "ssn", label: "SSN (XXX-XX-XXXX)", placeholder: "123-45-6789" },
];

/** A labelled field of the step; the control gets the label's id. */
function Labelled({
  label,
  optional,
  children,
}: {
  label: string;
  optional?: boolean;
  children: (id: string) => ReactNode;
}) {
  const id = useId();
  return (
    <div>
      <label htmlFor={id} className="mb-1 block font-medium">
        {label}
        {optional && (
          <>
            {" "}
            <span className="text-sm font-normal text-gray-500 dark:text-gray-400">(optional)</span>
          </>
        )}
      </label>
      {children(id)}
    </div>
  );
}

interface TrustInfoStepProps {
  info: TrustInfo;
  onChange: (changes: Partial<TrustInfo>) => void;
}

export function TrustInfoStep({ info, onChange }: TrustInfoStepProps) {
  const typeLabelId = useId();
  const taxErrorId = useId();
  const nameErrorId = useId();
  // A name of blanks is no name: said once the user leaves the field; any change clears it.
  const [nameError, setNameError] = useState<string | null>(null);
  // Shown once the user leaves a tax id that fails its check; any change clears it.
  const [taxError, setTaxError] = useState<string | null>(null);
  const taxType = TAX_ID_TYPES.find((t) => t.value === info.taxIdType) ?? TAX_ID_TYPES[0];

  return (
    <div className="space-y-6">
      <Labelled label="Trust Name">
        {(id) => (
          <>
            <input
              id={id}
              type="text"
              value={info.name}
              onChange={(e) => {
                setNameError(null);
                onChange({ name: e.target.value });
              }}
              onBlur={() => setNameError(info.name !== "" && info.name.trim() === "" ? "Name is required" : null)}
              placeholder="e.g., Smith Family Trust"
              aria-invalid={nameError ? true : undefined}
              aria-describedby={nameError ? nameErrorId : undefined}
              className={nameError ? errorFieldClass : fieldClass}
            />
            <FieldMessage id={nameErrorId} text={nameError} />
          </>
        )}
      </Labelled>

      <div role="group" aria-labelledby={typeLabelId}>
        <p id={typeLabelId} className="mb-2 font-medium">
          Trust Type
        </p>
        <div className="grid grid-cols-2 gap-3">
          {TRUST_TYPE_OPTIONS.map((option) => {
            const selected = info.trustType === option.value;
            return (
              <button
                key={option.value}
                type="button"
                aria-pressed={selected}
                onClick={() => onChange({ trustType: option.value })}
                className={`rounded-lg border-2 p-4 text-left transition-colors ${
                  selected
                    ? "border-blue-600 bg-blue-50 dark:bg-blue-900/30"
                    : "border-gray-200 hover:border-blue-300 dark:border-gray-600"
                }`}
              >
                <span className="block font-semibold">{option.label}</span>
                <span className="block text-sm text-gray-600 dark:text-gray-400">{option.description}</span>
              </button>
            );
          })}
        </div>
      </div>

      <Labelled label="Governing State">
        {(id) => (
          <select
            id={id}
            value={info.state}
            onChange={(e) => onChange({ state: e.target.value })}
            className={fieldClass}
          >
            <option value="">Select a state</option>
            {US_STATE_OPTIONS.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </select>
        )}
      </Labelled>

      <Labelled label="Effective Date" optional>
        {(id) => (
          <DateField
            id={id}
            value={info.effectiveDate}
            onChange={(effectiveDate) => onChange({ effectiveDate })}
            className={fieldClass}
            invalidClassName={errorFieldClass}
          />
        )}
      </Labelled>

      <Labelled label="Tax Identification Number" optional>
        {(id) => (
          <>
            <div role="radiogroup" aria-label="Tax ID type" className="mb-2 flex gap-6">
              {TAX_ID_TYPES.map((type) => (
                <label key={type.value} className="flex items-center gap-2">
                  <input
                    type="radio"
                    name="wizard-tax-id-type"
                    value={type.value}
                    checked={info.taxIdType === type.value}
                    onChange={() => {
                      setTaxError(null);
                      onChange({ taxIdType: type.value, taxId: "" });
                    }}
                  />
                  {type.label}
                </label>
              ))}
            </div>
            <MaskedInput
              id={id}
              type="text"
              inputMode="numeric"
              value={info.taxId}
              mask={taxIdMask(info.taxIdType)}
              onValueChange={(taxId) => {
                setTaxError(null);
                onChange({ taxId });
              }}
              onBlur={() => setTaxError(taxIdMessage(info.taxIdType, info.taxId))}
              placeholder={taxType.placeholder}
              aria-invalid={taxError ? true : undefined}
              aria-describedby={taxError ? taxErrorId : undefined}
              className={taxError ? errorFieldClass : fieldClass}
            />
            <FieldMessage id={taxErrorId} text={taxError} />
            <p className="mt-1 text-sm text-gray-500 dark:text-gray-400">Used for Certificate of Trust generation</p>
          </>
        )}
      </Labelled>
    </div>
  );
}
