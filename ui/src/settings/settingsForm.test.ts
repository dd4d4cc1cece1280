import { fakeStatus } from "../backend/fakeData";
import type { Settings } from "../backend/types";
import { dataFolderInUseLine, engineInUseLine, engineVersionText, fieldsFrom, hasChanges, settingsToSave } from "./settingsForm";

const stored: Settings = { enginePath: "/opt/vorlane", envFile: null, approot: null, safetyMode: "full_access", inference: null };

describe("engine fields", () => {
  test.each([
    ["nothing typed", { enginePath: "/opt/vorlane", envFile: "", approot: "" }, false],
    ["only blanks around a value", { enginePath: "  /opt/vorlane ", envFile: " ", approot: "" }, false],
    ["a changed path", { enginePath: "/usr/bin/vorlane", envFile: "", approot: "" }, true],
    ["a cleared path", { enginePath: "", envFile: "", approot: "" }, true],
    ["only the credentials file", { enginePath: "/opt/vorlane", envFile: "/home/u/.env", approot: "" }, true],
  ])("%s: changes %s", (_name, fields, changed) => {
    expect(hasChanges(stored, fields)).toBe(changed);
  });

  test("nothing can be saved before the settings load", () => {
    expect(hasChanges(null, { enginePath: "x", envFile: "", approot: "" })).toBe(false);
  });

  test("a save sends trimmed texts, null for empty, and the other keys as loaded", () => {
    expect(settingsToSave(stored, { enginePath: "  ", envFile: ' "/a b/.env" ', approot: "/data " })).toEqual({
      enginePath: null,
      envFile: '"/a b/.env"',
      approot: "/data",
      safetyMode: "full_access",
      inference: null,
    });
    expect(fieldsFrom(stored)).toEqual({ enginePath: "/opt/vorlane", envFile: "", approot: "" });
  });
});

describe("in-use lines", () => {
  test.each([
    [fakeStatus("running", { location: "/bin/vorlane", version: "1.2", locationSource: "VORLANE_BIN" }), "In use: /bin/vorlane, version 1.2, found via VORLANE_BIN"],
    [fakeStatus("failed", { location: "/bin/vorlane" }), "In use: /bin/vorlane"],
    [fakeStatus("failed"), "No engine has been found."],
  ])("engine line %#", (status, line) => {
    expect(engineInUseLine(status)).toBe(line);
  });

  test.each([
    [fakeStatus("running", { dataFolder: "/d", dataFolderSource: "settings" }), "In use: /d, settings"],
    [fakeStatus("starting", { dataFolder: "/d" }), "In use: /d"],
    [fakeStatus("starting"), "No folder is in use yet."],
  ])("data folder line %#", (status, line) => {
    expect(dataFolderInUseLine(status)).toBe(line);
  });

  test("the about dialog's engine row", () => {
    expect(engineVersionText(fakeStatus("running", { version: "0.9.4" }))).toBe("vorlane v0.9.4");
    expect(engineVersionText(fakeStatus("failed"))).toBe("Not found");
  });
});
