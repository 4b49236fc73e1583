// The terms panel's state, event by event: loads, typing, the editor opened and left, saves.
import { describe, expect, it } from "vitest";
import {
  initialTermsDraft,
  termsDraftReducer,
  type TermsDraftAction,
  type TermsDraftState,
} from "../../src/terms/termsDraftState";

const run = (state: TermsDraftState, ...actions: TermsDraftAction[]) => actions.reduce(termsDraftReducer, state);

/** A panel opened on trust t1 with the page's copy "page copy", its first load running. */
function opened(token: object = {}) {
  return run(initialTermsDraft("t1", "page copy"), { type: "loadStarted", trustId: "t1", known: "page copy", token });
}

describe("loads", () => {
  it("the answer of the running load shows and becomes the text Cancel goes back to", () => {
    const token = {};
    const state = run(opened(token), { type: "loadAnswered", token, text: "stored" });
    expect(state).toMatchObject({ terms: "stored", baseline: "stored", loading: null, editing: false });
  });

  it("an answer of a load no longer running is dropped", () => {
    const first = {};
    const state = run(
      opened(first),
      { type: "cancelled", token: {} },
      { type: "loadAnswered", token: first, text: "old" },
    );
    expect(state.terms).toBe("page copy");
    expect(state.loading).not.toBeNull();
  });

  it("text typed while a load runs wins over its answer", () => {
    const token = {};
    const state = run(opened(token), { type: "typed" }, { type: "loadAnswered", token, text: "stored" });
    expect(state).toMatchObject({ terms: "page copy", typed: true, loading: null });
  });

  it("a load with no answer leaves the text as it was", () => {
    const token = {};
    expect(run(opened(token), { type: "loadAnswered", token, text: null }).terms).toBe("page copy");
  });

  it("after another trust the known terms of the new one show at once, never the first one's", () => {
    const state = run(
      opened(),
      { type: "released" },
      { type: "loadStarted", trustId: "t2", known: "second copy", token: {} },
    );
    expect(state).toMatchObject({ trustId: "t2", terms: "second copy", baseline: "second copy" });
  });

  it("an answer for the trust let go changes nothing", () => {
    const token = {};
    const state = run(opened(token), { type: "released" }, { type: "loadAnswered", token, text: "stored" });
    expect(state).toEqual(initialTermsDraft("", ""));
  });
});

describe("the editor", () => {
  it("Edit pressed while the stored terms are read opens the editor on their answer, on the stored text", () => {
    const token = {};
    const pressed = run(opened(token), { type: "editPressed" });
    expect(pressed.editing).toBe(false);
    const answered = run(pressed, { type: "loadAnswered", token, text: "stored" });
    expect(answered).toMatchObject({ editing: true, terms: "stored", editWhenLoaded: false });
  });

  it("Edit pressed with no load running opens the editor at once", () => {
    const token = {};
    const state = run(opened(token), { type: "loadAnswered", token, text: "stored" }, { type: "editPressed" });
    expect(state.editing).toBe(true);
  });

  it("the editor kept over the app lock opens again on its text, which a load does not replace", () => {
    const token = {};
    const kept = initialTermsDraft("t1", "page copy", "typed before the lock");
    expect(kept).toMatchObject({ editing: true, typed: true, terms: "typed before the lock" });
    const state = run(
      kept,
      { type: "loadStarted", trustId: "t1", known: "page copy", token },
      { type: "loadAnswered", token, text: "stored" },
    );
    expect(state).toMatchObject({ editing: true, terms: "typed before the lock" });
  });

  it("Save shows the saved text, closes the editor and the preview", () => {
    const token = {};
    const state = run(
      opened(token),
      { type: "loadAnswered", token, text: "stored" },
      { type: "editPressed" },
      { type: "typed" },
      { type: "previewShown", text: "preview" },
      { type: "saved", text: "edited" },
    );
    expect(state).toMatchObject({
      terms: "edited",
      baseline: "edited",
      typed: false,
      editing: false,
      previewing: false,
    });
  });

  it("Cancel goes back to the text last stored, the auto-saved text included, and reads it again", () => {
    const token = {};
    const again = {};
    const state = run(
      opened(token),
      { type: "loadAnswered", token, text: "stored" },
      { type: "editPressed" },
      { type: "typed" },
      { type: "autoSaved", trustId: "t1", text: "auto-saved" },
      { type: "typed" },
      { type: "cancelled", token: again },
    );
    expect(state).toMatchObject({ terms: "auto-saved", typed: false, editing: false, loading: again });
  });

  it("an auto-save of a trust let go is not the new trust's text to go back to", () => {
    const state = run(
      opened(),
      { type: "released" },
      { type: "loadStarted", trustId: "t2", known: "second copy", token: {} },
      { type: "autoSaved", trustId: "t1", text: "first trust's text" },
    );
    expect(state.baseline).toBe("second copy");
  });

  it("terms stored by the clause editor replace the text, typed or not", () => {
    const token = {};
    const state = run(
      opened(token),
      { type: "loadAnswered", token, text: "stored" },
      { type: "typed" },
      { type: "replaced", text: "regenerated" },
    );
    expect(state).toMatchObject({ terms: "regenerated", baseline: "regenerated", typed: false });
  });

  it("the preview shows its text until it ends", () => {
    const shown = run(opened(), { type: "previewShown", text: "preview" });
    expect(shown).toMatchObject({ previewing: true, previewText: "preview" });
    expect(run(shown, { type: "previewEnded" }).previewing).toBe(false);
  });
});
