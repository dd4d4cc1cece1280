import { describe, expect, it } from "vitest";
import { RowList } from "./rowList";

describe("row list", () => {
  it("keeps nothing in the shared empty list once results have grown from it", () => {
    const first = RowList.empty.append([["a"]]).append([["b"]]);
    const second = RowList.empty.append([["c"]]);
    // The empty list's own storage must not hold (and so keep alive) a result's rows.
    expect((RowList.empty as unknown as { buffer: unknown[] }).buffer).toEqual([]);
    expect(RowList.empty.length).toBe(0);
    expect(first.toArray()).toEqual([["a"], ["b"]]);
    expect(second.toArray()).toEqual([["c"]]);
  });
});
