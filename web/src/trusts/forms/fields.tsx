// Labelled inputs of the entity form; a field with a message shows it below itself in red.
import { useId } from "react";
import { CheckboxField as SharedCheckboxField, type CheckboxFieldProps } from "../../shared/CheckboxField";
import type { MaskSpec } from "../../shared/maskedEdit";
import { DateField } from "../../shared/DateField";
import { FieldMessage } from "../../shared/FieldMessage";
import { MaskedInput } from "../../shared/MaskedInput";
import { TimeField } from "../../shared/TimeField";
import { US_STATE_OPTIONS } from "../../shared/states";

const BASE =
  "w-full rounded-md border px-3 py-2 bg-white text-gray-900 focus:outline-none focus:ring-2 focus:ring-blue-500 dark:bg-gray-700 dark:text-gray-100";

export function inputClass(invalid: boolean): string {
  return `${BASE} ${invalid ? "border-red-500" : "border-gray-300 dark:border-gray-600"}`;
}

interface CommonProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  /** The message shown below the field (and its red border). */
  error?: string;
  /** A red border without a message slot. */
  invalid?: boolean;
}

interface InputProps extends CommonProps {
  type?: string;
  /** Passes every change through the mask, keeping the caret where the user edited. */
  mask?: MaskSpec;
  inputMode?: "text" | "decimal" | "numeric" | "tel";
  /** A time field's stored time, which it shows unchecked until the user edits it. */
  stored?: string;
  min?: number;
  max?: number;
  step?: string;
}

/**
 * One labelled text control: an <input>, or a <textarea> when `rows` is given, so the
 * label, message and invalid styling are written once for both.
 */
function TextField({
  label,
  value,
  onChange,
  placeholder,
  error,
  invalid,
  rows,
  type = "text",
  mask,
  stored,
  ...rest
}: InputProps & { rows?: number }) {
  const id = useId();
  const messageId = `${id}-message`;
  const shared = {
    value,
    placeholder,
    onChange: (event: { target: { value: string } }) => onChange(event.target.value),
    "aria-invalid": error || invalid ? true : undefined,
    "aria-describedby": error ? messageId : undefined,
    className: inputClass(Boolean(error) || Boolean(invalid)),
  } as const;
  // Date and time fields check what is typed and show their own message.
  const ownMessage = {
    id,
    value,
    onChange,
    error,
    invalid,
    className: inputClass(Boolean(invalid)),
    invalidClassName: inputClass(true),
  };
  return (
    <div>
      <label htmlFor={id} className="mb-1 block text-sm font-medium text-gray-700 dark:text-gray-300">
        {label}
      </label>
      {type === "date" ? (
        <DateField {...ownMessage} />
      ) : type === "time" ? (
        <TimeField {...ownMessage} stored={stored} />
      ) : mask ? (
        <MaskedInput
          id={id}
          type={type}
          value={value}
          placeholder={placeholder}
          aria-invalid={shared["aria-invalid"]}
          aria-describedby={shared["aria-describedby"]}
          className={shared.className}
          {...rest}
          mask={mask}
          onValueChange={onChange}
        />
      ) : rows === undefined ? (
        <input id={id} type={type} {...shared} {...rest} />
      ) : (
        <textarea id={id} rows={rows} {...shared} />
      )}
      {type !== "date" && type !== "time" && <FieldMessage id={messageId} text={error} />}
    </div>
  );
}

export function InputField(props: InputProps) {
  return <TextField {...props} rows={undefined} />;
}

export function TextAreaField({ rows = 2, ...props }: CommonProps & { rows?: number }) {
  return <TextField {...props} rows={rows} />;
}

export interface Option {
  value: string;
  label: string;
}

export function SelectField({
  label,
  value,
  onChange,
  options,
  error,
}: Omit<CommonProps, "placeholder" | "invalid"> & { options: readonly Option[] }) {
  const id = useId();
  const messageId = `${id}-message`;
  return (
    <div>
      <label htmlFor={id} className="mb-1 block text-sm font-medium text-gray-700 dark:text-gray-300">
        {label}
      </label>
      <select
        id={id}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? messageId : undefined}
        className={inputClass(Boolean(error))}
      >
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
      <FieldMessage id={messageId} text={error} />
    </div>
  );
}

/**
 * The state choices: the empty choice, the 50 states, and a stored value that is none of
 * them (a full name or an abbreviation) so that editing shows what is stored.
 */
export function stateOptions(emptyLabel: string, current: string): Option[] {
  const options: Option[] = [{ value: "", label: emptyLabel }, ...US_STATE_OPTIONS];
  if (current !== "" && !US_STATE_OPTIONS.some((o) => o.value === current)) {
    options.push({ value: current, label: current });
  }
  return options;
}

/** The entity form's checkbox, in the form's label style. */
export function CheckboxField(props: Omit<CheckboxFieldProps, "className" | "inputClassName" | "labelClassName">) {
  return (
    <SharedCheckboxField
      {...props}
      inputClassName="h-4 w-4"
      labelClassName="text-sm font-medium text-gray-700 dark:text-gray-300"
    />
  );
}
