import { create } from "zustand";
import { invokeCommand } from "./invokeCommand";
import type { EntityResponse, LockStateResponse, Trust, UnlockResponse } from "./types";

/** Writes a pending edit at once; registered by screens with debounced saves. */
export type Flusher = () => unknown;

export interface TrustChanges {
  name?: string;
  type?: string;
  state?: string | null;
  effective_date?: string | null;
  is_draft?: boolean;
}

export interface AppState {
  trusts: Trust[];
  currentTrust: Trust | null;
  currentEntities: EntityResponse | null;
  isLoading: boolean;
  sidebarCollapsed: boolean;
  isDarkMode: boolean;
  isLocked: boolean;
  hasPassphrase: boolean;
  isInitialized: boolean;
  /** The text of a failed start-up reading; while set, the page offers a retry, never the setup. */
  initError: string | null;
  lockoutUntil: number | null;
  appLockEnabled: boolean;
  inactivityTimeout: number;

  initSecurity(): Promise<void>;
  setPassphrase(passphrase: string): Promise<void>;
  unlock(passphrase: string): Promise<UnlockResponse>;
  lock(): Promise<void>;
  changePassphrase(current: string, next: string): Promise<void>;
  getRecoveryCodes(): Promise<string[]>;
  exportUnencryptedBackup(path: string): Promise<string>;
  setAppLockEnabled(enabled: boolean): Promise<void>;
  setInactivityTimeout(minutes: number): Promise<void>;
  fetchTrusts(): Promise<void>;
  fetchTrust(id: string): Promise<void>;
  fetchEntities(trustId: string): Promise<void>;
  createTrust(name: string, trustType: string, state: string | null, effectiveDate: string | null): Promise<Trust>;
  updateTrust(id: string, changes: TrustChanges): Promise<void>;
  deleteTrust(id: string): Promise<void>;
  createEntity(entityType: string, trustId: string, name: string, data: Record<string, unknown>): Promise<string>;
  updateEntity(entityType: string, id: string, trustId: string, data: Record<string, unknown>): Promise<void>;
  deleteEntity(entityType: string, id: string, trustId: string): Promise<void>;
  toggleSidebar(): void;
  toggleDarkMode(): void;
  /** Adds a flusher that lock() runs before locking; returns its removal. */
  registerFlusher(flush: Flusher): () => void;
  /** Runs every registered flusher and waits for all of them. */
  flushPendingEdits(): Promise<void>;
}

const initialData = {
  trusts: [] as Trust[],
  currentTrust: null,
  currentEntities: null,
  isLoading: false,
  sidebarCollapsed: false,
  isDarkMode: false,
  isLocked: true,
  hasPassphrase: false,
  isInitialized: false,
  initError: null,
  lockoutUntil: null,
  appLockEnabled: true,
  inactivityTimeout: 5,
};

export const initialAppState = initialData;

function nowSeconds(): number {
  return Math.floor(Date.now() / 1000);
}

export const useAppStore = create<AppState>()((set, get) => {
  const flushers = new Set<Flusher>();

  // Runs a store action with isLoading on for its duration.
  async function loading<T>(work: () => Promise<T>): Promise<T> {
    set({ isLoading: true });
    try {
      return await work();
    } finally {
      set({ isLoading: false });
    }
  }

  // A record write: isLoading on until the trust's records are read again (which also ends
  // it); a failed write ends it at once and passes its error on.
  async function entityWrite<T>(trustId: string, write: () => Promise<T>): Promise<T> {
    set({ isLoading: true });
    let reply: T;
    try {
      reply = await write();
    } catch (error) {
      set({ isLoading: false });
      throw error;
    }
    await get().fetchEntities(trustId);
    return reply;
  }

  return {
    ...initialData,

    async initSecurity() {
      try {
        const lockState = await invokeCommand<LockStateResponse>("get_lock_state");
        const appLockEnabled = await invokeCommand<boolean>("get_app_lock_enabled");
        const timeout = await invokeCommand<unknown>("get_inactivity_timeout");
        set({
          hasPassphrase: lockState.has_passphrase,
          isLocked: lockState.is_locked,
          lockoutUntil: lockState.lockout_until ?? null,
          appLockEnabled,
          inactivityTimeout: typeof timeout === "number" ? timeout : 5,
          initError: null,
          isInitialized: true,
        });
      } catch (error) {
        console.error("Failed to init security:", error);
        set({ initError: String(error), isInitialized: true });
      }
    },

    async setPassphrase(passphrase) {
      await loading(() => invokeCommand("set_passphrase", { passphrase }));
      set({ hasPassphrase: true, isLocked: true });
    },

    async unlock(passphrase) {
      const reply = await invokeCommand<UnlockResponse>("unlock_app", { passphrase });
      if (reply.success) {
        set({ isLocked: false, lockoutUntil: null });
      } else if (reply.lockout_seconds > 0) {
        set({ lockoutUntil: nowSeconds() + reply.lockout_seconds });
      }
      return reply;
    },

    async lock() {
      // Pending edits must reach the native half before it starts refusing data commands.
      await get().flushPendingEdits();
      try {
        await invokeCommand("lock_app");
        set({ isLocked: true });
      } catch (error) {
        console.error("Failed to lock app:", error);
      }
    },

    async changePassphrase(current, next) {
      await loading(() =>
        invokeCommand("change_passphrase", { currentPassphrase: current, newPassphrase: next }),
      );
    },

    async getRecoveryCodes() {
      try {
        return await invokeCommand<string[]>("get_recovery_codes");
      } catch (error) {
        console.error("Failed to get recovery codes:", error);
        throw error;
      }
    },

    async exportUnencryptedBackup(path) {
      try {
        return await invokeCommand<string>("export_unencrypted_backup", { outputPath: path });
      } catch (error) {
        console.error("Failed to export unencrypted backup:", error);
        throw error;
      }
    },

    async setAppLockEnabled(enabled) {
      try {
        await invokeCommand("set_app_lock_enabled", { enabled });
        set(enabled ? { appLockEnabled: true } : { appLockEnabled: false, isLocked: false });
      } catch (error) {
        console.error("Failed to set app lock enabled:", error);
        throw error;
      }
    },

    async setInactivityTimeout(minutes) {
      try {
        await invokeCommand("set_inactivity_timeout", { minutes });
        set({ inactivityTimeout: minutes });
      } catch (error) {
        console.error("Failed to set inactivity timeout:", error);
        throw error;
      }
    },

    async fetchTrusts() {
      await loading(async () => {
        try {
          set({ trusts: await invokeCommand<Trust[]>("get_trusts") });
        } catch (error) {
          console.error("Failed to fetch trusts:", error);
        }
      });
    },

    async fetchTrust(id) {
      await loading(async () => {
        try {
          set({ currentTrust: await invokeCommand<Trust>("get_trust", { id }) });
        } catch (error) {
          console.error("Failed to fetch trust:", error);
        }
      });
    },

    async fetchEntities(trustId) {
      await loading(async () => {
        try {
          set({ currentEntities: await invokeCommand<EntityResponse>("get_entities", { trustId }) });
        } catch (error) {
          console.error("Failed to fetch entities:", error);
        }
      });
    },

    async createTrust(name, trustType, state, effectiveDate) {
      return loading(async () => {
        const trust = await invokeCommand<Trust>("create_trust", { name, trustType, state, effectiveDate });
        set({ trusts: [...get().trusts, trust] });
        return trust;
      });
    },

    async updateTrust(id, changes) {
      await loading(async () => {
        try {
          const trust = await invokeCommand<Trust>("update_trust", {
            id,
            name: changes.name ?? null,
            trustType: changes.type ?? null,
            state: changes.state ?? null,
            effectiveDate: changes.effective_date ?? null,
            isDraft: changes.is_draft ?? null,
          });
          set({ trusts: get().trusts.map((t) => (t.id === id ? trust : t)), currentTrust: trust });
        } catch (error) {
          console.error("Failed to update trust:", error);
        }
      });
    },

    async deleteTrust(id) {
      await loading(async () => {
        try {
          await invokeCommand("delete_trust", { id });
        } catch (error) {
          console.error("Failed to delete trust:", error);
          return;
        }
        await get().fetchTrusts();
      });
    },

    createEntity(entityType, trustId, name, data) {
      return entityWrite(trustId, () =>
        invokeCommand<string>("create_entity", { entityType, trustId, name, data }),
      );
    },

    updateEntity(entityType, id, trustId, data) {
      return entityWrite(trustId, () => invokeCommand<void>("update_entity", { entityType, id, trustId, data }));
    },

    deleteEntity(entityType, id, trustId) {
      return entityWrite(trustId, () => invokeCommand<void>("delete_entity", { entityType, id, trustId }));
    },

    toggleSidebar() {
      set({ sidebarCollapsed: !get().sidebarCollapsed });
    },

    toggleDarkMode() {
      set({ isDarkMode: !get().isDarkMode });
    },

    registerFlusher(flush) {
      flushers.add(flush);
      return () => {
        flushers.delete(flush);
      };
    },

    async flushPendingEdits() {
      const results = await Promise.allSettled([...flushers].map(async (flush) => flush()));
      for (const result of results) {
        if (result.status === "rejected") console.error("Failed to save a pending edit:", result.reason);
      }
    },
  };
});
