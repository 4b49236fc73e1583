import { render, screen } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { initialAppState, useAppStore } from "../../src/core/appStore";
import { native } from "../fakeInvoke";
import { entities } from "../trusts/recordFixtures";
import { trust } from "../trusts/trustListFixtures";

vi.mock("../../src/core/invokeCommand", async (original) =>
  (await import("../fakeInvoke")).fakeInvokeModule(await original()),
);

const TYPED = "Harbour Lantern Family Trust";
// The whole app redraws after each step; a loaded machine takes longer than the default second.
const WAIT = { timeout: 5000 };

function nativeState(appLock = true) {
  native.reset({
    get_lock_state: { has_passphrase: true, is_locked: false, lockout_until: null },
    get_app_lock_enabled: appLock,
    get_inactivity_timeout: 5,
    get_trusts: [],
    lock_app: null,
    unlock_app: { success: true, failed_attempts: 0, lockout_seconds: null },
  });
}

beforeEach(() => {
  useAppStore.setState(initialAppState);
  window.history.replaceState(null, "", "/trusts/new");
});

async function startOnWizard(user: UserEvent) {
  render(<AppRoot />);
  await user.click(await screen.findByRole("textbox", { name: "Trust Name" }, WAIT));
  await user.paste(TYPED);
  await user.click(screen.getByRole("button", { name: /^Living Trust/ }));
}

async function lockAndUnlock(user: UserEvent) {
  await user.click(screen.getByTitle("Lock App"));
  await screen.findByRole("heading", { name: "Vellacorde Locked" }, WAIT);
  // Nothing typed stays in the document behind the lock screen.
  expect(document.body.innerHTML).not.toContain("Harbour Lantern");
  expect([...document.querySelectorAll("input")].map((i) => i.value)).not.toContain(TYPED);
  await user.click(screen.getByLabelText("Passphrase"));
  await user.paste("Harbour-Lantern-42");
  await user.click(screen.getByRole("button", { name: "Unlock" }));
}

// Each case draws the whole app several times over.
describe("the app lock", { timeout: 30000 }, () => {
  it("gives the screen back after the unlock with what was typed, and keeps none of it in the document", async () => {
    nativeState();
    const user = userEvent.setup({ delay: null });
    await startOnWizard(user);
    await lockAndUnlock(user);

    expect(await screen.findByRole("textbox", { name: "Trust Name" }, WAIT)).toHaveValue(TYPED);
    expect(screen.getByRole("button", { name: /^Living Trust/ })).toHaveAttribute("aria-pressed", "true");
    expect(window.location.pathname).toBe("/trusts/new");
  });

  it("keeps a draft only for the screen's next draw: leaving it and coming back starts afresh", async () => {
    nativeState();
    const user = userEvent.setup({ delay: null });
    await startOnWizard(user);
    await lockAndUnlock(user);
    await screen.findByRole("textbox", { name: "Trust Name" }, WAIT);
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await screen.findByRole("heading", { name: "Trusts" }, WAIT);
    window.history.pushState(null, "", "/trusts/new");
    window.dispatchEvent(new PopStateEvent("popstate"));
    expect(await screen.findByRole("textbox", { name: "Trust Name" }, WAIT)).toHaveValue("");
  });

  it("with the app lock off keeps the screen as it is and holds nothing for a later visit", async () => {
    nativeState(false);
    const user = userEvent.setup({ delay: null });
    await startOnWizard(user);
    await user.click(screen.getByTitle("Lock App"));
    expect(native.names()).toContain("lock_app");
    expect(screen.getByRole("textbox", { name: "Trust Name" })).toHaveValue(TYPED);
    // The wizard left while the store says locked: nothing of it comes back.
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await screen.findByRole("heading", { name: "Trusts" }, WAIT);
    window.history.pushState(null, "", "/trusts/new");
    window.dispatchEvent(new PopStateEvent("popstate"));
    expect(await screen.findByRole("textbox", { name: "Trust Name" }, WAIT)).toHaveValue("");
  });

  it("gives a trust's page back with its tab and the half-filled record form", async () => {
    nativeState();
    native.set("get_trust", trust("t1", "Smith Family Trust"));
    native.set("get_entities", entities());
    native.set("get_trust_tax_id", null);
    native.set("get_amendment_count", 0);
    window.history.replaceState(null, "", "/trusts/t1");
    const user = userEvent.setup({ delay: null });
    render(<AppRoot />);
    await user.click(await screen.findByRole("button", { name: /^Beneficiaries \d+ items$/ }, WAIT));
    await user.click(screen.getByRole("button", { name: "+ Add Beneficiary" }));
    await user.click(screen.getByLabelText("Name *"));
    await user.paste("Rowan Quill");
    await user.click(screen.getByLabelText("Relationship"));
    await user.paste("Nephew");
    await user.click(screen.getByTitle("Lock App"));
    await screen.findByRole("heading", { name: "Vellacorde Locked" }, WAIT);
    expect(document.body.innerHTML).not.toContain("Rowan Quill");
    await user.click(screen.getByLabelText("Passphrase"));
    await user.paste("Harbour-Lantern-42");
    await user.click(screen.getByRole("button", { name: "Unlock" }));

    expect(await screen.findByLabelText("Name *", undefined, WAIT)).toHaveValue("Rowan Quill");
    expect(screen.getByLabelText("Relationship")).toHaveValue("Nephew");
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
  });
});
