import { useId, type ReactNode, type Ref } from "react";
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
}: PasswordFieldProps) {
  const id = useId();
  return (
    <div>
      <label htmlFor={id} className={labelClassName}>
        {label}
      </label>
      <input
        ref={inputRef}
        id={id}
        type="password"
        autoComplete={autoComplete}
        placeholder={placeholder}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
        className={inputClassName}
      />
      {children}
    </div>
  );
}
