const STEP_LABELS = ["Type & State", "Add Parties", "Clauses"];

/** Three numbered circles joined by bars; a circle lights up once its step is reached. */
export function StepIndicator({ step }: { step: number }) {
  return (
    <ol className="mb-8 flex items-start" aria-label="Steps">
      {STEP_LABELS.map((label, index) => {
        const n = index + 1;
        const reached = step >= n;
        return (
          <li
            key={label}
            aria-current={step === n ? "step" : undefined}
            className={`flex items-start ${n < STEP_LABELS.length ? "flex-1" : ""}`}
          >
            <div className="flex w-28 flex-col items-center text-center">
              <span
                className={`flex h-10 w-10 items-center justify-center rounded-full font-semibold ${
                  reached ? "bg-blue-600 text-white" : "bg-gray-200 text-gray-600 dark:bg-gray-700 dark:text-gray-300"
                }`}
              >
                {n}
              </span>
              <span className="mt-2 text-sm text-gray-700 dark:text-gray-300">{label}</span>
            </div>
            {n < STEP_LABELS.length && (
              <span
                aria-hidden="true"
                className={`mt-5 h-1 flex-1 rounded ${step > n ? "bg-blue-600" : "bg-gray-200 dark:bg-gray-700"}`}
              />
            )}
          </li>
        );
      })}
    </ol>
  );
}
