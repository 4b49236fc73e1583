// Every date field of the interface: a text field with the MM/DD/YYYY mask. Its value is ""
// when empty, YYYY-MM-DD once a complete real date is typed, and the typed text otherwise, so
// that a form tells an unfinished date from none and never stores it. A wrong date says so at
// the field: as soon as all eight digits are typed, or when the field is left unfinished.
import { useId, useState, type FocusEvent, type Ref } from "react";
import { FieldMessage } from "./FieldMessage";
import {
  DATE_MESSAGE,
  DATE_PLACEHOLDER,
  applyDateEdit,
  dateValueOf,
  isFullyTyped,
  isUnfinishedDate,
  settledDateText,
  shownDateOf,
} from "./dateText";
import { MaskedInput } from "./MaskedInput";

export interface DateFieldProps {
  id?: string;
  value: string;
  /** Called after every change by the user with the field's new value (see above). */
  onChange: (value: string) => void;
  onBlur?: (event: FocusEvent<HTMLInputElement>) => void;
  onFocus?: (event: FocusEvent<HTMLInputElement>) => void;
  /** A message of the form's own check, shown when the field has none of its own. */
  error?: string;
  /** A red border without a message. */
  invalid?: boolean;
  className: string;
  /** The classes of the field with a message (a red border). */
  invalidClassName?: string;
  "aria-label"?: string;
  ref?: Ref<HTMLInputElement>;
}

export function DateField({
  id,
  value,
  onChange,
  onBlur,
  onFocus,
  error,
  invalid,
  className,
  invalidClassName,
  ref,
  ...aria
}: DateFieldProps) {
  const ownId = useId();
  const messageId = `${id ?? ownId}-date-message`;
  // Left unfinished: the message stays until the next change.
  const [left, setLeft] = useState(false);
  const unfinished = isUnfinishedDate(value);
  const message = unfinished && (left || isFullyTyped(value)) ? DATE_MESSAGE : error;
  const bad = Boolean(message) || Boolean(invalid);
  return (
    <>
      <MaskedInput
        id={id}
        ref={ref}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        placeholder={DATE_PLACEHOLDER}
        {...aria}
        value={shownDateOf(value)}
        mask={applyDateEdit}
        onValueChange={(shown) => {
          setLeft(false);
          onChange(dateValueOf(shown));
        }}
        onFocus={onFocus}
        onBlur={(event) => {
          setLeft(true);
          // A month or day typed over with one digit is that month or day once the user leaves.
          const shown = shownDateOf(value);
          const settled = settledDateText(shown);
          if (settled !== shown) onChange(dateValueOf(settled));
          onBlur?.(event);
        }}
        aria-invalid={bad ? true : undefined}
        aria-describedby={message ? messageId : undefined}
        className={bad && invalidClassName ? invalidClassName : className}
      />
      <FieldMessage id={messageId} text={message} />
    </>
  );
}
