import type { Cell } from "../../backend/types";

/** A result table as the chat keeps it for a tool call. */
export interface ResultTableLike {
  columns: readonly string[];
  rows: readonly (readonly Cell[])[];
  totalRows?: number;
}

/** What a result card and a chart block read of a conversation's tool-call item. */
export interface ResultItem {
  table?: ResultTableLike | null;
  sql?: string | null;
}
