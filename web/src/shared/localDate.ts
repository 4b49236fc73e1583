// Dates in the user's locale, as Date.prototype.toLocaleDateString() writes them. The engine
// builds a locale formatter on every toLocaleDateString() call, which costs far more than the
// formatting itself when a list draws hundreds of dates, so one formatter is kept.
let dayFormat: Intl.DateTimeFormat | undefined;

export function localDateText(date: Date): string {
  // toLocaleDateString() answers an invalid date with this text; format() would throw.
  if (Number.isNaN(date.getTime())) return "Invalid Date";
  dayFormat ??= new Intl.DateTimeFormat();
  return dayFormat.format(date);
}
