// The row of tab cards: each shows its icon, title and count; Amendments leads to its own page.
import { Link } from "react-router";
import type { EntityTab } from "../entityTabs";

export type DetailView = "overview" | EntityTab | "terms" | "tax_id";

export interface TabCard {
  /** A view of this page, or "amendments" for the link to the amendment list. */
  key: DetailView | "amendments";
  icon: string;
  title: string;
  count: number;
}

const CARD =
  "flex min-w-[7.5rem] flex-col items-start rounded-lg border px-3 py-2 text-left text-sm shadow-sm transition-colors";
const IDLE = "border-gray-200 bg-white hover:bg-gray-50 dark:border-gray-700 dark:bg-gray-800 dark:hover:bg-gray-700";
const ACTIVE = "border-blue-500 bg-blue-50 dark:border-blue-400 dark:bg-blue-950";

function CardBody({ card }: { card: TabCard }) {
  return (
    <>
      <span aria-hidden="true" className="text-xl">
        {card.icon}
      </span>
      <span className="font-medium">{card.title}</span>
      <span className="text-xs text-gray-600 dark:text-gray-300">{`${card.count} items`}</span>
    </>
  );
}

export function TabCards({
  cards,
  active,
  amendmentsPath,
  onSelect,
}: {
  cards: TabCard[];
  active: DetailView;
  amendmentsPath: string;
  onSelect: (view: DetailView) => void;
}) {
  return (
    <nav aria-label="Trust sections" className="flex flex-wrap gap-2">
      {cards.map((card) =>
        card.key === "amendments" ? (
          <Link key={card.key} to={amendmentsPath} className={`${CARD} ${IDLE}`}>
            <CardBody card={card} />
          </Link>
        ) : (
          <button
            key={card.key}
            type="button"
            aria-current={card.key === active ? "page" : undefined}
            onClick={() => onSelect(card.key as DetailView)}
            className={`${CARD} ${card.key === active ? ACTIVE : IDLE}`}
          >
            <CardBody card={card} />
          </button>
        ),
      )}
    </nav>
  );
}
