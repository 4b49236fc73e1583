// What describes one kind of record: its form (values, fields, checks), the data object the
// entity commands receive, and the rows of its card on the detail page. The form's values are
// keyed by the record's own keys (its column names), so a value, its check and the member sent
// share one name. Plain data and small functions; the form and the card are drawn from it
// generically.
import type { ComponentType } from "react";
import type * as z from "zod/mini";
import type { Beneficiary, Trustee } from "../../core/types";
import type { MaskSpec } from "../../shared/maskedEdit";
import type { FieldErrors } from "../../shared/schemas";
import type { EntityRecord } from "../entityTabs";
import type { Option } from "../forms/fields";

/** What the fields of the entity form read and change. */
export interface FormApi<V> {
  values: V;
  errors: FieldErrors;
  /** Sets one value; `clears` names the checked field whose message the change removes. */
  set<K extends keyof V>(key: K, value: V[K], clears?: string): void;
}

/** What a field drawn by its own component gets from the form. */
export interface FieldContext<V> {
  form: FormApi<V>;
  trustId: string;
  beneficiaries: Beneficiary[];
  trustees: Trustee[];
  /** The id of the record under edit; null when adding. */
  editingId: string | null;
  setError: (text: string) => void;
}

type KeysOf<V, T> = { [K in keyof V]: V[K] extends T ? K : never }[keyof V] & string;

/**
 * The one value a field's presence depends on, and the values of it that show the field. An
 * edit that leaves that value as stored leaves what the hidden field holds as stored too.
 */
export type ShownWhen<V> = { [K in keyof V & string]: { key: K; is(value: V[K]): boolean } }[keyof V & string];

interface Shown<V> {
  /** The field is there only while this holds. */
  shownWhen?: ShownWhen<V>;
}

interface Checked {
  /** The checked field whose message stands under this one; typing removes it. */
  check?: string;
  /** The message stays while the user types, until the next check. */
  keepsMessage?: boolean;
  /** The message only marks the border; it is not shown below. */
  borderOnly?: boolean;
}

export interface TextSpec<V> extends Shown<V>, Checked {
  control: "input" | "textarea";
  key: KeysOf<V, string>;
  label: string;
  placeholder?: string;
  type?: string;
  mask?: MaskSpec;
  inputMode?: "text" | "decimal" | "numeric" | "tel";
  rows?: number;
  /** A time field: the value holding the stored time the form opened with. */
  stored?: KeysOf<V, string>;
}

export interface SelectSpec<V> extends Shown<V>, Checked {
  control: "select";
  key: KeysOf<V, string>;
  label: string;
  options: readonly Option[] | ((values: V) => readonly Option[]);
}

export interface CheckboxSpec<V> extends Shown<V> {
  control: "checkbox";
  key: KeysOf<V, boolean>;
  label: string;
  note?: string;
}

/** Fields side by side: two or three columns on wider windows, or three always. */
export interface RowSpec<V> extends Shown<V> {
  control: "row";
  columns: 2 | 3 | "3 always";
  fields: readonly FieldSpec<V>[];
}

/** Fields shown or left out together, without a frame of their own. */
export interface GroupSpec<V> extends Shown<V> {
  control: "group";
  fields: readonly FieldSpec<V>[];
}

export interface CustomSpec<V> extends Shown<V> {
  control: "custom";
  Component: ComponentType<FieldContext<V>>;
  /** The values the component shows and changes. */
  keys: readonly (keyof V & string)[];
}

export type FieldSpec<V> = TextSpec<V> | SelectSpec<V> | CheckboxSpec<V> | RowSpec<V> | GroupSpec<V> | CustomSpec<V>;

/** A protected value of a card: masked but for its last `keep` characters until revealed. */
export interface MaskedRow {
  field: string;
  /** Ends with ":"; without it, it names the value for the reveal button. */
  label: string;
  keep: number;
}

export interface CardContext {
  /** The names of each asset's linked beneficiaries, by asset id. */
  allocationNames: Readonly<Record<string, string>>;
}

/** One row of a card: a line shown when it has text, a badge, or the masked values. */
export type CardRow<R> =
  | { line(record: R, context: CardContext): string | null | undefined | false }
  | { badge(record: R): { text: string; tone: "green" | "yellow" } }
  | { masked: readonly MaskedRow[] };

/** Why an add is refused before anything is sent, and the fields the focus may go to. */
export interface Refusal {
  text: string;
  labels: readonly string[];
}

export interface KindDescriptor<V, R extends EntityRecord> {
  /**
   * How the detail page lists the kind: its tab card's icon and title, the add button, and
   * whether its count stands on the overview (under the tab card's title).
   */
  list: { icon: string; title: string; addLabel: string; onOverview?: boolean };

  /** Checks the values the form shows (empty texts and zero numbers count as absent). */
  schema: z.ZodMiniType;
  fields: readonly FieldSpec<V>[];
  initial(today: string): V;
  /** The form's values for "Edit". */
  fill(record: R, today: string): V;
  /** Number fields (their text states a number; "Enter a number" when it does not). */
  numberFields?: readonly KeysOf<V, string>[];
  /** Date fields: a value that is not yet a date is refused with its message. */
  dateFields?: readonly KeysOf<V, string>[];
  /**
   * Time fields, each with the value holding the stored time the form opened with: a text that
   * is neither that nor a time of day is refused with its message.
   */
  timeFields?: readonly (readonly [KeysOf<V, string>, KeysOf<V, string>])[];
  /** The field that must hold text before Save. */
  firstField: KeysOf<V, string>;
  /** A reason to refuse an add that the schema does not see. */
  refuseAdd?(values: V): Refusal | null;
  /** The value holding the ids of the beneficiaries the record is linked to (kinds that link). */
  beneficiaryLinks?: KeysOf<V, string[]>;

  /**
   * The data object of create_entity and update_entity, keyed as the record is, in the order
   * sent; `stored` is the record under edit (null when adding). Members of fields the form does
   * not show are left out of an update while the value that hides them is as stored, and sent as
   * null otherwise (so a choice made in this edit clears them), whatever this gives.
   */
  data(values: V, now: Date, stored: R | null): Record<string, unknown>;

  card: {
    title(record: R): string;
    /** A link to the record's version history. */
    versionHistory?: boolean;
    rows: readonly CardRow<R>[];
  };
}
