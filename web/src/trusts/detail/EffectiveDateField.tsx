// The trust's effective date on the tax ID tab. A complete date is stored once typing has
// paused, or when the field is left; an unfinished one is never sent, and a re-read never
// replaces what the user is typing.
import { useEffect, useId, useRef, useState } from "react";
import { commands } from "../../core/commands";
import type { Trust } from "../../core/types";
import { DateField } from "../../shared/DateField";
import { isIsoDay, isUnfinishedDate } from "../../shared/dateText";
import { useDebouncedSave } from "../../shared/useDebouncedSave";

/** How long typing must pause before a complete date is stored. */
export const DATE_SAVE_DELAY_MS = 1000;

function dayOf(trust: Trust): string {
  return (trust.effective_date ?? "").split("T")[0];
}

interface EffectiveDateFieldProps {
  trust: Trust;
  setError: (text: string) => void;
  /** Re-reads the trust after its effective date was stored; gives the trust as read. */
  refetchTrust: () => Promise<Trust | null>;
}

export function EffectiveDateField({ trust, setError, refetchTrust }: EffectiveDateFieldProps) {
  const dateId = useId();
  const storedDay = dayOf(trust);
  const [text, setText] = useState(storedDay);
  const textRef = useRef(text);
  textRef.current = text;
  const focused = useRef(false);
  // The value last sent or read back: the same date is never sent twice in a row.
  const settled = useRef(storedDay);

  // A re-read shows the stored date, unless the user is typing in the field.
  useEffect(() => {
    settled.current = storedDay;
    if (!focused.current) setText(storedDay);
  }, [trust, storedDay]);

  async function store(trustId: string, value: string) {
    if (value === settled.current || isUnfinishedDate(value)) return;
    settled.current = value;
    try {
      await commands.updateTrust({ id: trustId, effectiveDate: value === "" ? null : value });
      // An emptied field leaves the stored date in place: the field then shows it again.
      const reread = await refetchTrust();
      if (reread) {
        settled.current = dayOf(reread);
        if (!focused.current) setText(dayOf(reread));
      }
    } catch (failure) {
      setError(String(failure));
    }
  }

  const save = useDebouncedSave(DATE_SAVE_DELAY_MS, (trustId) => store(trustId, textRef.current));

  function change(value: string) {
    setText(value);
    if (isIsoDay(value)) save.schedule(trust.id);
    else save.cancel();
  }

  function leave() {
    focused.current = false;
    save.cancel();
    // What the field holds when it is left is what the user chose; an empty field sends null,
    // which keeps the stored date (shown again once read back).
    void store(trust.id, textRef.current);
  }

  return (
    <>
      <h3 className="text-lg font-semibold">
        <label htmlFor={dateId}>Effective Date</label>
      </h3>
      <p className="mb-4 text-sm text-gray-600 dark:text-gray-400">
        The date this trust becomes effective. Used in generated documents.
      </p>
      <DateField
        id={dateId}
        value={text}
        onFocus={() => {
          focused.current = true;
        }}
        onBlur={leave}
        onChange={change}
        className="rounded-md border border-gray-300 bg-white px-3 py-2 dark:border-gray-600 dark:bg-gray-700"
        invalidClassName="rounded-md border border-red-500 bg-white px-3 py-2 dark:bg-gray-700"
      />
    </>
  );
}
