// The entity form's fields, drawn from the kind's list of field descriptions.
import type { FieldContext, FieldSpec } from "../kinds/descriptor";
import { isShown } from "../kinds/values";
import { CheckboxField, InputField, SelectField, TextAreaField } from "./fields";

// Written out whole so that the style sheet keeps them.
const ROW_CLASS = {
  2: "grid grid-cols-1 gap-4 sm:grid-cols-2",
  3: "grid grid-cols-1 gap-4 sm:grid-cols-3",
  "3 always": "grid grid-cols-3 gap-4",
} as const;

function Field<V>({ spec, context }: { spec: FieldSpec<V>; context: FieldContext<V> }) {
  const { values, errors, set } = context.form;
  if (!isShown(spec, values)) return null;
  switch (spec.control) {
    case "row":
      return (
        <div className={ROW_CLASS[spec.columns]}>
          <KindFields fields={spec.fields} context={context} />
        </div>
      );
    case "group":
      return <KindFields fields={spec.fields} context={context} />;
    case "custom":
      return <spec.Component {...context} />;
    case "checkbox":
      return (
        <CheckboxField
          label={spec.label}
          note={spec.note}
          checked={values[spec.key] as boolean}
          onChange={(x) => set(spec.key, x as V[typeof spec.key])}
        />
      );
  }
  const message = spec.check === undefined ? undefined : errors[spec.check];
  const shown = spec.borderOnly ? { invalid: Boolean(message) } : { error: message };
  const clears = spec.keepsMessage ? undefined : spec.check;
  const value = values[spec.key] as string;
  const onChange = (x: string) => set(spec.key, x as V[typeof spec.key], clears);
  if (spec.control === "select") {
    const options = typeof spec.options === "function" ? spec.options(values) : spec.options;
    return <SelectField label={spec.label} value={value} options={options} onChange={onChange} error={message} />;
  }
  const { label, placeholder } = spec;
  if (spec.control === "textarea") {
    return (
      <TextAreaField
        label={label}
        placeholder={placeholder}
        rows={spec.rows}
        value={value}
        onChange={onChange}
        {...shown}
      />
    );
  }
  return (
    <InputField
      label={label}
      placeholder={placeholder}
      type={spec.type}
      mask={spec.mask}
      inputMode={spec.inputMode}
      stored={spec.stored === undefined ? undefined : (values[spec.stored] as string)}
      value={value}
      onChange={onChange}
      {...shown}
    />
  );
}

export function KindFields<V>({ fields, context }: { fields: readonly FieldSpec<V>[]; context: FieldContext<V> }) {
  return (
    <>
      {fields.map((spec, index) => (
        <Field key={index} spec={spec} context={context} />
      ))}
    </>
  );
}
