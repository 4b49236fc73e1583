import { AppLayout } from "../shared/layout/AppLayout";
import { useAppStore } from "../core/appStore";
import { AuditLogCard } from "./AuditLogCard";
import { DataManagementCard } from "./DataManagementCard";
import { useTimedMessage } from "./parts";
import { PreferencesCard } from "./PreferencesCard";
import { SecuritySettingsCard } from "./SecuritySettingsCard";
import { TemplateUpdatesCard } from "./TemplateUpdatesCard";

const DATA_BOX =
  "mb-6 rounded-md border border-green-200 bg-green-50 p-3 text-sm break-words text-green-800 dark:border-green-800 dark:bg-green-900/30 dark:text-green-300";
const IMPORT_BOX =
  "mb-6 rounded-md border border-blue-200 bg-blue-50 p-3 text-sm break-words text-blue-800 dark:border-blue-800 dark:bg-blue-900/30 dark:text-blue-300";

export function SettingsPage() {
  const hasPassphrase = useAppStore((s) => s.hasPassphrase);
  const [dataMessage, showDataMessage] = useTimedMessage();
  const [importMessage, showImportMessage] = useTimedMessage();

  return (
    <AppLayout title="Settings">
      <div className="max-w-2xl">
        {/* The live regions stay in place so that each new message is announced. */}
        <div role="status">{dataMessage && <div className={DATA_BOX}>{dataMessage}</div>}</div>
        <div role="status">{importMessage && <div className={IMPORT_BOX}>{importMessage}</div>}</div>
        <div className="space-y-6">
          <PreferencesCard />
          {hasPassphrase && <SecuritySettingsCard />}
          <DataManagementCard showDataMessage={showDataMessage} showImportMessage={showImportMessage} />
          <TemplateUpdatesCard showImportMessage={showImportMessage} />
          <AuditLogCard />
        </div>
      </div>
    </AppLayout>
  );
}
