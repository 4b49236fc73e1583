import { useId, useState } from "react";
import { useAppStore } from "../core/appStore";
import { commands, type ImportBackupOptions, type ImportReply } from "../core/commands";
import { failureCode, openDialog, saveDialog, utcDate } from "../core/invokeCommand";
import { Modal } from "../shared/Modal";
import { BUTTON_CLASS, Card, JSON_FILTERS, PRIMARY_CLASS, useTimedMessage } from "./parts";
import { useSingleFlight } from "../shared/useSingleFlight";
import { BackupPassphraseDialog, UnreadableValuesDialog } from "./BackupImportPrompts";

const SAVED_MESSAGE_MS = 3000;
const SHUT_CLASS = "aria-disabled:cursor-not-allowed aria-disabled:opacity-50";
const IMPORT_MESSAGE_MS = 5000;

// The native half lists at most 100 error texts and then "and {n} more errors"; a longer list
// is cut the same way here, so a hostile file cannot make the message millions of texts long.
const MAX_SHOWN_ERRORS = 100;

function shownErrors(errors: string[]): string {
  if (errors.length <= MAX_SHOWN_ERRORS + 1) return errors.join(", ");
  const more = errors.length - MAX_SHOWN_ERRORS;
  return [...errors.slice(0, MAX_SHOWN_ERRORS), `and ${more} more errors`].join(", ");
}

export function importMessage({ imported, errors, unreadable }: ImportReply): string {
  let message = `Imported ${imported} trust(s) successfully.`;
  if (unreadable === 1) message += " 1 protected value cannot be read.";
  else if (unreadable > 1) message += ` ${unreadable} protected values cannot be read.`;
  return errors.length > 0 ? `${message} Errors: ${shownErrors(errors)}` : message;
}

/** What the import waits for from the user: a backup's passphrase, or consent to unreadable values. */
type ImportPrompt =
  { kind: "passphrase"; path: string; error: string } | { kind: "unreadable"; path: string; text: string } | null;

interface DataManagementCardProps {
  showDataMessage: (text: string, clearAfterMs?: number) => void;
  showImportMessage: (text: string, clearAfterMs?: number) => void;
}

// What the native reply adds after its usual "Backup saved to: {path}" when document files
// could not be copied (for instance "2 document files were not copied: ..."); null otherwise.
function leftOutDocuments(reply: string, outputPath: string): string | null {
  const usual = `Backup saved to: ${outputPath}. `;
  if (!reply.startsWith(usual)) return null;
  return reply.slice(usual.length) || null;
}

export function DataManagementCard({ showDataMessage, showImportMessage }: DataManagementCardProps) {
  const exportUnencryptedBackup = useAppStore((s) => s.exportUnencryptedBackup);
  const exportWrite = useSingleFlight();
  // An import adds its trusts beside the existing ones: a second click while one runs would
  // add them twice.
  const importWrite = useSingleFlight();
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [prompt, setPrompt] = useState<ImportPrompt>(null);
  const [promptBusy, setPromptBusy] = useState(false);
  const [unencryptedMessage, showUnencryptedMessage] = useTimedMessage();
  const confirmTitleId = useId();

  const exportBackup = () =>
    exportWrite.run(async () => {
      try {
        const outputPath = await saveDialog({
          title: "Save Backup",
          defaultPath: `vellacorde-backup-${utcDate()}.json`,
          filters: JSON_FILTERS,
        });
        if (!outputPath) return;
        const reply = await commands.exportFullBackup(outputPath);
        const leftOut = leftOutDocuments(reply, outputPath);
        // Files left out of the backup are worth more than 3 seconds: kept until replaced.
        if (leftOut) showDataMessage(`Backup saved successfully! ${leftOut}`);
        else showDataMessage("Backup saved successfully!", SAVED_MESSAGE_MS);
      } catch (failure) {
        showDataMessage(`Export failed: ${String(failure)}`);
      }
    });

  // One import call; a refusal the user can answer (a passphrase, consent) opens its prompt.
  async function runImport(backupPath: string, options: ImportBackupOptions = {}) {
    try {
      const reply = await commands.importFullBackup(backupPath, options);
      setPrompt(null);
      showImportMessage(importMessage(reply), IMPORT_MESSAGE_MS);
    } catch (failure) {
      const code = failureCode(failure);
      if (code === "backup_passphrase_required" || code === "backup_passphrase_wrong") {
        setPrompt({
          kind: "passphrase",
          path: backupPath,
          error: code === "backup_passphrase_wrong" ? String(failure) : "",
        });
        showImportMessage("");
      } else if (code === "backup_values_unreadable") {
        setPrompt({ kind: "unreadable", path: backupPath, text: String(failure) });
        showImportMessage("");
      } else {
        setPrompt(null);
        showImportMessage(`Import failed: ${String(failure)}`);
      }
    }
  }

  const importBackup = () =>
    importWrite.run(async () => {
      try {
        const backupPath = await openDialog({ title: "Select Backup File", filters: JSON_FILTERS });
        if (!backupPath) return;
        showImportMessage("Importing...");
        await runImport(backupPath);
      } catch (failure) {
        showImportMessage(`Import failed: ${String(failure)}`);
      }
    });

  // Answers to a prompt: each sends the import once more, never twice at a time.
  async function answerPrompt(options: ImportBackupOptions) {
    if (!prompt || promptBusy) return;
    setPromptBusy(true);
    try {
      await runImport(prompt.path, options);
    } finally {
      setPromptBusy(false);
    }
  }

  function cancelPrompt() {
    setPrompt(null);
    showImportMessage("Import cancelled: nothing was imported.", IMPORT_MESSAGE_MS);
  }

  async function exportUnencrypted() {
    setConfirmOpen(false);
    try {
      const outputPath = await saveDialog({
        title: "Save Unencrypted Backup",
        defaultPath: `vellacorde-unencrypted-backup-${utcDate()}.json`,
        filters: JSON_FILTERS,
      });
      if (!outputPath) return;
      await exportUnencryptedBackup(outputPath);
      showUnencryptedMessage("Unencrypted backup saved successfully!", SAVED_MESSAGE_MS);
    } catch (failure) {
      showUnencryptedMessage(`Export failed: ${String(failure)}`);
    }
  }

  const unencryptedFailed = /failed|Failed/.test(unencryptedMessage);

  return (
    <Card title="Data Management">
      <div className="flex flex-wrap gap-3">
        {/* Shut while they run, but not disabled, which would drop the keyboard focus to the page. */}
        <button
          type="button"
          onClick={() => void exportBackup()}
          aria-disabled={exportWrite.busy || undefined}
          className={`${PRIMARY_CLASS} ${SHUT_CLASS}`}
        >
          Export Data (JSON)
        </button>
        <button
          type="button"
          onClick={() => void importBackup()}
          aria-disabled={importWrite.busy || undefined}
          className={`${BUTTON_CLASS} ${SHUT_CLASS}`}
        >
          Import Data (JSON)
        </button>
      </div>

      <hr className="my-4 border-gray-200 dark:border-gray-700" />

      <button
        type="button"
        onClick={() => setConfirmOpen(true)}
        className="rounded-md bg-yellow-500 px-4 py-2 text-sm font-medium text-gray-900 hover:bg-yellow-400"
      >
        Export Unencrypted Backup (sensitive data readable)
      </button>
      {unencryptedMessage && (
        <p
          role={unencryptedFailed ? "alert" : "status"}
          className={`mt-2 text-sm break-words ${
            unencryptedFailed ? "text-red-600 dark:text-red-400" : "text-green-700 dark:text-green-400"
          }`}
        >
          {unencryptedMessage}
        </p>
      )}

      {prompt?.kind === "passphrase" && (
        <BackupPassphraseDialog
          error={prompt.error}
          busy={promptBusy}
          onSubmit={(backupPassphrase) => void answerPrompt({ backupPassphrase })}
          onCancel={cancelPrompt}
        />
      )}
      {prompt?.kind === "unreadable" && (
        <UnreadableValuesDialog
          text={prompt.text}
          busy={promptBusy}
          onConfirm={() => void answerPrompt({ acceptUnreadable: true })}
          onCancel={cancelPrompt}
        />
      )}

      {confirmOpen && (
        <Modal labelledBy={confirmTitleId} onDismiss={() => setConfirmOpen(false)}>
          <h2 id={confirmTitleId} className="mb-3 text-lg font-semibold">
            Export Unencrypted Backup
          </h2>
          <p className="mb-3 text-gray-700 dark:text-gray-300">
            This will export all trust data with PII fields (names, addresses, SSNs) in plaintext.
          </p>
          <p className="mb-6 text-sm font-medium text-red-600 dark:text-red-400">
            Warning: The exported file contains sensitive information. Handle it securely and delete after use.
          </p>
          <div className="flex justify-end gap-3">
            <button type="button" onClick={() => void exportUnencrypted()} className={PRIMARY_CLASS}>
              Continue Export
            </button>
            <button type="button" onClick={() => setConfirmOpen(false)} className={BUTTON_CLASS}>
              Cancel
            </button>
          </div>
        </Modal>
      )}
    </Card>
  );
}
