// Scripts run inside the window's page. They speak the page <-> native transport directly, next to
// the page's own client, with call and channel ids far above the ones the page allocates.

// Installs a recorder in front of the page's receiver: every native message is kept in
// window.__e2e.messages, then handed on to the page's own handler.
export const installRecorder = `
  if (window.__e2e) return true;
  const native = window.__vorlaneNative;
  if (!native || typeof native.receive !== "function") return false;
  const pageReceive = native.receive.bind(native);
  window.__e2e = { messages: [], nextId: 900000 };
  native.receive = (text) => {
    try { window.__e2e.messages.push(JSON.parse(text)); } catch (e) { window.__e2e.messages.push({ bad: String(text) }); }
    return pageReceive(text);
  };
  return true;
`;

// Invokes a command and waits for its reply; resolves with { reply, channel: [messages...] }.
// arguments: command, args (with the placeholder "$channel" replaced by a channel reference)
export const invoke = `
  const [command, args, done] = arguments;
  const e2e = window.__e2e;
  const id = ++e2e.nextId;
  const channel = ++e2e.nextId;
  const payload = {};
  for (const [key, value] of Object.entries(args)) payload[key] = value === "$channel" ? { __channel: channel } : value;
  const started = e2e.messages.length;
  window.webkit.messageHandlers.vorlane.postMessage(JSON.stringify({ kind: "invoke", id, command, args: payload }));
  const poll = () => {
    const seen = e2e.messages.slice(started);
    const reply = seen.find((m) => m.kind === "reply" && m.id === id);
    if (!reply) return setTimeout(poll, 20);
    const order = seen.filter((m) => (m.kind === "channel" && m.channel === channel) || m === reply)
      .map((m) => (m === reply ? "reply" : m.message.event));
    done({ reply, channel: seen.filter((m) => m.kind === "channel" && m.channel === channel).map((m) => m.message), order });
  };
  poll();
`;

// Checks that the content policy is in force: an image from another origin is refused.
export const policyViolation = `
  const done = arguments[0];
  const timer = setTimeout(() => done("no violation reported"), 3000);
  document.addEventListener("securitypolicyviolation", (event) => {
    clearTimeout(timer);
    done(event.violatedDirective + " " + event.blockedURI);
  }, { once: true });
  const image = new Image();
  image.src = "https://example.invalid/probe.png";
`;

// Posts a command call without waiting; returns { id, channel }.
export const post = `
  const [command, args] = arguments;
  const e2e = window.__e2e;
  const id = ++e2e.nextId;
  const channel = ++e2e.nextId;
  const payload = {};
  for (const [key, value] of Object.entries(args)) payload[key] = value === "$channel" ? { __channel: channel } : value;
  window.webkit.messageHandlers.vorlane.postMessage(JSON.stringify({ kind: "invoke", id, command, args: payload }));
  return { id, channel };
`;

// The channel messages of `channel` so far and the reply of call `id`, if it came.
export const collected = `
  const [id, channel] = arguments;
  const messages = window.__e2e.messages;
  return {
    reply: messages.find((m) => m.kind === "reply" && m.id === id) ?? null,
    channel: messages.filter((m) => m.kind === "channel" && m.channel === channel).map((m) => m.message),
  };
`;
