// The cards of the clause editor: a template clause of the trust's configuration, and an
// amendment or global clause that is only included or left out.
import { useId, useState, type ReactNode } from "react";
import { CheckboxField } from "../shared/CheckboxField";
import { VESTING_CLAUSE_ID, type ClauseConfig, type ClauseTemplate } from "./clauseConfig";
import { VariableEditor } from "./VariableEditor";
import { placeholder, placeholderNames, variableDescription } from "./variableCatalogue";
import { VestingAgeField } from "./VestingAgeField";

const LINK_CLASS = "text-blue-600 hover:underline dark:text-blue-400";

interface ClauseHeaderProps {
  nameId: string;
  name: string;
  included: boolean;
  onToggleInclude: (included: boolean) => void;
  /** Drawn before the name. */
  lead: ReactNode;
  /** Drawn after the name. */
  badge?: ReactNode;
}

function ClauseHeader({ nameId, name, included, onToggleInclude, lead, badge }: ClauseHeaderProps) {
  return (
    // A long name takes a line of its own (its lead beside it) and the rest wraps below it,
    // rather than squeezing the badge and the box label letter by letter.
    <div className="flex flex-wrap items-center gap-2">
      <span className="flex min-w-0 items-center gap-2">
        {lead}
        <span id={nameId} className="font-medium">
          {name}
        </span>
      </span>
      {badge}
      {!included && <span className="text-sm text-gray-500 dark:text-gray-400">(not included)</span>}
      <CheckboxField
        label="Include"
        checked={included}
        onChange={onToggleInclude}
        aria-label={`Include ${name}`}
        className="ml-auto flex items-center gap-1 text-sm"
      />
    </div>
  );
}

/** The placeholders a clause's default wording uses, with what each stands for. */
function ClauseVariables({ names }: { names: string[] }) {
  if (names.length === 0) {
    return <p className="text-sm text-gray-500 dark:text-gray-400">No variables used in this clause.</p>;
  }
  return (
    <ul className="space-y-1 text-sm">
      {names.map((variable, index) => (
        <li key={`${variable}-${index}`}>
          <code className="font-mono font-semibold text-amber-800 dark:text-yellow-200">{placeholder(variable)}</code>{" "}
          <span className="text-gray-600 dark:text-gray-300">{variableDescription(variable)}</span>
        </li>
      ))}
    </ul>
  );
}

export interface ClauseCardProps {
  entry: ClauseConfig;
  template: ClauseTemplate | undefined;
  collapsed: boolean;
  variablesOpen: boolean;
  onToggleCollapse: () => void;
  onToggleInclude: () => void;
  onEditWording: (text: string) => void;
  onReset: () => void;
  onToggleVariables: () => void;
}

export function ClauseCard({
  entry,
  template,
  collapsed,
  variablesOpen,
  onToggleCollapse,
  onToggleInclude,
  onEditWording,
  onReset,
  onToggleVariables,
}: ClauseCardProps) {
  const nameId = useId();
  const [resets, setResets] = useState(0);
  const name = template?.name ?? entry.clause_id;
  const included = entry.is_included === true;
  const defaultTerms = template?.default_terms ?? "";
  const text = (typeof entry.custom_text === "string" && entry.custom_text) || defaultTerms;

  return (
    <article aria-labelledby={nameId} className="rounded-lg border border-gray-200 p-3 dark:border-gray-700">
      <ClauseHeader
        nameId={nameId}
        name={name}
        included={included}
        onToggleInclude={() => onToggleInclude()}
        lead={
          <button
            type="button"
            title={collapsed ? "Expand" : "Collapse"}
            aria-label={`${collapsed ? "Expand" : "Collapse"} ${name}`}
            aria-expanded={!collapsed}
            onClick={onToggleCollapse}
            className="w-6 text-gray-500 hover:text-gray-800 dark:text-gray-300 dark:hover:text-white"
          >
            <span aria-hidden="true">{collapsed ? "▶" : "▼"}</span>
          </button>
        }
      />
      {included && !collapsed && (
        <div className="mt-3 space-y-3">
          <VariableEditor value={text} onChange={onEditWording} aria-labelledby={nameId} />
          {entry.clause_id === VESTING_CLAUSE_ID && (
            <VestingAgeField key={resets} text={text} defaultTerms={defaultTerms} onEditWording={onEditWording} />
          )}
          <div className="flex gap-3 text-sm">
            <button
              type="button"
              onClick={() => {
                // A reset also drops an age the field refused.
                setResets((n) => n + 1);
                onReset();
              }}
              aria-label={`Reset to Default: ${name}`}
              className={LINK_CLASS}
            >
              Reset to Default
            </button>
            <button
              type="button"
              aria-expanded={variablesOpen}
              aria-label={`Variables of ${name}`}
              onClick={onToggleVariables}
              className={LINK_CLASS}
            >
              <span aria-hidden="true">{variablesOpen ? "▼" : "▶"}</span> Variables
            </button>
          </div>
          {variablesOpen && <ClauseVariables names={placeholderNames(defaultTerms)} />}
        </div>
      )}
    </article>
  );
}

export interface AmendmentCardProps {
  name: string;
  badge: string;
  included: boolean;
  text: string;
  onToggle: (included: boolean) => void;
}

export function AmendmentCard({ name, badge, included, text, onToggle }: AmendmentCardProps) {
  const nameId = useId();
  return (
    <article aria-labelledby={nameId} className="rounded-lg border border-purple-200 p-3 dark:border-purple-800">
      <ClauseHeader
        nameId={nameId}
        name={name}
        included={included}
        onToggleInclude={onToggle}
        lead={<span aria-hidden="true">📋</span>}
        badge={
          <span className="rounded bg-purple-100 px-2 py-0.5 text-xs text-purple-800 dark:bg-purple-900 dark:text-purple-200">
            {badge}
          </span>
        }
      />
      {included && <p className="mt-2 whitespace-pre-wrap text-sm text-gray-700 dark:text-gray-300">{text}</p>}
    </article>
  );
}
