import { useId, type ReactNode } from "react";

export interface CheckboxFieldProps {
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  /** A name more telling than the label, where several boxes share one label. */
  "aria-label"?: string;
  /** A muted remark after the label. */
  note?: ReactNode;
  className?: string;
  inputClassName?: string;
  labelClassName?: string;
}

/** A checkbox followed by its label. */
export function CheckboxField({
  label,
  checked,
  onChange,
  "aria-label": ariaLabel,
  note,
  className = "flex items-center gap-2",
  inputClassName,
  labelClassName,
}: CheckboxFieldProps) {
  const id = useId();
  return (
    <span className={className}>
      <input
        id={id}
        type="checkbox"
        checked={checked}
        onChange={(event) => onChange(event.target.checked)}
        aria-label={ariaLabel}
        className={inputClassName}
      />
      <label htmlFor={id} className={labelClassName}>
        {label}
      </label>
      {note && <span className="text-sm text-gray-500 dark:text-gray-400">{note}</span>}
    </span>
  );
}
