import type { Cell } from "../backend/types";

// Rows of one statement, appended in batches. A result can hold a million rows in
// two thousand batches, so appending keeps each batch as it came (a plain array or
// rows still in their message text) and never copies or walks earlier rows.
// Each RowList is a fixed-length view of a shared, append-only list of batches:
// appending to the newest view extends that list in place and returns a longer
// view, while the older view still sees exactly its own rows. Appending to an older
// view copies the list of batches, never the rows.

export type Row = readonly Cell[];

/** Read access shared by plain arrays, batches and RowList. */
export interface RowSeq {
  readonly length: number;
  at(index: number): Row | undefined;
  /** Lets go of the rows' memory for good, where a batch can (rows still in their message text). */
  release?(): void;
}

interface Batches {
  readonly seqs: RowSeq[];
  /** ends[i]: the number of rows in batches 0..i. */
  readonly ends: number[];
}

export class RowList implements RowSeq {
  static readonly empty = new RowList({ seqs: [], ends: [] }, 0, 0);

  // The batch the last lookup found: reads mostly go row after row.
  private lastBatch = 0;

  private constructor(
    private readonly batches: Batches,
    private readonly batchCount: number,
    readonly length: number,
  ) {}

  /** Returns a list holding a copy of `rows`. */
  static from(rows: readonly Row[]): RowList {
    return RowList.empty.append([...rows]);
  }

  /** Returns the row at `index`, or undefined outside 0..length-1. */
  at(index: number): Row | undefined {
    if (!(index >= 0 && index < this.length)) return undefined;
    const batch = this.batchOf(index);
    const start = batch === 0 ? 0 : this.batches.ends[batch - 1];
    return this.batches.seqs[batch].at(index - start);
  }

  /**
   * Returns a new list with `batch` after this list's rows; this list is left as it was.
   * The batch is kept, not copied: the caller hands it over.
   */
  append(batch: RowSeq): RowList {
    if (batch.length === 0) return this;
    const length = this.length + batch.length;
    // An empty list starts batches of its own: growing a shared list (RowList.empty's)
    // would keep the first result's rows alive for the life of the page.
    if (this.length === 0) return new RowList({ seqs: [batch], ends: [length] }, 1, length);
    const { seqs, ends } = this.batches;
    if (this.batchCount === seqs.length) {
      seqs.push(batch);
      ends.push(length);
      return new RowList(this.batches, this.batchCount + 1, length);
    }
    // The same batch again, as when a pure reducer is run twice with the same action.
    if (seqs[this.batchCount] === batch) return new RowList(this.batches, this.batchCount + 1, length);
    const copy = { seqs: seqs.slice(0, this.batchCount), ends: ends.slice(0, this.batchCount) };
    copy.seqs.push(batch);
    copy.ends.push(length);
    return new RowList(copy, this.batchCount + 1, length);
  }

  /**
   * Lets go of the memory of every batch of this list and of the lists it shares them with; their
   * rows read as missing from then on. For a result nobody shows any more.
   */
  release(): void {
    for (const seq of this.batches.seqs) seq.release?.();
  }

  /** Returns whether this list holds `earlier`'s rows first, shared rather than copied. */
  continues(earlier: RowList): boolean {
    return this.batches === earlier.batches && this.length >= earlier.length;
  }

  /** Returns the rows as a new plain array. */
  toArray(): Row[] {
    const rows: Row[] = new Array(this.length);
    for (let i = 0; i < this.length; i++) rows[i] = this.at(i)!;
    return rows;
  }

  // The first batch whose end lies past `index` (index is within the list).
  private batchOf(index: number): number {
    const ends = this.batches.ends;
    const guess = this.lastBatch;
    if (guess < this.batchCount && index < ends[guess] && (guess === 0 || index >= ends[guess - 1])) return guess;
    let low = 0;
    let high = this.batchCount - 1;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (ends[middle] > index) high = middle;
      else low = middle + 1;
    }
    this.lastBatch = low;
    return low;
  }
}
