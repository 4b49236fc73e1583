import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Trust } from "../../src/core/types";
import { useAppStore } from "../../src/core/appStore";
import { TermsTab } from "../../src/terms/TermsTab";
import { fails, native } from "../fakeInvoke";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

function trust(terms_notarized: boolean | null): Trust {
  return {
    id: "t1",
    name: "Family Trust",
    type: "living",
    state: "CA",
    created_at: "2026-01-01T00:00:00.000000+00:00",
    updated_at: "2026-01-01T00:00:00.000000+00:00",
    established_date: null,
    effective_date: null,
    terms: "Some terms",
    is_draft: false,
    is_encrypted: true,
    trust_settings: null,
    terms_notarized,
  };
}

const settle = () => act(async () => {});

beforeEach(() => {
  native.reset({
    get_trust: trust(false),
    update_trust_terms_notarized: null,
  });
});

describe("TermsTab", () => {
  it.each([
    [true, true],
    [false, false],
    [null, false],
  ])("with terms_notarized %s the box is ticked: %s", async (stored, ticked) => {
    render(<TermsTab trust={trust(stored)} />);
    await settle();
    expect(screen.getByRole("heading", { name: "Trust Document", level: 2 })).toBeInTheDocument();
    expect(screen.getByRole("checkbox", { name: "Mark as Notarized" })).toHaveProperty("checked", ticked);
    expect(screen.queryByText("✓ Notarized") !== null).toBe(ticked);
  });

  it("stores the new state and lets the page re-read the trust", async () => {
    const onTrustChanged = vi.fn();
    render(<TermsTab trust={trust(false)} onTrustChanged={onTrustChanged} />);
    await settle();
    fireEvent.click(screen.getByRole("checkbox", { name: "Mark as Notarized" }));
    await settle();
    expect(native.argsOf("update_trust_terms_notarized")).toEqual([{ trustId: "t1", notarized: true }]);
    expect(onTrustChanged).toHaveBeenCalledTimes(1);
  });

  it("without a page callback it re-reads the trust through the store", async () => {
    native.set("get_trust", trust(true));
    render(<TermsTab trust={trust(false)} />);
    await settle();
    fireEvent.click(screen.getByRole("checkbox", { name: "Mark as Notarized" }));
    await settle();
    expect(native.argsOf("get_trust").at(-1)).toEqual({ id: "t1" });
    expect(useAppStore.getState().currentTrust?.terms_notarized).toBe(true);
  });

  it("a failure goes to the page's error banner and the box shows the stored state", async () => {
    native.set("update_trust_terms_notarized", fails("database is locked"));
    const onError = vi.fn();
    const onTrustChanged = vi.fn();
    render(<TermsTab trust={trust(false)} onError={onError} onTrustChanged={onTrustChanged} />);
    await settle();
    fireEvent.click(screen.getByRole("checkbox", { name: "Mark as Notarized" }));
    await settle();
    expect(onError).toHaveBeenCalledWith("database is locked");
    expect(onTrustChanged).not.toHaveBeenCalled();
    expect(screen.getByRole("checkbox", { name: "Mark as Notarized" })).toHaveProperty("checked", false);
  });

  it("without an error callback it shows the failure itself", async () => {
    native.set("update_trust_terms_notarized", fails("database is locked"));
    render(<TermsTab trust={trust(false)} />);
    await settle();
    fireEvent.click(screen.getByRole("checkbox", { name: "Mark as Notarized" }));
    await settle();
    expect(screen.getByRole("alert")).toHaveTextContent("database is locked");
  });
});
