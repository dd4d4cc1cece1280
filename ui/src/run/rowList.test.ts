import { describe, expect, it } from "vitest";
import { RowList, type Row, type RowSeq } from "./rowList";

// A batch that counts how often its rows are read.
function countedBatch(rows: Row[]): RowSeq & { reads: number } {
  const batch = {
    reads: 0,
    length: rows.length,
    at(index: number) {
      batch.reads++;
      return rows[index];
    },
  };
  return batch;
}

describe("row list", () => {
  it("keeps nothing in the shared empty list once results have grown from it", () => {
    const first = RowList.empty.append([["a"]]).append([["b"]]);
    const second = RowList.empty.append([["c"]]);
    // The empty list's own storage must not hold (and so keep alive) a result's rows.
    expect((RowList.empty as unknown as { batches: { seqs: unknown[] } }).batches.seqs).toEqual([]);
    expect(RowList.empty.length).toBe(0);
    expect(first.toArray()).toEqual([["a"], ["b"]]);
    expect(second.toArray()).toEqual([["c"]]);
  });

  it("appends a batch without reading or copying the rows before it", () => {
    const earlier = [countedBatch([["1"], ["2"]]), countedBatch([["3"]])];
    let list = RowList.empty;
    for (const batch of earlier) list = list.append(batch);
    const grown = list.append([["4"], ["5"]]);
    expect(earlier.map((batch) => batch.reads)).toEqual([0, 0]);
    expect(grown.continues(list)).toBe(true);
    expect(list.length).toBe(3);
    expect(grown.toArray()).toEqual([["1"], ["2"], ["3"], ["4"], ["5"]]);
  });

  it("reads rows across batches in any order, and nothing outside the list", () => {
    const list = RowList.empty.append([["a"], ["b"]]).append([["c"]]).append([["d"], ["e"], ["f"]]);
    expect([5, 0, 3, 2, 4, 1].map((i) => list.at(i)?.[0])).toEqual(["f", "a", "d", "c", "e", "b"]);
    expect([-1, 6, Number.NaN].map((i) => list.at(i))).toEqual([undefined, undefined, undefined]);
  });

  it("leaves an older view as it was when a different batch is appended to it", () => {
    const base = RowList.empty.append([["a"]]);
    const newer = base.append([["b"]]);
    const other = base.append([["x"]]);
    expect(newer.toArray()).toEqual([["a"], ["b"]]);
    expect(other.toArray()).toEqual([["a"], ["x"]]);
    expect(other.continues(base)).toBe(false);
  });
});
