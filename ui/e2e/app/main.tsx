// The browser tests' entry: the real page on the fake backend, which tests script through
// window.__vorlaneFake. A test may install window.__vorlaneFakeSetup (with an init script) to
// script the fake before the page starts. With ?harness=charts it shows the chart gallery instead.
import "../../src/index.css";
import { FakeBackend } from "../../src/backend/fakeClient";
import * as fakeData from "../../src/backend/fakeData";
import { startApp } from "../../src/boot";
import { startChartGallery } from "./ChartGallery";

declare global {
  interface Window {
    __vorlaneFake?: FakeBackend;
    __vorlaneFakeData?: typeof fakeData;
    __vorlaneFakeSetup?: (fake: FakeBackend, data: typeof fakeData) => void;
  }
}

const fake = new FakeBackend();
window.__vorlaneFake = fake;
window.__vorlaneFakeData = fakeData;
window.__vorlaneFakeSetup?.(fake, fakeData);
if (new URLSearchParams(location.search).get("harness") === "charts") startChartGallery(fake.client);
else startApp(fake.client);
