// The two ways a store action ends on a failed command (the rule is written in appStore.ts).

/** A reporting action: logs the failure under its label and answers undefined; never rejects. */
export async function reported<T>(label: string, work: () => Promise<T>): Promise<T | undefined> {
  try {
    return await work();
  } catch (error) {
    console.error(label, error);
    return undefined;
  }
}

/** A rejecting action: passes the failure on unchanged, after logging it when a label is given. */
export async function rethrown<T>(label: string | null, work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    if (label !== null) console.error(label, error);
    throw error;
  }
}
