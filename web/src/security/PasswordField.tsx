import { useId, useState, type ReactNode, type Ref } from "react";
import { INPUT_CLASS, LABEL_CLASS } from "./SecurityCard";

export interface PasswordFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  autoComplete: "current-password" | "new-password";
  placeholder?: string;
  disabled?: boolean;
  /** The caller focuses the field when its step opens. */
  inputRef?: Ref<HTMLInputElement>;
  /** The security screens' look unless given; the settings page draws its own. */
  labelClassName?: string;
  inputClassName?: string;
  /** Drawn under the input, e.g. a strength meter. */
  children?: ReactNode;
  /** Offers a button that shows the typed passphrase in clear and hides it again. */
  revealable?: boolean;
}

/** A passphrase input with its own label. */
export function PasswordField({
  label,
  value,
  onChange,
  autoComplete,
  placeholder,
  disabled,
  inputRef,
  labelClassName = LABEL_CLASS,
  inputClassName = INPUT_CLASS,
  children,
  revealable = false,
}: PasswordFieldProps) {
  const id = useId();
  const [shown, setShown] = useState(false);
  const input = (
    <input
      ref={inputRef}
      id={id}
      type={revealable && shown ? "text" : "password"}
      autoComplete={autoComplete}
      placeholder={placeholder}
      value={value}
      disabled={disabled}
      onChange={(event) => onChange(event.target.value)}
      className={inputClassName}
      spellCheck={false}
    />
  );
  return (
    <div>
      <label htmlFor={id} className={labelClassName}>
        {label}
      </label>
      {revealable ? (
        <div className="flex items-center gap-2">
          <div className="min-w-0 flex-1">{input}</div>
          <button
            type="button"
            aria-label={`${shown ? "Hide" : "Show"} ${label}`}
            aria-pressed={shown}
            onClick={() => setShown((s) => !s)}
            className="rounded-md border border-gray-300 px-3 py-2 text-sm text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:text-gray-200 dark:hover:bg-gray-700"
          >
            {shown ? "Hide" : "Show"}
          </button>
        </div>
      ) : (
        input
      )}
      {children}
    </div>
  );
}
