// Rows of one statement, appended in batches. A result can hold a million rows in
// two thousand batches, so copying the whole list per batch would be quadratic.
// Each RowList is a fixed-length view of a shared, append-only buffer: appending to
// the newest view extends the buffer in place and returns a longer view, while the
// older view still sees exactly its own rows. Appending to an older view copies.

export type Cell = string | null;
export type Row = readonly Cell[];

/** Read access shared by plain arrays and RowList. */
export interface RowSeq {
  readonly length: number;
  at(index: number): Row | undefined;
}

export class RowList implements RowSeq {
  static readonly empty = new RowList([], 0);

  private constructor(
    private readonly buffer: Row[],
    readonly length: number,
  ) {}

  /** Returns a list holding a copy of `rows`. */
  static from(rows: readonly Row[]): RowList {
    return new RowList([...rows], rows.length);
  }

  /** Returns the row at `index`, or undefined outside 0..length-1. */
  at(index: number): Row | undefined {
    return index >= 0 && index < this.length ? this.buffer[index] : undefined;
  }

  /** Returns a new list with `batch` after this list's rows; this list is left as it was. */
  append(batch: readonly Row[]): RowList {
    if (batch.length === 0) return this;
    // An empty list starts a buffer of its own: growing a shared one (RowList.empty's)
    // would keep the first result's rows alive for the life of the page.
    if (this.length === 0) return new RowList([...batch], batch.length);
    if (this.length === this.buffer.length) {
      for (const row of batch) this.buffer.push(row);
      return new RowList(this.buffer, this.buffer.length);
    }
    if (this.extendedBy(batch)) return new RowList(this.buffer, this.length + batch.length);
    const copy = this.buffer.slice(0, this.length);
    for (const row of batch) copy.push(row);
    return new RowList(copy, copy.length);
  }

  /** Returns whether this list holds `earlier`'s rows first, shared rather than copied. */
  continues(earlier: RowList): boolean {
    return this.buffer === earlier.buffer && this.length >= earlier.length;
  }

  /** Returns the rows as a new plain array. */
  toArray(): Row[] {
    return this.buffer.slice(0, this.length);
  }

  // True when the buffer already continues with exactly these rows, as when a pure
  // reducer is run twice with the same action.
  private extendedBy(batch: readonly Row[]): boolean {
    if (this.buffer.length < this.length + batch.length) return false;
    return batch.every((row, i) => this.buffer[this.length + i] === row);
  }
}
