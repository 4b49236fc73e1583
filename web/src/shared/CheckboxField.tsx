import { useId } from "react";

export interface CheckboxFieldProps {
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  /** A name more telling than the label, where several boxes share one label. */
  "aria-label"?: string;
  className?: string;
}

/** A checkbox followed by its label. */
export function CheckboxField({
  label,
  checked,
  onChange,
  "aria-label": ariaLabel,
  className = "flex items-center gap-2",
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
      />
      <label htmlFor={id}>{label}</label>
    </span>
  );
}
