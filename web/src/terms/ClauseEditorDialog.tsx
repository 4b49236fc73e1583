// Edits which clauses make up a trust's terms and their wording. Every change is stored at
// once (wording after a pause), then the terms are regenerated, stored and handed back.
import { useEffect, useId, useMemo, useRef, useState } from "react";
import { commands } from "../core/commands";
import { Modal } from "../shared/Modal";
import { SaveStatusIndicator } from "../shared/SaveStatusIndicator";
import { useDebouncedSave } from "../shared/useDebouncedSave";
import {
  CLAUSE_TABS,
  VESTING_CLAUSE_ID,
  applyVestingAge,
  isVestingAge,
  buildDefaultClauseConfig,
  isConfigEntry,
  parseAmendmentClauses,
  parseStoredConfig,
  vestingAgeFromText,
  VESTING_AGE_MESSAGE,
  withGlobalClause,
  type AmendmentClauseEntry,
  type ClauseConfig,
  type ClauseTemplate,
} from "./clauseConfig";
import { createSerialQueue } from "./serialQueue";
import { VariableEditor } from "./VariableEditor";
import { placeholder, placeholderNames, variableDescription } from "./variableCatalogue";

export interface ClauseEditorDialogProps {
  trustId: string;
  isOpen: boolean;
  onClose: () => void;
  onTermsUpdated: (terms: string) => void;
}


const WORDING_SYNC_MS = 3000;

function templateList(reply: unknown): ClauseTemplate[] {
  if (!Array.isArray(reply)) throw new Error("The template list is not a list");
  return reply as ClauseTemplate[];
}

function clauseIds(config: readonly ClauseConfig[]): Set<string> {
  return new Set(config.filter(isConfigEntry).map((entry) => entry.clause_id));
}

/** Regenerates the trust's terms from its stored configuration and stores them. */
async function regenerateTerms(trustId: string): Promise<string> {
  const terms = await commands.generateTerms(trustId);
  await commands.updateTrustTerms(trustId, terms);
  return terms;
}

export function ClauseEditorDialog({ trustId, isOpen, onClose, onTermsUpdated }: ClauseEditorDialogProps) {
  const titleId = useId();
  const [templates, setTemplates] = useState<ClauseTemplate[]>([]);
  const [config, setConfig] = useState<ClauseConfig[]>([]);
  const [amendmentClauses, setAmendmentClauses] = useState<AmendmentClauseEntry[]>([]);
  const [activeTab, setActiveTab] = useState<string>("core");
  const [collapsed, setCollapsed] = useState<Set<string>>(new Set());
  const [openVariables, setOpenVariables] = useState<Set<string>>(new Set());
  const [loading, setLoading] = useState(false);

  const configRef = useRef<ClauseConfig[]>([]);
  const trustIdRef = useRef(trustId);
  const onTermsUpdatedRef = useRef(onTermsUpdated);
  onTermsUpdatedRef.current = onTermsUpdated;
  const queue = useRef(createSerialQueue()).current;
  const loadToken = useRef(0);
  const loadedTrust = useRef<string | null>(null);

  const replaceConfig = (next: ClauseConfig[]) => {
    configRef.current = next;
    setConfig(next);
  };

  // Saves run one at a time in the order asked, each with the configuration of its request,
  // so the newest configuration is the one left stored.
  const saveAndSync = (forTrust: string, snapshot: readonly ClauseConfig[], failure: string): Promise<void> => {
    const clauses = JSON.stringify(snapshot);
    return sync.track(() =>
      queue.run(async () => {
        try {
          await commands.saveTrustClauseConfigs(forTrust, clauses);
          const terms = await regenerateTerms(forTrust);
          if (forTrust === trustIdRef.current) onTermsUpdatedRef.current(terms);
          return true;
        } catch (error) {
          console.error(failure, error);
          return false;
        }
      }),
    );
  };

  const runWordingSync = (forTrust: string): Promise<void> => {
    const snapshot = configRef.current;
    if (snapshot.length === 0) return Promise.resolve();
    return saveAndSync(forTrust, snapshot, "Debounced save failed:");
  };

  // Wording typed into a clause is stored once typing pauses.
  const sync = useDebouncedSave(WORDING_SYNC_MS, runWordingSync);
  const scheduleWordingSync = () => sync.schedule(trustIdRef.current);

  /** Stores a changed configuration now; it carries any pending wording change too. */
  const changeAndSync = (next: ClauseConfig[]) => {
    replaceConfig(next);
    sync.cancel(trustIdRef.current);
    void saveAndSync(trustIdRef.current, next, "Save and sync failed:");
  };

  // A pending wording change is written, not dropped, when the trust changes, when the
  // dialog's owner goes away and when the app locks.
  useEffect(() => {
    trustIdRef.current = trustId;
    return () => {
      void sync.flush();
    };
  }, [trustId, sync.flush]);

  useEffect(() => {
    if (!isOpen) return;
    const token = ++loadToken.current;
    const stale = () => token !== loadToken.current;

    const loadDefault = async () => {
      try {
        const list = templateList(await commands.getTemplates());
        let type = "living";
        try {
          const trust = await commands.getTrust(trustId);
          if (trust && typeof trust.type === "string" && trust.type !== "") type = trust.type;
        } catch (error) {
          console.warn("Could not fetch trust type for clause filtering:", error);
        }
        if (stale()) return;
        const built = buildDefaultClauseConfig(list, type);
        setTemplates(list);
        replaceConfig(built);
        setCollapsed(clauseIds(built));
      } catch (error) {
        console.error("Failed to load default clauses:", error);
      }
    };

    const load = async () => {
      setLoading(true);
      // What is still waiting to be stored goes first, so that the reading below sees it.
      await sync.flush();
      await queue.idle();
      if (stale()) return;
      const otherTrust = loadedTrust.current !== trustId;
      loadedTrust.current = trustId;
      if (otherTrust) {
        replaceConfig([]);
        setAmendmentClauses([]);
        setCollapsed(new Set());
        setOpenVariables(new Set());
      }

      try {
        const list = templateList(await commands.getTemplates());
        if (stale()) return;
        setTemplates(list);
      } catch (error) {
        console.error("Failed to load templates:", error);
      }

      let stored: ClauseConfig[] | null = null;
      try {
        stored = parseStoredConfig(await commands.getTrustClauseConfigs(trustId));
      } catch (error) {
        console.warn("No saved clause configs found, using defaults:", error);
      }
      if (stale()) return;
      if (stored) {
        replaceConfig(stored);
        setCollapsed(clauseIds(stored));
      } else {
        await loadDefault();
        if (stale()) return;
      }

      try {
        const list = parseAmendmentClauses(
          await commands.getAmendmentClausesForTerms(trustId),
        );
        if (stale()) return;
        setAmendmentClauses(list);
      } catch (error) {
        console.warn("Failed to load amendment clauses:", error);
      }
      if (!stale()) setLoading(false);
    };

    void load();
  }, [isOpen, trustId, queue]);

  const templatesById = useMemo(() => new Map(templates.map((t) => [t.id, t])), [templates]);
  const globalClauses = useMemo(() => templates.filter((t) => t.category === "amendment"), [templates]);

  // Changes work on the newest configuration, not on the one last drawn, so two quick
  // clicks both count.
  const updateEntry = (clauseId: string, change: (entry: ClauseConfig) => Partial<ClauseConfig>): ClauseConfig[] =>
    configRef.current.map((entry) =>
      isConfigEntry(entry) && entry.clause_id === clauseId ? { ...entry, ...change(entry) } : entry,
    );

  const toggleInclude = (clauseId: string) =>
    changeAndSync(updateEntry(clauseId, (entry) => ({ is_included: entry.is_included !== true })));

  const editWording = (clauseId: string, text: string) => {
    replaceConfig(updateEntry(clauseId, () => ({ custom_text: text === "" ? null : text })));
    scheduleWordingSync();
  };

  const resetWording = (clauseId: string) => changeAndSync(updateEntry(clauseId, () => ({ custom_text: null })));

  const toggleGlobal = (template: ClauseTemplate, include: boolean) =>
    changeAndSync(withGlobalClause(configRef.current, template.id, include));

  const toggleAmendmentClause = (clause: AmendmentClauseEntry, included: boolean) => {
    const forTrust = trustIdRef.current;
    void queue.run(async () => {
      try {
        await commands.toggleAmendmentClauseInTerms(clause.id, included);
      } catch (error) {
        console.error("Failed to toggle amendment clause:", error);
        return;
      }
      if (sync.isMounted() && forTrust === trustIdRef.current) {
        setAmendmentClauses((list) =>
          list.map((c) => (c.id === clause.id ? { ...c, is_included_in_terms: included } : c)),
        );
      }
      try {
        const terms = await regenerateTerms(forTrust);
        if (forTrust === trustIdRef.current) onTermsUpdatedRef.current(terms);
      } catch (error) {
        console.error("Failed to regenerate terms:", error);
      }
    });
  };

  const setCollapsedFor = (ids: string[], collapse: boolean) =>
    setCollapsed((current) => {
      const next = new Set(current);
      for (const id of ids) {
        if (collapse) next.add(id);
        else next.delete(id);
      }
      return next;
    });

  const toggleVariables = (clauseId: string) =>
    setOpenVariables((current) => {
      const next = new Set(current);
      if (next.has(clauseId)) next.delete(clauseId);
      else next.add(clauseId);
      return next;
    });

  if (!isOpen) return null;

  const entries = config.filter(isConfigEntry).filter((entry) => entry.category === activeTab);
  const configuredIds = clauseIds(config);

  return (
    <Modal
      labelledBy={titleId}
      cardClassName="flex h-[85vh] w-full max-w-4xl flex-col rounded-lg bg-white shadow-xl outline-none dark:bg-gray-800 dark:text-gray-100"
    >
      <div className="flex items-center justify-between border-b border-gray-200 px-6 py-4 dark:border-gray-700">
        <h2 id={titleId} className="text-lg font-semibold">
          Add/Remove Clauses
        </h2>
        <button
          type="button"
          title="Close"
          onClick={onClose}
          className="rounded px-2 text-2xl leading-none text-gray-500 hover:text-gray-800 dark:hover:text-gray-200"
        >
          <span aria-hidden="true">×</span>
        </button>
      </div>

      <div role="tablist" aria-label="Clause categories" className="flex flex-wrap gap-1 border-b border-gray-200 px-6 pt-3 dark:border-gray-700">
        {CLAUSE_TABS.map((tab) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            aria-selected={activeTab === tab.id}
            onClick={() => setActiveTab(tab.id)}
            className={
              "rounded-t-md px-3 py-2 text-sm font-medium " +
              (activeTab === tab.id
                ? "bg-blue-600 text-white"
                : "text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-700")
            }
          >
            {tab.label}
          </button>
        ))}
      </div>

      <div className="flex items-center gap-2 px-6 py-2 text-sm">
        <button
          type="button"
          onClick={() => setCollapsedFor(entries.map((e) => e.clause_id), false)}
          className="text-blue-600 hover:underline dark:text-blue-400"
        >
          Expand All
        </button>
        <span aria-hidden="true" className="text-gray-400">
          |
        </span>
        <button
          type="button"
          onClick={() => setCollapsedFor(entries.map((e) => e.clause_id), true)}
          className="text-blue-600 hover:underline dark:text-blue-400"
        >
          Collapse All
        </button>
        <SaveStatusIndicator
          status={sync.status}
          saving="Syncing..."
          saved="Synced"
          className="ml-auto flex items-center gap-1 text-gray-600 dark:text-gray-300"
        />
      </div>

      <div className="min-h-0 flex-1 space-y-3 overflow-y-auto px-6 py-3">
        {loading ? (
          <p className="text-gray-500 dark:text-gray-400">Loading clauses...</p>
        ) : (
          <>
            {entries.map((entry, index) => (
              <ClauseCard
                key={`${entry.clause_id}-${index}`}
                entry={entry}
                template={templatesById.get(entry.clause_id)}
                collapsed={collapsed.has(entry.clause_id)}
                variablesOpen={openVariables.has(entry.clause_id)}
                onToggleCollapse={() => setCollapsedFor([entry.clause_id], !collapsed.has(entry.clause_id))}
                onToggleInclude={() => toggleInclude(entry.clause_id)}
                onEditWording={(text) => editWording(entry.clause_id, text)}
                onReset={() => resetWording(entry.clause_id)}
                onToggleVariables={() => toggleVariables(entry.clause_id)}
              />
            ))}
            {activeTab === "amendment" && (
              <>
                {amendmentClauses.length === 0 && globalClauses.length === 0 && (
                  <p className="text-gray-500 dark:text-gray-400">
                    No amendment clauses yet. Create one from the Amendments page.
                  </p>
                )}
                {amendmentClauses.map((clause) => (
                  <AmendmentCard
                    key={`amendment-${clause.id}`}
                    name={clause.amendment_name || "Amendment Clause"}
                    badge="Amendment"
                    included={clause.is_included_in_terms === true}
                    text={clause.new_text}
                    onToggle={(included) => toggleAmendmentClause(clause, included)}
                  />
                ))}
                {globalClauses.map((template) => (
                  <AmendmentCard
                    key={`global-${template.id}`}
                    name={template.name}
                    badge="Global"
                    included={configuredIds.has(template.id)}
                    text={template.default_terms || "(no text)"}
                    onToggle={(included) => toggleGlobal(template, included)}
                  />
                ))}
              </>
            )}
          </>
        )}
      </div>

      <div className="flex justify-end border-t border-gray-200 px-6 py-3 dark:border-gray-700">
        <button
          type="button"
          onClick={onClose}
          className="rounded-md bg-blue-600 px-4 py-2 font-medium text-white hover:bg-blue-700"
        >
          Done
        </button>
      </div>
    </Modal>
  );
}

interface ClauseCardProps {
  entry: ClauseConfig;
  template: ClauseTemplate | undefined;
  collapsed: boolean;
  variablesOpen: boolean;
  onToggleCollapse: () => void;
  onToggleInclude: () => void;
  onEditWording: (text: string) => void;
  onReset: () => void;
  onToggleVariables: () => void;
}

/**
 * The age of the age-based vesting clause. What the user types stays in the field; only an
 * age from 18 to 99 (or an empty field, the default age) goes into the clause's wording.
 */
function VestingAgeField({
  text,
  defaultTerms,
  onEditWording,
}: {
  text: string;
  defaultTerms: string;
  onEditWording: (text: string) => void;
}) {
  const id = useId();
  const helpId = useId();
  const messageId = useId();
  const [draft, setDraft] = useState<string | null>(null);
  // Text a number input cannot read reaches the page as "", which would mean the default age.
  const [unreadable, setUnreadable] = useState(false);
  // The wording this field wrote last: any other change of the wording (a reset, an edit)
  // shows the age the wording states again.
  const written = useRef(text);
  useEffect(() => {
    if (text !== written.current) {
      written.current = text;
      setDraft(null);
      setUnreadable(false);
    }
  }, [text]);
  const shown = draft ?? vestingAgeFromText(text);
  const invalid = unreadable || !isVestingAge(shown);
  return (
    <div className="rounded-md bg-gray-50 p-2 text-sm dark:bg-gray-900">
      <div className="flex flex-wrap items-center gap-2">
        <label htmlFor={id} className="font-medium">
          Vesting Age
        </label>
        <input
          id={id}
          type="number"
          min={18}
          max={99}
          placeholder="25"
          aria-describedby={invalid ? `${messageId} ${helpId}` : helpId}
          aria-invalid={invalid ? true : undefined}
          value={shown}
          onChange={(event) => {
            const age = event.target.value;
            const bad = event.target.validity?.badInput === true;
            setDraft(age);
            setUnreadable(bad);
            if (bad || !isVestingAge(age)) return;
            const wording = applyVestingAge(defaultTerms, age);
            written.current = wording;
            onEditWording(wording);
          }}
          className={`w-20 rounded border px-2 py-1 dark:bg-gray-700 ${
            invalid ? "border-red-500" : "border-gray-300 dark:border-gray-600"
          }`}
        />
        <span id={helpId} className="text-gray-500 dark:text-gray-400">
          Age at which beneficiary becomes fully vested
        </span>
      </div>
      {invalid && (
        <p id={messageId} className="mt-1 text-red-600 dark:text-red-400">
          {VESTING_AGE_MESSAGE}
        </p>
      )}
    </div>
  );
}

function ClauseCard({
  entry,
  template,
  collapsed,
  variablesOpen,
  onToggleCollapse,
  onToggleInclude,
  onEditWording,
  onReset,
  onToggleVariables,
}: ClauseCardProps) {
  const nameId = useId();
  const includeId = useId();
  const [resets, setResets] = useState(0);
  const name = template?.name ?? entry.clause_id;
  const included = entry.is_included === true;
  const defaultTerms = template?.default_terms ?? "";
  const text = (typeof entry.custom_text === "string" && entry.custom_text) || defaultTerms;
  const variables = placeholderNames(defaultTerms);

  return (
    <article aria-labelledby={nameId} className="rounded-lg border border-gray-200 p-3 dark:border-gray-700">
      <div className="flex items-center gap-2">
        <button
          type="button"
          title={collapsed ? "Expand" : "Collapse"}
          aria-label={`${collapsed ? "Expand" : "Collapse"} ${name}`}
          aria-expanded={!collapsed}
          onClick={onToggleCollapse}
          className="w-6 text-gray-500 hover:text-gray-800 dark:hover:text-gray-200"
        >
          <span aria-hidden="true">{collapsed ? "▶" : "▼"}</span>
        </button>
        <span id={nameId} className="font-medium">
          {name}
        </span>
        {!included && <span className="text-sm text-gray-500 dark:text-gray-400">(not included)</span>}
        <span className="ml-auto flex items-center gap-1 text-sm">
          <input
            id={includeId}
            type="checkbox"
            checked={included}
            onChange={onToggleInclude}
            aria-label={`Include ${name}`}
          />
          <label htmlFor={includeId}>Include</label>
        </span>
      </div>
      {included && !collapsed && (
        <div className="mt-3 space-y-3">
          <VariableEditor
            value={text}
            onChange={onEditWording}
            aria-labelledby={nameId}
          />
          {entry.clause_id === VESTING_CLAUSE_ID && (
            <VestingAgeField key={resets} text={text} defaultTerms={defaultTerms} onEditWording={onEditWording} />
          )}
          <div className="flex gap-3 text-sm">
            <button type="button" onClick={() => {
                // A reset also drops an age the field refused.
                setResets((n) => n + 1);
                onReset();
              }} className="text-blue-600 hover:underline dark:text-blue-400">
              Reset to Default
            </button>
            <button
              type="button"
              aria-expanded={variablesOpen}
              onClick={onToggleVariables}
              className="text-blue-600 hover:underline dark:text-blue-400"
            >
              {variablesOpen ? "▼" : "▶"} Variables
            </button>
          </div>
          {variablesOpen &&
            (variables.length === 0 ? (
              <p className="text-sm text-gray-500 dark:text-gray-400">No variables used in this clause.</p>
            ) : (
              <ul className="space-y-1 text-sm">
                {variables.map((variable, index) => (
                  <li key={`${variable}-${index}`}>
                    <code className="font-mono font-semibold text-amber-800 dark:text-yellow-200">
                      {placeholder(variable)}
                    </code>{" "}
                    <span className="text-gray-600 dark:text-gray-300">{variableDescription(variable)}</span>
                  </li>
                ))}
              </ul>
            ))}
        </div>
      )}
    </article>
  );
}

interface AmendmentCardProps {
  name: string;
  badge: string;
  included: boolean;
  text: string;
  onToggle: (included: boolean) => void;
}

function AmendmentCard({ name, badge, included, text, onToggle }: AmendmentCardProps) {
  const nameId = useId();
  const includeId = useId();
  return (
    <article aria-labelledby={nameId} className="rounded-lg border border-purple-200 p-3 dark:border-purple-800">
      <div className="flex items-center gap-2">
        <span aria-hidden="true">📋</span>
        <span id={nameId} className="font-medium">
          {name}
        </span>
        <span className="rounded bg-purple-100 px-2 py-0.5 text-xs text-purple-800 dark:bg-purple-900 dark:text-purple-200">
          {badge}
        </span>
        {!included && <span className="text-sm text-gray-500 dark:text-gray-400">(not included)</span>}
        <span className="ml-auto flex items-center gap-1 text-sm">
          <input
            id={includeId}
            type="checkbox"
            checked={included}
            onChange={(e) => onToggle(e.target.checked)}
            aria-label={`Include ${name}`}
          />
          <label htmlFor={includeId}>Include</label>
        </span>
      </div>
      {included && <p className="mt-2 whitespace-pre-wrap text-sm text-gray-700 dark:text-gray-300">{text}</p>}
    </article>
  );
}
