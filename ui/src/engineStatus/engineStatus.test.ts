import { connectionStringFor, stateWords } from "./engineStatus";

describe("connectionStringFor", () => {
  test.each([
    ["127.0.0.1:5444", "postgres://vorlane@127.0.0.1:5444/vorlane?sslmode=disable"],
    ["  localhost:1  ", "postgres://vorlane@localhost:1/vorlane?sslmode=disable"],
    ["[::1]:65535", "postgres://vorlane@[::1]:65535/vorlane?sslmode=disable"],
    ["engine_host-2.local:80", "postgres://vorlane@engine_host-2.local:80/vorlane?sslmode=disable"],
    ["127.0.0.1", null],
    ["localhost", null],
    ["127.0.0.1:123456", null],
    ["127.0.0.1:", null],
    ["::1:5444", null],
    ["[::g]:5444", null],
    ["host name:5444", null],
    ["a@b:5444", null],
    ["127.0.0.1:54x4", null],
    ["", null],
  ])("%j gives %j", (endpoint, expected) => {
    expect(connectionStringFor(endpoint)).toBe(expected);
  });
});

test.each([
  ["stopped", "Engine stopped"],
  ["starting", "Engine starting"],
  ["running", "Engine running"],
  ["failed", "Engine not running"],
])("state %s reads %j", (state, words) => {
  expect(stateWords(state)).toBe(words);
});
