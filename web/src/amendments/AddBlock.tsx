import type { ReactNode } from "react";

const ADD_BUTTON_COLOURS = {
  blue: "bg-blue-600 hover:bg-blue-700",
  green: "bg-green-700 hover:bg-green-800",
} as const;

interface AddBlockProps {
  title: string;
  action: string;
  colour: keyof typeof ADD_BUTTON_COLOURS;
  busy: boolean;
  onAdd: () => void;
  children: ReactNode;
}

/** The fields that add one more item to the list above them, with their button. */
export function AddBlock({ title, action, colour, busy, onAdd, children }: AddBlockProps) {
  return (
    // A form, so that Enter in one of its one-line fields adds as the button does.
    <form
      aria-label={title}
      onSubmit={(event) => {
        event.preventDefault();
        if (!busy) onAdd();
      }}
      className="space-y-2 border-t border-gray-200 pt-4 dark:border-gray-700"
    >
      <h4 className="font-medium">{title}</h4>
      {children}
      {/* Shut while an add runs, but not disabled: a disabled button would drop the keyboard
          focus to the page, and the user adds the next one from here. */}
      <button
        type="submit"
        aria-disabled={busy || undefined}
        className={`rounded-md px-4 py-2 font-medium text-white aria-disabled:cursor-not-allowed aria-disabled:opacity-50 ${ADD_BUTTON_COLOURS[colour]}`}
      >
        {action}
      </button>
    </form>
  );
}
