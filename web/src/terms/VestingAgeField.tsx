import { useEffect, useId, useRef, useState } from "react";
import { applyVestingAge, isVestingAge, VESTING_AGE_MESSAGE, vestingAgeFromText } from "./clauseConfig";

/**
 * The age of the age-based vesting clause. What the user types stays in the field; only an
 * age from 18 to 99 (or an empty field, the default age) goes into the clause's wording.
 */
export function VestingAgeField({
  text,
  defaultTerms,
  onEditWording,
}: {
  text: string;
  defaultTerms: string;
  onEditWording: (text: string) => void;
}) {
  const id = useId();
  const helpId = useId();
  const messageId = useId();
  const [draft, setDraft] = useState<string | null>(null);
  // Text a number input cannot read reaches the page as "", which would mean the default age.
  const [unreadable, setUnreadable] = useState(false);
  // The wording this field wrote last: any other change of the wording (a reset, an edit)
  // shows the age the wording states again.
  const written = useRef(text);
  useEffect(() => {
    if (text !== written.current) {
      written.current = text;
      setDraft(null);
      setUnreadable(false);
    }
  }, [text]);
  const shown = draft ?? vestingAgeFromText(text);
  const invalid = unreadable || !isVestingAge(shown);
  return (
    <div className="rounded-md bg-gray-50 p-2 text-sm dark:bg-gray-900">
      <div className="flex flex-wrap items-center gap-2">
        <label htmlFor={id} className="font-medium">
          Vesting Age
        </label>
        <input
          id={id}
          type="number"
          min={18}
          max={99}
          placeholder="25"
          aria-describedby={invalid ? `${messageId} ${helpId}` : helpId}
          aria-invalid={invalid ? true : undefined}
          value={shown}
          onChange={(event) => {
            const age = event.target.value;
            const bad = event.target.validity?.badInput === true;
            setDraft(age);
            setUnreadable(bad);
            if (bad || !isVestingAge(age)) return;
            const wording = applyVestingAge(defaultTerms, age);
            written.current = wording;
            onEditWording(wording);
          }}
          className={`w-20 rounded border px-2 py-1 dark:bg-gray-700 ${
            invalid ? "border-red-500" : "border-gray-300 dark:border-gray-600"
          }`}
        />
        <span id={helpId} className="text-gray-500 dark:text-gray-400">
          Age at which beneficiary becomes fully vested
        </span>
      </div>
      {invalid && (
        <p id={messageId} className="mt-1 text-red-600 dark:text-red-400">
          {VESTING_AGE_MESSAGE}
        </p>
      )}
    </div>
  );
}
