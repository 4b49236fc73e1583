import type { StateCreator } from "zustand";
import type { AppState } from "../appStore";
import { commands } from "../commands";
import type { UnlockResponse } from "../types";
import { reported, rethrown } from "./actions";
import { whileLoading } from "./viewSlice";

/** Writes a pending edit at once; registered by screens with debounced saves. */
export type Flusher = () => unknown;

/** The lock, the passphrase and the lock settings, as last reported by the native half. */
export interface SessionSlice {
  isLocked: boolean;
  /**
   * The native half holds no key that opens the data, and refuses every data command until an
   * unlock: the lock screen shows even with the app lock switched off.
   */
  keyMissing: boolean;
  hasPassphrase: boolean;
  isInitialized: boolean;
  /** The text of a failed start-up reading; while set, the page offers a retry, never the setup. */
  initError: string | null;
  lockoutUntil: number | null;
  appLockEnabled: boolean;
  inactivityTimeout: number;
  /**
   * This start opened data of an older form with the keyring's key (the app lock off): its
   * passphrase is asked once, to move the data to the stronger protection. Kept for this start
   * only: "Not now" clears it, and the next start asks again.
   */
  keyMovePending: boolean;

  initSecurity(): Promise<void>;
  setPassphrase(passphrase: string): Promise<void>;
  unlock(passphrase: string): Promise<UnlockResponse>;
  /** Moves the data with the passphrase; a wrong one is answered and counted as by unlock. */
  moveDataKey(passphrase: string): Promise<UnlockResponse>;
  /** "Not now": goes on with the keyring's key for the rest of this start. */
  postponeKeyMove(): void;
  lock(): Promise<void>;
  changePassphrase(current: string, next: string): Promise<void>;
  getRecoveryCodes(): Promise<string[]>;
  exportUnencryptedBackup(path: string): Promise<string>;
  setAppLockEnabled(enabled: boolean): Promise<void>;
  setInactivityTimeout(minutes: number): Promise<void>;
  /** Adds a flusher that lock() runs before locking; returns its removal. */
  registerFlusher(flush: Flusher): () => void;
  /** Runs every registered flusher and waits for all of them. */
  flushPendingEdits(): Promise<void>;
}

/** Whether the lock screen stands in for every other screen (with the app lock off only a missing key locks). */
export function showsLockScreen(s: Pick<SessionSlice, "isLocked" | "hasPassphrase" | "appLockEnabled" | "keyMissing">) {
  return s.isLocked && s.hasPassphrase && (s.appLockEnabled || s.keyMissing);
}

export const initialSessionState = {
  isLocked: true,
  keyMissing: false,
  hasPassphrase: false,
  isInitialized: false,
  initError: null,
  lockoutUntil: null,
  appLockEnabled: true,
  inactivityTimeout: 5,
  keyMovePending: false,
};

/** The values of `pending`, or the failure of the first of them (in order) that failed. */
async function allInOrder<T extends readonly unknown[]>(pending: { [K in keyof T]: Promise<T[K]> }): Promise<T> {
  const settled = await Promise.allSettled(pending);
  const failed = settled.find((s) => s.status === "rejected");
  if (failed) throw failed.reason;
  return settled.map((s) => (s as PromiseFulfilledResult<unknown>).value) as unknown as T;
}

/** Whether the data waits for the move; a failed question asks nothing this start (the app opens as before). */
async function keyMoveNeeded(): Promise<boolean> {
  try {
    return await commands.needsKeyMove();
  } catch (error) {
    console.error("Failed to check the data protection:", error);
    return false;
  }
}

function nowSeconds(): number {
  return Math.floor(Date.now() / 1000);
}

export const createSessionSlice: StateCreator<AppState, [], [], SessionSlice> = (set, get) => {
  const flushers = new Set<Flusher>();

  // The lock-out a refused passphrase started, counted from this second.
  function noteLockout(reply: UnlockResponse) {
    if (reply.lockout_seconds !== null && reply.lockout_seconds > 0) {
      set({ lockoutUntil: nowSeconds() + reply.lockout_seconds });
    }
  }

  return {
    ...initialSessionState,

    async initSecurity() {
      try {
        // Sent together, so the first screen waits for one round trip, not three; a failure
        // is reported as the first of the three in this order that failed.
        const [lockState, appLockEnabled, timeout] = await allInOrder([
          commands.getLockState(),
          commands.getAppLockEnabled(),
          commands.getInactivityTimeout(),
        ] as const);
        // Asked only where it can be true (opened by the keyring's key), and before the first
        // screen is drawn, so that the routes do not show for a moment first.
        const keyMovePending =
          lockState.has_passphrase && !lockState.is_locked && !appLockEnabled ? await keyMoveNeeded() : false;
        set({
          hasPassphrase: lockState.has_passphrase,
          isLocked: lockState.is_locked,
          // With the app lock off the native half reports locked only when it has no key.
          keyMissing: lockState.is_locked && !appLockEnabled,
          lockoutUntil: lockState.lockout_until ?? null,
          appLockEnabled,
          inactivityTimeout: typeof timeout === "number" ? timeout : 5,
          keyMovePending,
          initError: null,
          isInitialized: true,
        });
      } catch (error) {
        // Reported, not rethrown: the root screen shows the failure with a retry.
        console.error("Failed to init security:", error);
        set({ initError: String(error), isInitialized: true });
      }
    },

    async setPassphrase(passphrase) {
      await whileLoading(set, () => commands.setPassphrase(passphrase));
      set({ hasPassphrase: true, isLocked: true });
    },

    async unlock(passphrase) {
      const reply = await commands.unlockApp(passphrase);
      if (reply.success) {
        // An accepted unlock has moved data of the older form as well.
        set({ isLocked: false, keyMissing: false, lockoutUntil: null, keyMovePending: false });
      } else {
        noteLockout(reply);
      }
      return reply;
    },

    async moveDataKey(passphrase) {
      const reply = await commands.moveDataKey(passphrase);
      if (reply.success) set({ keyMovePending: false, lockoutUntil: null });
      else noteLockout(reply);
      return reply;
    },

    postponeKeyMove() {
      set({ keyMovePending: false });
    },

    async lock() {
      // Pending edits must reach the native half before it starts refusing data commands.
      await get().flushPendingEdits();
      await reported("Failed to lock app:", async () => {
        await commands.lockApp();
        set({ isLocked: true });
      });
    },

    async changePassphrase(current, next) {
      await whileLoading(set, () => commands.changePassphrase(current, next));
    },

    getRecoveryCodes() {
      return rethrown("Failed to get recovery codes:", () => commands.getRecoveryCodes());
    },

    exportUnencryptedBackup(path) {
      return rethrown("Failed to export unencrypted backup:", () => commands.exportUnencryptedBackup(path));
    },

    setAppLockEnabled(enabled) {
      return rethrown("Failed to set app lock enabled:", async () => {
        await commands.setAppLockEnabled(enabled);
        set(enabled ? { appLockEnabled: true } : { appLockEnabled: false, isLocked: false });
      });
    },

    setInactivityTimeout(minutes) {
      return rethrown("Failed to set inactivity timeout:", async () => {
        await commands.setInactivityTimeout(minutes);
        set({ inactivityTimeout: minutes });
      });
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
};
