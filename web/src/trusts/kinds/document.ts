import * as z from "zod/mini";
import type { TrustDocument } from "../../core/types";
import { FileChooser } from "../forms/FileChooser";
import type { KindDescriptor } from "./descriptor";
import { optionalText } from "./person";
import { textOf, textOrNull } from "./values";

export interface DocumentValues {
  name: string;
  /** The absolute path of the document's file: the stored one, or the one chosen in the dialog. */
  file_path: string;
  /** Every document the form adds is an uploaded file; an edit keeps the stored type. */
  doc_type: string;
  is_notarized: boolean;
}

export const documentSchema = z.object({
  name: z
    .string({ error: "Document name is required" })
    .check(z.minLength(1, "Document name is required"), z.minLength(2, "Name must be at least 2 characters")),
  doc_type: optionalText,
  is_notarized: z.optional(z.boolean()),
});

/** A file kept with the trust, by its path. */
export const documentKind: KindDescriptor<DocumentValues, TrustDocument> = {
  list: { icon: "📄", title: "Documents", addLabel: "+ Add document" },
  fields: [
    {
      control: "input",
      key: "name",
      label: "Document Name *",
      placeholder: "Document name",
      check: "name",
      keepsMessage: true,
    },
    { control: "custom", Component: FileChooser, keys: ["file_path"] },
    { control: "checkbox", key: "is_notarized", label: "Notarized" },
  ],
  initial: () => ({ name: "", file_path: "", doc_type: "uploaded", is_notarized: false }),
  fill: (record) => ({
    name: textOf(record, "name"),
    file_path: textOf(record, "file_path"),
    doc_type: textOf(record, "doc_type") || "uploaded",
    is_notarized: record.is_notarized === true,
  }),
  schema: documentSchema,
  firstField: "name",
  // A file chosen while editing is stored with the new name, as when adding.
  data: (v) => ({
    name: v.name,
    doc_type: v.doc_type,
    file_path: textOrNull(v.file_path),
    is_notarized: v.is_notarized,
  }),
  card: {
    title: (record) => textOf(record, "name") || "Unnamed",
    rows: [{ line: (d) => d.file_path && `File: ${d.file_path}` }, { line: (d) => d.is_notarized && "✓ Notarized" }],
  },
};
