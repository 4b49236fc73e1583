import { useId, type ReactNode } from "react";

export interface LabelledFieldProps {
  label: string;
  className?: string;
  labelClassName?: string;
  /** The control, given the id its label points at. */
  children: (id: string) => ReactNode;
}

/** A label above the one control it names. */
export function LabelledField({ label, className, labelClassName, children }: LabelledFieldProps) {
  const id = useId();
  return (
    <div className={className}>
      <label htmlFor={id} className={labelClassName}>
        {label}
      </label>
      {children(id)}
    </div>
  );
}
