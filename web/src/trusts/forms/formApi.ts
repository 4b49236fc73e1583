import type { FieldErrors } from "../../shared/schemas";
import type { FormValues } from "./entityData";

/** What the field groups of the entity form read and change. */
export interface FormApi {
  values: FormValues;
  errors: FieldErrors;
  /** Sets one value; `clears` names the checked field whose message the change removes. */
  set<K extends keyof FormValues>(key: K, value: FormValues[K], clears?: string): void;
}
