// The coroutine checker's own cases: each form it must report and each it must let pass, so that
// a checker broken into finding nothing cannot pass the tree for clean.
import { strict as assert } from "node:assert";
import { test } from "node:test";
import { checkText } from "./check-coroutines.mjs";

const inCoroutine = (body) => `asio::awaitable<void> f() {\n${body}\n}\n`;
const problems = (body) => checkText(inCoroutine(body)).map((p) => p.problem);

test("reports lambdas, braced temporaries and awaiting conditions", () => {
  const cases = [
    ["a lambda argument", "auto r = co_await run(ex, [p = std::move(p)] { return p.size(); });", "a lambda in a statement that awaits"],
    ["a lambda with parameters", "co_await park(state, [raw](const auto& held) { return raw->ready; });", "a lambda in a statement that awaits"],
    ["a lambda called in the same statement", "int n = [s = name] { return s.size(); }() + co_await count();", "a lambda in a statement that awaits"],
    ["an aggregate temporary", "co_await send(Request{id, std::string(\"x\")});", "a braced temporary in a statement that awaits"],
    ["a braced argument", "co_await send({id, text});", "a braced temporary in a statement that awaits"],
    ["an if condition", "if (co_await ready()) {\n  go();\n}", "co_await inside the condition of if"],
    ["an else-if condition", "if (a) {\n} else if (co_await r.changed() == Event::closed)\n  return;", "co_await inside the condition of if"],
    ["an if constexpr condition", "if constexpr (co_await x()) {}", "co_await inside the condition of if"],
    ["a while condition", "while (co_await r.changed() == Event::changed) {\n  use();\n}", "co_await inside the condition of while"],
    ["a do-while condition", "do {\n  use();\n} while (co_await more());", "co_await inside the condition of while"],
  ];
  for (const [name, body, expected] of cases) assert.deepEqual(problems(body), [expected], name);
});

test("lets named values, lambda bodies and everything around a statement pass", () => {
  const cases = [
    ["named first", "auto accept = [raw](const auto& held) { return raw->ready; };\nauto outcome = co_await park(state, accept);"],
    ["a call's awaitable", "auto value = co_await first_of(std::move(a), std::move(b));"],
    ["awaited into a name, then tested", "const auto event = co_await r.changed();\nif (event == Event::closed) {\n  co_return;\n}"],
    ["a co_await inside a lambda body", "spawn(ex, [&]() -> asio::awaitable<void> { co_await sleep(d); }, detached);"],
    ["a co_await in an if body", "if (ready) {\n  co_await go(Request{1});\n}".replace("Request{1}", "request")],
    ["a structured binding", "auto [ec, n] = co_await read(buffer);"],
    ["a subscript", "auto v = co_await load(items[0]);"],
    ["braces and lambdas in other statements", "auto r = Request{1, 2};\nauto f = [r] { return r; };\nco_await send(r);\nstd::vector<int> v{1, 2};"],
    ["comments and text", "// if (co_await x) [] {}\nco_await log(\"if (co_await x) { [] }\"); /* {} */"],
    ["a raw string", "co_await send(R\"(if (co_await x) {} [] {})\");"],
    ["a digit separator", "co_await sleep_for(1'000ms);\nchar c = '{';"],
  ];
  for (const [name, body] of cases) assert.deepEqual(problems(body), [], name);
});

test("names the line of the statement", () => {
  const found = checkText(inCoroutine("int a = 1;\n\nco_await send(\n    {a});"));
  assert.deepEqual(found.map((p) => p.line), [4]);
});
