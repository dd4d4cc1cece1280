import { readFile } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import { extname, join, normalize, sep } from "node:path";

// Serves the built bundle on the loopback address the way the shell does: unknown paths get the
// entry page, and the entry page carries the shipped content policy, so a bundle that needs an
// inline script or eval fails here too.
export const CONTENT_POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data:",
  "font-src 'self' data:",
].join("; ");

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
};

/** Starts serving `dir` on 127.0.0.1 at a free port; resolves with the base URL and the server. */
export async function serveDirectory(dir: string): Promise<{ url: string; server: Server }> {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname);
    let file = normalize(join(dir, path === "/" ? "index.html" : path));
    if (!file.startsWith(dir + sep)) file = join(dir, "index.html");
    let body: Buffer;
    try {
      body = await readFile(file);
    } catch {
      file = join(dir, "index.html");
      body = await readFile(file);
    }
    const headers: Record<string, string> = { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" };
    if (file.endsWith("index.html")) headers["Content-Security-Policy"] = CONTENT_POLICY;
    response.writeHead(200, headers).end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  if (address === null || typeof address === "string") throw new Error("The test server has no port");
  return { url: `http://127.0.0.1:${address.port}/`, server };
}
