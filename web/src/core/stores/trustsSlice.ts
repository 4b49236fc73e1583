import type { StateCreator } from "zustand";
import type { AppState } from "../appStore";
import { commands } from "../commands";
import type { Trust } from "../types";
import { reported } from "./actions";
import { whileLoading } from "./viewSlice";

export interface TrustChanges {
  name?: string;
  type?: string;
  state?: string | null;
  effective_date?: string | null;
  is_draft?: boolean;
}

/** Every trust as listed, and the one the detail page shows. */
export interface TrustsSlice {
  trusts: Trust[];
  currentTrust: Trust | null;
  /** The id of a trust that fetchTrust found missing (deleted, or never there). */
  missingTrustId: string | null;
  fetchTrusts(): Promise<void>;
  fetchTrust(id: string): Promise<void>;
  createTrust(name: string, trustType: string, state: string | null, effectiveDate: string | null): Promise<Trust>;
  updateTrust(id: string, changes: TrustChanges): Promise<void>;
  deleteTrust(id: string): Promise<void>;
}

export const initialTrustsState = {
  trusts: [] as Trust[],
  currentTrust: null,
  missingTrustId: null as string | null,
};

export const createTrustsSlice: StateCreator<AppState, [], [], TrustsSlice> = (set, get) => ({
  ...initialTrustsState,

  async fetchTrusts() {
    await whileLoading(set, () =>
      reported("Failed to fetch trusts:", async () => set({ trusts: await commands.getTrusts() })),
    );
  },

  async fetchTrust(id) {
    await whileLoading(set, async () => {
      try {
        set({ currentTrust: await commands.getTrust(id), missingTrustId: null });
        return;
      } catch (error) {
        console.error("Failed to fetch trust:", error);
      }
      // A trust the list no longer holds is gone: its old copy must not stay on screen.
      const trusts = await reported("Failed to fetch trusts:", () => commands.getTrusts());
      if (!trusts || trusts.some((t) => t.id === id)) return;
      const shown = get().currentTrust;
      set({ missingTrustId: id, currentTrust: shown?.id === id ? null : shown });
    });
  },

  createTrust(name, trustType, state, effectiveDate) {
    return whileLoading(set, async () => {
      const trust = await commands.createTrust(name, trustType, state, effectiveDate);
      set({ trusts: [...get().trusts, trust] });
      return trust;
    });
  },

  async updateTrust(id, changes) {
    await whileLoading(set, () =>
      reported("Failed to update trust:", async () => {
        const trust = await commands.updateTrust({
          id,
          name: changes.name ?? null,
          trustType: changes.type ?? null,
          state: changes.state ?? null,
          effectiveDate: changes.effective_date ?? null,
          isDraft: changes.is_draft ?? null,
        });
        set({ trusts: get().trusts.map((t) => (t.id === id ? trust : t)), currentTrust: trust });
      }),
    );
  },

  async deleteTrust(id) {
    await whileLoading(set, async () => {
      const deleted = await reported("Failed to delete trust:", async () => {
        await commands.deleteTrust(id);
        return true;
      });
      if (!deleted) return;
      // The detail page of the deleted trust, reached again through the history, must not
      // show its old copy.
      const { currentTrust, currentEntities } = get();
      set({
        currentTrust: currentTrust?.id === id ? null : currentTrust,
        currentEntities: currentEntities?.trust?.id === id ? null : currentEntities,
      });
      await get().fetchTrusts();
    });
  },
});
