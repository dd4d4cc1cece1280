// A small W3C WebDriver client over fetch: just what the window tests use.
export class WebDriver {
  constructor(base) {
    this.base = base;
    this.session = null;
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    const parsed = text ? JSON.parse(text) : {};
    if (!response.ok) {
      const error = parsed.value ?? {};
      throw new Error(`${method} ${path}: ${error.error ?? response.status} ${error.message ?? text}`);
    }
    return parsed.value;
  }

  async waitUntilReady(timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        const status = await this.request("GET", "/status");
        if (status.ready !== false) return;
      } catch {
        // not listening yet
      }
      if (Date.now() > deadline) throw new Error("the WebDriver service did not start");
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async newSession(capabilities) {
    const value = await this.request("POST", "/session", { capabilities });
    this.session = value.sessionId;
    return value;
  }

  async deleteSession() {
    if (!this.session) return;
    const id = this.session;
    this.session = null;
    await this.request("DELETE", `/session/${id}`);
  }

  // Runs `script` (a function body) in the page and returns its value.
  execute(script, args = []) {
    return this.request("POST", `/session/${this.session}/execute/sync`, { script, args });
  }

  // Runs `script` (a function body whose last argument is the callback) and returns what it passes.
  executeAsync(script, args = []) {
    return this.request("POST", `/session/${this.session}/execute/async`, { script, args });
  }

  setScriptTimeout(ms) {
    return this.request("POST", `/session/${this.session}/timeouts`, { script: ms });
  }
}
