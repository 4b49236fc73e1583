import type { TrustDocument } from "../../core/types";
import { documentSchema } from "../../shared/schemas";
import { FileChooser } from "../forms/FileChooser";
import type { KindDescriptor } from "./descriptor";
import { textOf } from "./values";

export interface DocumentValues {
  name: string;
  /** The absolute path chosen in the file dialog, if any. */
  filePath: string | null;
  notarized: boolean;
}

/** A file kept with the trust, by its path. */
export const documentKind: KindDescriptor<DocumentValues, TrustDocument> = {
  entityType: "document",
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
    { control: "custom", Component: FileChooser },
    { control: "checkbox", key: "notarized", label: "Notarized" },
  ],
  initial: () => ({ name: "", filePath: null, notarized: false }),
  fill: (record) => ({ name: textOf(record, "name"), filePath: null, notarized: record.is_notarized === true }),
  schema: documentSchema,
  checked: (v) => ({ name: v.name }),
  firstField: "name",
  createName: (v) => v.name,
  createData: (v) => ({ name: v.name, type: "uploaded", file_path: v.filePath, is_notarized: v.notarized }),
  updateData: (v) => ({ name: v.name, is_notarized: v.notarized }),
  card: {
    title: (record) => textOf(record, "name") || "Unnamed",
    rows: [{ line: (d) => d.file_path && `File: ${d.file_path}` }, { line: (d) => d.is_notarized && "✓ Notarized" }],
  },
};
