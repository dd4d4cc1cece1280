import { toUiError } from "./uiError";

describe("toUiError", () => {
  test.each([
    ["a backend error object", { kind: "busy", message: "A statement is already running." }, "busy", "A statement is already running."],
    ["an unknown kind passes through", { kind: "teapot", message: "Short and stout." }, "teapot", "Short and stout."],
    ["extra fields are dropped", { kind: "query", message: "bad", detail: 1 }, "query", "bad"],
    ["the shell's plain text", "Command nope not found", "internal", "Command nope not found"],
    ["a thrown exception", new TypeError("x is undefined"), "internal", "x is undefined"],
    ["null", null, "internal", "Unknown error."],
    ["undefined", undefined, "internal", "Unknown error."],
    ["a number", 42, "internal", "Unknown error."],
    ["an object whose kind is a number", { kind: 3, message: "m" }, "internal", "Unknown error."],
    ["an object without a message", { kind: "query" }, "internal", "Unknown error."],
  ])("%s", (_name, failure, kind, message) => {
    expect(toUiError(failure)).toStrictEqual({ kind, message });
  });
});
