import type { StateCreator } from "zustand";
import type { AppState } from "../appStore";
import { commands, type EntityData, type EntityType } from "../commands";
import type { EntityResponse } from "../types";
import { reported } from "./actions";
import { keepUnchangedRecords, withoutRecord } from "./keepUnchanged";
import { whileLoading } from "./viewSlice";

/** The records of the trust on the detail page, and their writes. */
export interface RecordsSlice {
  currentEntities: EntityResponse | null;
  fetchEntities(trustId: string): Promise<void>;
  createEntity(entityType: EntityType, trustId: string, name: string, data: EntityData): Promise<string>;
  updateEntity(entityType: EntityType, id: string, trustId: string, data: EntityData): Promise<void>;
  deleteEntity(entityType: EntityType, id: string, trustId: string): Promise<void>;
}

export const initialRecordsState = {
  currentEntities: null,
};

export const createRecordsSlice: StateCreator<AppState, [], [], RecordsSlice> = (set, get) => {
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
    ...initialRecordsState,

    async fetchEntities(trustId) {
      await whileLoading(set, () =>
        reported("Failed to fetch entities:", async () => {
          const reply = await commands.getEntities(trustId);
          set({ currentEntities: keepUnchangedRecords(get().currentEntities, reply) });
        }),
      );
    },

    createEntity(entityType, trustId, name, data) {
      return entityWrite(trustId, () => commands.createEntity(entityType, trustId, name, data));
    },

    updateEntity(entityType, id, trustId, data) {
      return entityWrite(trustId, async () => {
        await commands.updateEntity(entityType, id, trustId, data);
      });
    },

    deleteEntity(entityType, id, trustId) {
      return entityWrite(trustId, async () => {
        await commands.deleteEntity(entityType, id, trustId);
        // The reply says the record is gone, so its card goes at once; the re-read decides the rest.
        const shown = get().currentEntities;
        if (shown?.trust?.id === trustId) set({ currentEntities: withoutRecord(shown, id) });
      });
    },
  };
};
