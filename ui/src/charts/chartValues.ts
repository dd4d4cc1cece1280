// Reading cells as numbers and dates, and finding a column the way the model may have written it.

const GROUPED = /^[+-]?\d{1,3}(?:,\d{3})+(?:\.\d*)?$/;
const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/** Reads a cell as a finite number: "1,234.5", " 12 " and "7%" read; "1,23", "$5" and "Infinity" do not. */
export function parseChartNumber(cell: string | null | undefined): number | null {
  if (cell === null || cell === undefined) return null;
  let text = cell.trim();
  if (text.endsWith("%")) text = text.slice(0, -1).trim();
  if (GROUPED.test(text)) text = text.replace(/,/g, "");
  if (!DECIMAL.test(text)) return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

const CALENDAR = /^(\d{4})(?:-(\d{2})(?:-(\d{2}))?)?$/;
const DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?\s*(?:(Z)|([+-])(\d{2})(?::?(\d{2}))?)?$/i;

const daysInMonth = (year: number, month: number) => new Date(Date.UTC(year, month, 0)).getUTCDate();

function calendarDate(match: RegExpExecArray): number | null {
  const year = Number(match[1]);
  const month = match[2] === undefined ? 1 : Number(match[2]);
  const day = match[3] === undefined ? 1 : Number(match[3]);
  if (year < 1900 || year > 2100 || month < 1 || month > 12 || day < 1 || day > 31) return null;
  // Date.UTC runs a day past the month's end on into the next month.
  return Date.UTC(year, month - 1, day);
}

function dateTime(match: RegExpExecArray): number | null {
  const [year, month, day, hour, minute] = [1, 2, 3, 4, 5].map((i) => Number(match[i]));
  const second = match[6] === undefined ? 0 : Number(match[6]);
  // Out-of-range fields make the text no date (a month of 13, the 30th of February, an hour of 25).
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (hour > 23 || minute > 59 || second > 59) return null;
  let offsetMinutes = 0;
  if (match[8] !== undefined) {
    const zoneHours = Number(match[9]);
    const zoneMinutes = match[10] === undefined ? 0 : Number(match[10]);
    if (zoneHours > 23 || zoneMinutes > 59) return null;
    offsetMinutes = (match[8] === "-" ? -1 : 1) * (zoneHours * 60 + zoneMinutes);
  }
  const utc = new Date(0);
  utc.setUTCFullYear(year, month - 1, day);
  utc.setUTCHours(hour, minute, second, 0);
  return utc.getTime() - offsetMinutes * 60_000;
}

/** Reads a cell as an instant in ms since 1970 UTC: a year, year-month or date, or a date and time. */
export function parseChartDate(cell: string | null | undefined): number | null {
  if (cell === null || cell === undefined) return null;
  const text = cell.trim();
  const calendar = CALENDAR.exec(text);
  if (calendar) return calendarDate(calendar);
  const timed = DATE_TIME.exec(text);
  return timed ? dateTime(timed) : null;
}

/** Returns the index of the column named `wanted`: exact first, then ignoring letter case; -1 for none. */
export function findColumn(columns: readonly string[], wanted: string): number {
  const exact = columns.indexOf(wanted);
  if (exact !== -1) return exact;
  const lower = wanted.toLowerCase();
  return columns.findIndex((name) => name.toLowerCase() === lower);
}
