export interface SelectOption {
  value: string | number;
  label: string;
}

/** The <option>s of a <select>, in the order given. */
export function SelectOptions({ options }: { options: readonly SelectOption[] }) {
  return options.map((option) => (
    <option key={option.value} value={option.value}>
      {option.label}
    </option>
  ));
}
