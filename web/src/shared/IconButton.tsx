export interface IconButtonProps {
  /** The button's name, also shown as its tooltip. */
  label: string;
  /** What is drawn; screen readers read the label instead. */
  glyph: string;
  onClick: () => void;
  className: string;
}

/** A button that shows a glyph and is named by its tooltip text. */
export function IconButton({ label, glyph, onClick, className }: IconButtonProps) {
  return (
    <button type="button" title={label} aria-label={label} onClick={onClick} className={className}>
      <span aria-hidden="true">{glyph}</span>
    </button>
  );
}
