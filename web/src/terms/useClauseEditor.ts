// The state of the clause editor: the trust's clause configuration, the templates it draws
// on and the trust's amendment clauses. Every change is stored at once (wording after a
// pause), then the terms are regenerated, stored and handed back.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { commands } from "../core/commands";
import { toggled, withMembership } from "../shared/sets";
import { useDebouncedSave } from "../shared/useDebouncedSave";
import {
  buildDefaultClauseConfig,
  clauseIds,
  isConfigEntry,
  withGlobalClause,
  type AmendmentClauseEntry,
  type ClauseConfig,
  type ClauseTemplate,
} from "./clauseConfig";
import { createSerialQueue } from "./serialQueue";

const WORDING_SYNC_MS = 3000;

/** Regenerates the trust's terms from its stored configuration and stores them. */
async function regenerateTerms(trustId: string): Promise<string> {
  const terms = await commands.generateTerms(trustId);
  await commands.updateTrustTerms(trustId, terms);
  return terms;
}

/**
 * Loads when the editor opens (after writing what is still pending) and keeps the editor's
 * changes stored; `onTermsUpdated` gets the regenerated terms of the trust still shown.
 */
export function useClauseEditor(trustId: string, isOpen: boolean, onTermsUpdated: (terms: string) => void) {
  const [templates, setTemplates] = useState<ClauseTemplate[]>([]);
  const [config, setConfig] = useState<ClauseConfig[]>([]);
  const [amendmentClauses, setAmendmentClauses] = useState<AmendmentClauseEntry[]>([]);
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
  // The same function every render (the save's methods are made once).
  const flushWording = sync.flush;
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
      void flushWording();
    };
  }, [trustId, flushWording]);

  // A layout effect: the dialog's first frame already says "Loading clauses...", instead of
  // drawing the configuration it showed last and replacing every card a moment later.
  useLayoutEffect(() => {
    if (!isOpen) return;
    const token = ++loadToken.current;
    const stale = () => token !== loadToken.current;

    const loadDefault = async () => {
      try {
        const list = await commands.getTemplates();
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
      await flushWording();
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
        const list = await commands.getTemplates();
        if (stale()) return;
        setTemplates(list);
      } catch (error) {
        console.error("Failed to load templates:", error);
      }

      let stored: ClauseConfig[] | null = null;
      try {
        const list = await commands.getTrustClauseConfigs(trustId);
        stored = list.length > 0 ? list : null;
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
        const list = await commands.getAmendmentClausesForTerms(trustId);
        if (stale()) return;
        setAmendmentClauses(list);
      } catch (error) {
        console.warn("Failed to load amendment clauses:", error);
      }
      if (!stale()) setLoading(false);
    };

    void load();
  }, [isOpen, trustId, queue, flushWording]);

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

  /**
   * Writes a pending wording change at once and waits until every save and regeneration
   * asked for has answered, so the terms they produce reach the caller before the dialog
   * says it is done, never later over what the user types next.
   */
  const finish = async (): Promise<void> => {
    await sync.flush();
    await queue.idle();
  };

  const setCollapsedFor = (ids: Iterable<string>, collapse: boolean) =>
    setCollapsed((current) => withMembership(current, ids, collapse));

  const toggleVariables = (clauseId: string) => setOpenVariables((current) => toggled(current, clauseId));

  return {
    templatesById,
    globalClauses,
    config,
    amendmentClauses,
    collapsed,
    openVariables,
    loading,
    syncStatus: sync.status,
    toggleInclude,
    editWording,
    resetWording,
    toggleGlobal,
    toggleAmendmentClause,
    setCollapsedFor,
    toggleVariables,
    finish,
  };
}
