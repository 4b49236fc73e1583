// What a screen loads for the id it shows: a late reply for an id it has left must not
// replace what it shows now, and a failure keeps what was shown.
import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useKeyedLoad } from "../../src/shared/useKeyedLoad";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("useKeyedLoad", () => {
  it("drops a reply for a key the screen has left, even when it comes last", async () => {
    const replies = { a: deferred<string>(), b: deferred<string>() };
    const fetch = vi.fn((key: string) => replies[key as "a" | "b"].promise);
    const { result, rerender } = renderHook(({ key }) => useKeyedLoad(key, fetch, "Failed:"), {
      initialProps: { key: "a" },
    });
    rerender({ key: "b" });
    await act(async () => replies.b.resolve("shown b"));
    await act(async () => replies.a.resolve("late a"));
    expect(fetch.mock.calls.map(([key]) => key)).toEqual(["a", "b"]);
    expect(result.current.data).toBe("shown b");
    expect(result.current.loading).toBe(false);
  });

  it("logs a failed reload and keeps what was shown", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const fetch = vi.fn<(key: string) => Promise<string>>().mockResolvedValueOnce("first");
    const { result } = renderHook(() => useKeyedLoad("a", fetch, "Failed to load:"));
    await waitFor(() => expect(result.current.data).toBe("first"));
    const failure = new Error("gone");
    fetch.mockRejectedValueOnce(failure);
    await act(() => result.current.reload());
    expect(result.current.data).toBe("first");
    expect(error).toHaveBeenCalledWith("Failed to load:", failure);
    error.mockRestore();
  });

  it("without a key fetches nothing and stops loading", () => {
    const fetch = vi.fn();
    const { result } = renderHook(() => useKeyedLoad(undefined, fetch, "Failed:"));
    expect(fetch).not.toHaveBeenCalled();
    expect(result.current).toMatchObject({ data: null, loading: false });
  });
});
