// Runs asynchronous jobs one at a time, in the order they were added, so that two saves
// of a configuration can never reach the native half interleaved.

export interface SerialQueue {
  /** Runs the job after every job added before it has settled; resolves when it ends. */
  run<T>(job: () => Promise<T>): Promise<T>;
  /** Resolves once every job added so far has settled. */
  idle(): Promise<void>;
}

export function createSerialQueue(): SerialQueue {
  let tail: Promise<void> = Promise.resolve();
  return {
    run<T>(job: () => Promise<T>) {
      const next = tail.then(job);
      // A failed job must not stop the ones after it; the caller sees its failure.
      tail = next.then(
        () => undefined,
        () => undefined,
      );
      return next;
    },
    idle() {
      return tail;
    },
  };
}
