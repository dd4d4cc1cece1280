// An MCP server on standard streams built on the official SDK: three pages of tools, a tool that
// answers with text and structured rows, and one that asks the client through an elicitation.
import { Server } from "@modelcontextprotocol/sdk/server/index.js";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";
import {
  CallToolRequestSchema,
  ListToolsRequestSchema,
} from "@modelcontextprotocol/sdk/types.js";

const tools = [
  {
    name: "echo",
    description: "Answers with the text it was given.",
    inputSchema: { type: "object", properties: { text: { type: "string" } } },
    annotations: { destructiveHint: false },
  },
  {
    name: "rows",
    inputSchema: { type: "object" },
  },
  {
    name: "confirm",
    description: "Asks the operator before it answers.",
    inputSchema: { type: "object", properties: { question: { type: "string" } } },
    annotations: { destructiveHint: true },
  },
];

const server = new Server(
  { name: "sdk-double", version: "1.0.0" },
  { capabilities: { tools: {} }, instructions: "Built on the official SDK." },
);

server.setRequestHandler(ListToolsRequestSchema, async (request) => {
  const start = Number(request.params?.cursor ?? 0);
  const page = { tools: [tools[start]] };
  if (start + 1 < tools.length) page.nextCursor = String(start + 1);
  return page;
});

server.setRequestHandler(CallToolRequestSchema, async (request) => {
  const args = request.params.arguments ?? {};
  switch (request.params.name) {
    case "echo":
      return { content: [{ type: "text", text: String(args.text ?? "") }] };
    case "rows":
      return {
        content: [],
        structuredContent: { rows: [{ b: 1, a: "x" }] },
      };
    case "confirm": {
      const answer = await server.elicitInput({
        message: `Approve confirm (check)?\nSQL: ${args.question ?? ""}`,
        requestedSchema: { type: "object", properties: {} },
      });
      return { content: [{ type: "text", text: `action: ${answer.action}` }] };
    }
    default:
      return { content: [{ type: "text", text: "unknown tool" }], isError: true };
  }
});

await server.connect(new StdioServerTransport());
