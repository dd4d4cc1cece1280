import { appTitle } from "./appTitle";

test("names the application", () => {
  expect(appTitle()).toBe("Vorlane Workbench");
});
