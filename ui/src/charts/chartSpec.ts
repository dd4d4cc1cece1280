// Reading a chart block: the JSON object of a fence tagged `chart`, checked into a ChartSpec.
import { isObject } from "../backend/decode";
import type { Cell } from "../backend/types";
import { failure, success, type ChartData, type ChartSpec, type ChartType, type Outcome } from "./chartTypes";

export const MAX_BLOCK_ROWS = 5000;

const TYPES: Record<string, ChartType> = {
  bar: "bar",
  column: "bar",
  line: "line",
  area: "area",
  pie: "pie",
  donut: "pie",
  doughnut: "pie",
  scatter: "scatter",
  table: "table",
};

export const SPEC_MESSAGES = {
  notJson: "The block is not valid JSON.",
  notObject: "The block must hold one JSON object.",
  type: '"type" must be one of bar, line, area, pie, scatter and table.',
  y: '"y" must name one or more columns.',
  x: '"x" must name a column.',
  columns: '"columns" must be a list of column names.',
  data: '"data" must be a list of objects, one for each row.',
} as const;

type Json = unknown;

/** A text value counts only when it is a string that is not blank; it is trimmed. */
function text(value: Json): string | null {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

/** Reads a column list: one non-blank string, or a non-empty list of them; undefined when malformed. */
function names(value: Json): string[] | undefined {
  if (typeof value === "string") return value.trim() === "" ? undefined : [value.trim()];
  if (!Array.isArray(value) || value.length === 0) return undefined;
  const read = value.map(text);
  return read.every((name): name is string => name !== null) ? read : undefined;
}

/** Makes a JSON value a cell: null stays null, a string stays itself, anything else its compact JSON. */
function cellOf(value: Json): Cell {
  if (value === null || value === undefined) return null;
  if (typeof value === "string") return value;
  try {
    return JSON.stringify(value) ?? null;
  } catch {
    return null;
  }
}

function dataFromObjects(list: Json[]): ChartData | undefined {
  const objects = list.slice(0, MAX_BLOCK_ROWS);
  if (!objects.every(isObject)) return undefined;
  const seen = new Set<string>();
  const columns: string[] = [];
  for (const object of objects as Record<string, Json>[]) {
    for (const key of Object.keys(object)) {
      if (!seen.has(key)) {
        seen.add(key);
        columns.push(key);
      }
    }
  }
  const rows = (objects as Record<string, Json>[]).map((object) =>
    columns.map((column) => (Object.hasOwn(object, column) ? cellOf(object[column]) : null)),
  );
  return { columns, rows };
}

function dataFromTable(object: Record<string, Json>): ChartData | undefined {
  const columns = names(object.columns);
  const rows = object.rows;
  if (!columns || !Array.isArray(rows) || !rows.every(Array.isArray)) return undefined;
  return {
    columns,
    rows: (rows as Json[][]).slice(0, MAX_BLOCK_ROWS).map((row) => columns.map((_, i) => cellOf(row[i]))),
  };
}

function readData(value: Json): ChartData | undefined {
  if (Array.isArray(value)) return dataFromObjects(value);
  if (isObject(value)) return dataFromTable(value);
  return undefined;
}

const present = (value: Json) => value !== undefined && value !== null;

/** Checks a chart block's text; the first failing rule gives the message. */
export function parseChartSpec(source: string): Outcome<ChartSpec> {
  let block: Json;
  try {
    block = JSON.parse(source);
  } catch {
    return failure(SPEC_MESSAGES.notJson);
  }
  if (!isObject(block)) return failure(SPEC_MESSAGES.notObject);
  const typeName = typeof block.type === "string" ? block.type.trim().toLowerCase() : "";
  if (!Object.hasOwn(TYPES, typeName)) return failure(SPEC_MESSAGES.type);
  const type = TYPES[typeName];
  const y = present(block.y) ? names(block.y) : [];
  if (y === undefined) return failure(SPEC_MESSAGES.y);
  const x = text(block.x);
  if (type !== "table" && x === null) return failure(SPEC_MESSAGES.x);
  if (type !== "table" && y.length === 0) return failure(SPEC_MESSAGES.y);
  const columns = present(block.columns) ? names(block.columns) : null;
  if (columns === undefined) return failure(SPEC_MESSAGES.columns);
  const data = present(block.data) ? readData(block.data) : null;
  if (data === undefined) return failure(SPEC_MESSAGES.data);
  return success({
    type,
    title: text(block.title),
    x,
    y,
    series: text(block.series),
    columns,
    stacked: block.stacked === true,
    horizontal: block.horizontal === true,
    xLabel: text(block.xLabel),
    yLabel: text(block.yLabel),
    data,
  });
}

/** Returns the title of a chart block's card. */
export function chartTitle(spec: ChartSpec): string {
  if (spec.title !== null) return spec.title;
  if (spec.type === "table") return "Result";
  return `${spec.y.join(", ")} by ${spec.x ?? ""}`;
}
