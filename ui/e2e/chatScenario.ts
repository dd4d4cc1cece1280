// Channel messages of a chat turn for the browser tests, passed into the page as JSON: a session,
// an interim note, a listing and two queries of one step, an answer with a chart and a statement.

const rows = (n: number) => Array.from({ length: n }, (_, i) => [`2024-0${(i % 9) + 1}`, String(1200 + i * 340), i % 2 ? "us-east-1" : "eu-west-1"]);

export const answeredTurn = {
  events: [
    { event: "sessionStarted", data: { mode: "safe", protocolVersion: "2025-06-18", tools: 15 } },
    { event: "assistantText", data: { text: "I will check the installed providers first, then count the buckets." } },
    { event: "toolCallStarted", data: { id: "c1", tool: "list_providers", arguments: {}, sql: null, step: 1 } },
    {
      event: "toolCallFinished",
      data: {
        id: "c1",
        isError: false,
        text: "2 providers",
        table: { columns: ["name", "version"], rows: [["aws", "v25.03"], ["github", "v24.11"]], totalRows: 2, truncated: false },
        engineNotes: [],
        elapsedMs: 84,
      },
    },
    {
      event: "toolCallStarted",
      data: { id: "c2", tool: "run_select_query", arguments: { sql: "SELECT month, total, region FROM aws.s3.bucket_costs" }, sql: "SELECT month, total, region FROM aws.s3.bucket_costs", step: 2 },
    },
    {
      event: "toolCallFinished",
      data: {
        id: "c2",
        isError: false,
        text: "",
        table: { columns: ["month", "total", "region"], rows: rows(9), totalRows: 9, truncated: false },
        engineNotes: ["aws s3 ListBuckets answered 503 Slow Down, retried"],
        elapsedMs: 1840,
      },
    },
    {
      event: "assistantText",
      data: {
        text:
          "Storage costs rose through the year. **August** was the highest at 3,920.\n\n" +
          '```chart\n{"type": "bar", "title": "Bucket costs by month", "x": "month", "y": ["total"]}\n```\n\n' +
          "To look at one region yourself:\n\n```sql\nSELECT month, total FROM aws.s3.bucket_costs WHERE region = 'us-east-1';\n```",
      },
    },
  ],
  summary: {
    steps: 3,
    toolCalls: 2,
    stopped: false,
    stop: { kind: "endTurn" },
    usage: { inputTokens: 18234, outputTokens: 412, cachedInputTokens: 12000 },
  },
};

export const approvalTurnStart = [
  { event: "sessionStarted", data: { mode: "safe", protocolVersion: "2025-06-18", tools: 15 } },
  {
    event: "toolCallStarted",
    data: { id: "m1", tool: "run_mutation_query", arguments: { sql: "DELETE FROM github.repos.repositories WHERE archived = true" }, sql: "DELETE FROM github.repos.repositories WHERE archived = true", step: 1 },
  },
  {
    event: "approvalRequested",
    data: {
      request: {
        id: "approval-1",
        message: "Approve run_mutation_query (delete)?\nSQL: DELETE FROM github.repos.repositories WHERE archived = true",
        tool: "run_mutation_query",
        queryClass: "delete",
        sql: "DELETE FROM github.repos.repositories WHERE archived = true",
      },
    },
  },
];
