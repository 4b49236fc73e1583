// Every time-of-day field of the interface: one text field with the HH:MM AM/PM mask. Its value
// is its text, which the form turns into the stored time with `clockTimeOf` and refuses when it
// states none, so an unfinished time is never stored as no time. A wrong time says so at the
// field: as soon as its digits can be no time, or when the field is left unfinished.
import { useId, useState } from "react";
import { FieldMessage } from "./FieldMessage";
import { MaskedInput } from "./MaskedInput";
import { TIME_PLACEHOLDER, applyTimeEdit, isImpossibleTime, timeMessage } from "./timeText";

export interface TimeFieldProps {
  id?: string;
  value: string;
  /** The stored time the form opened with; while the field shows it, it says nothing of it. */
  stored?: string;
  /** Called after every change by the user with the field's new text. */
  onChange: (value: string) => void;
  /** A message of the form's own check, shown when the field has none of its own. */
  error?: string;
  /** A red border without a message. */
  invalid?: boolean;
  className: string;
  /** The classes of the field with a message (a red border). */
  invalidClassName?: string;
}

export function TimeField({
  id,
  value,
  stored = "",
  onChange,
  error,
  invalid,
  className,
  invalidClassName,
}: TimeFieldProps) {
  const ownId = useId();
  const messageId = `${id ?? ownId}-time-message`;
  // Left unfinished: the message stays until the next change.
  const [left, setLeft] = useState(false);
  const own = timeMessage(value, stored);
  const message = own && (left || isImpossibleTime(value)) ? own : error;
  const bad = Boolean(message) || Boolean(invalid);
  return (
    <>
      <MaskedInput
        id={id}
        type="text"
        autoComplete="off"
        placeholder={TIME_PLACEHOLDER}
        value={value}
        mask={applyTimeEdit}
        onValueChange={(shown) => {
          setLeft(false);
          onChange(shown);
        }}
        onBlur={() => setLeft(true)}
        aria-invalid={bad ? true : undefined}
        aria-describedby={message ? messageId : undefined}
        className={bad && invalidClassName ? invalidClassName : className}
      />
      <FieldMessage id={messageId} text={message} />
    </>
  );
}
