import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";
import { dropHeldDrafts } from "../src/shared/heldDrafts";

// Waits for what a screen draws after a reply; on a loaded machine that takes more than the default second.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  cleanup();
  localStorage.clear();
  // A test that ends on the lock screen leaves its screens' drafts held for the next one.
  dropHeldDrafts();
});
