import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { FakeBackend } from "../backend/fakeClient";
import type { LibraryIndex } from "../backend/types";
import { flushPromises, renderHookWithBackend, renderWithBackend } from "../testing/renderWithBackend";
import { LibraryPanel, type LibraryPanelProps } from "./LibraryPanel";
import { libraryEntry } from "./testEntries";
import { useLibraryIndex, type LibrarySource } from "./useLibraryIndex";

const index = (fromCache = false): LibraryIndex => ({
  buildId: "b1",
  fromCache,
  entries: [
    libraryEntry("aws/s3/public", { title: "Public buckets", description: "Buckets anyone can read", providers: ["aws"], tags: ["security"], verb: "select", requiredParams: ["region"] }),
    libraryEntry("github/repos/stale", { title: "Stale repositories", providers: ["github"], tags: ["inventory"], mutation: true, status: "preview" }),
    libraryEntry("okta/users/all", { title: "All users", providers: ["okta"], tags: ["inventory"] }),
  ],
});

const source = (fields: Partial<LibrarySource> = {}): LibrarySource => ({ index: index(), error: null, loading: false, refresh: vi.fn(), ...fields });

function show(props: Partial<LibraryPanelProps> = {}, fake = new FakeBackend()) {
  const all: LibraryPanelProps = { library: source(), installed: ["aws", "github"], onOpenStatement: vi.fn(), onAddProvider: vi.fn(), ...props };
  const view = renderWithBackend(<LibraryPanel {...all} />, fake);
  return { ...view, props: all, fake, update: (more: Partial<LibraryPanelProps>) => view.rerender(<LibraryPanel {...all} {...more} />) };
}

const count = () => screen.getByRole("status").textContent;
const groupNames = () => screen.queryAllByRole("group").map((g) => g.getAttribute("aria-label"));

describe("LibraryPanel list", () => {
  test("installed-only at first; unticking shows every entry with its badges", () => {
    show();
    expect(count()).toBe("2 of 3");
    expect(groupNames()).toEqual(["Security", "Inventory"]);
    fireEvent.click(screen.getByRole("checkbox", { name: "Installed providers only" }));
    expect(count()).toBe("3 of 3");
    const inventory = screen.getByRole("group", { name: "Inventory" });
    expect(within(inventory).getByText("2")).toBeTruthy();
    const okta = inventory.querySelector('[data-entry="okta/users/all"]')!;
    expect(okta.textContent).toBe("All usersoktanot installed");
    expect(inventory.querySelector('[data-entry="github/repos/stale"]')!.textContent).toBe("Stale repositoriesgithubmutationpreview");
  });

  test.each([
    ["the index is empty", { index: { entries: [], buildId: "", fromCache: false } }, [], "", "The library has no entries."],
    ["nothing is installed", {}, [], "", "The library has nothing for the providers that are installed. Untick the box to see all of it."],
    ["the search finds nothing", {}, ["aws"], "zzz", "Nothing matches."],
  ])("when %s the list says so", (_name, library, installed, search, text) => {
    show({ library: source(library), installed });
    if (search) fireEvent.change(screen.getByRole("textbox", { name: "Search the library" }), { target: { value: search } });
    expect(screen.getByText(text)).toBeTruthy();
  });

  test("search narrows the list; Escape empties it", () => {
    show();
    const box = screen.getByRole("textbox", { name: "Search the library" });
    fireEvent.change(box, { target: { value: "  PUBLIC " } });
    expect(count()).toBe("1 of 3");
    fireEvent.keyDown(box, { key: "Escape" });
    expect((box as HTMLInputElement).value).toBe("");
  });

  test("before the index: fetching, or the error; the cache note; refresh", () => {
    const refresh = vi.fn();
    const { update } = show({ library: source({ index: null, loading: true, refresh }) });
    expect(screen.getByText("Fetching the library")).toBeTruthy();
    update({ library: source({ index: null, error: "The query library could not be reached, and there is no earlier copy to show." }) });
    expect(screen.getByText(/could not be reached, and there is no earlier copy/).className).toContain("text-danger");
    expect(count()).toBe("0 of 0");
    update({ library: source({ index: index(true), error: "later failure", refresh }) });
    expect(screen.getByText("The library could not be reached. This is the copy kept from an earlier time.")).toBeTruthy();
    expect(screen.queryByText("later failure")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Fetch the library again" }));
    expect(refresh).toHaveBeenCalled();
  });
});

describe("LibraryPanel document", () => {
  const entryDocument = {
    id: "aws/s3/public",
    markdown: "Finds buckets.\n\n```sql\nSELECT name FROM aws.s3.buckets WHERE region = '{{ region }}';\n```\n\nAlso:\n\n```sql\nSHOW SERVICES IN aws;\n```",
    statement: "SELECT name FROM aws.s3.buckets WHERE region = '{{ region }}';",
  };

  test("choosing an entry fetches its document; Open in editor opens the statement with its heading", async () => {
    const fake = new FakeBackend().reply("library_document", entryDocument);
    const { props } = show({}, fake);
    expect(screen.getByText(/Choose an entry to see what it does/)).toBeTruthy();
    fireEvent.click(screen.getByText("Public buckets"));
    expect(screen.getByText("Fetching the entry")).toBeTruthy();
    const open = screen.getAllByRole("button", { name: /Open in editor/ })[0] as HTMLButtonElement;
    expect(open.disabled).toBe(true);
    await screen.findByText("Finds buckets.");
    expect(fake.callsOf("library_document")[0].args).toEqual({ id: "aws/s3/public" });
    const facts = document_facts();
    expect(facts).toEqual(["Entry", "aws/s3/public", "Providers", "aws", "To fill in", "region", "Kind", "select, stable"]);
    fireEvent.click(screen.getAllByRole("button", { name: /Open in editor/ })[0]);
    expect(props.onOpenStatement).toHaveBeenLastCalledWith(
      "-- Public buckets (query library: aws/s3/public)\n-- Replace each {{name}} before running: region.\nSELECT name FROM aws.s3.buckets WHERE region = '{{ region }}';\n",
    );
    // Each SQL block of the document opens its own code the same way.
    const blockButtons = screen.getAllByRole("button", { name: "Open in editor" });
    fireEvent.click(blockButtons.at(-1)!);
    expect(props.onOpenStatement).toHaveBeenLastCalledWith("-- Public buckets (query library: aws/s3/public)\nSHOW SERVICES IN aws;\n");
    // Clicking the selected entry again asks nothing.
    fireEvent.click(screen.getByText("Public buckets", { selector: "span" }));
    expect(fake.callsOf("library_document")).toHaveLength(1);
  });

  test("a failed document keeps Open disabled and lists the required parameters; missing providers offer Add provider", async () => {
    const fake = new FakeBackend().fail("library_document", { kind: "internal", message: "The query library entry aws/s3/public could not be fetched." });
    const { props } = show({ installed: ["github"] }, fake);
    fireEvent.click(screen.getByRole("checkbox", { name: "Installed providers only" }));
    fireEvent.click(screen.getByText("Public buckets"));
    await screen.findByText("The query library entry aws/s3/public could not be fetched.");
    expect((screen.getByRole("button", { name: /Open in editor/ }) as HTMLButtonElement).disabled).toBe(true);
    expect(document_facts()).toContain("region");
    expect(screen.getByText(/This needs/).textContent).toBe("This needs aws, which is not installed.");
    fireEvent.click(screen.getByRole("button", { name: "Add provider" }));
    expect(props.onAddProvider).toHaveBeenCalled();
  });

  test("a second choice before the first document arrives shows only the second", async () => {
    const fake = new FakeBackend();
    const first = fake.hold("library_document");
    const { update } = show({}, fake);
    fireEvent.click(screen.getByText("Public buckets"));
    fake.handle("library_document", (args) => ({ id: args.id, markdown: "Second document", statement: null }));
    fireEvent.click(screen.getByText("Stale repositories"));
    await screen.findByText("Second document");
    await act(async () => first.resolve({ ...entryDocument, markdown: "First document" }));
    expect(screen.queryByText("First document")).toBeNull();
    // The selection stays while the search hides it, and falls back when a refresh removes it.
    fireEvent.change(screen.getByRole("textbox", { name: "Search the library" }), { target: { value: "buckets" } });
    expect(screen.getByText("Second document")).toBeTruthy();
    update({ library: source({ index: { ...index(), entries: index().entries.slice(0, 1) } }) });
    expect(screen.getByText(/Choose an entry to see what it does/)).toBeTruthy();
  });
});

describe("LibraryPanel at scale", () => {
  // Titles sort as the index lists them, all in one group.
  const many = (count: number): LibraryIndex => ({
    buildId: "big",
    fromCache: false,
    entries: Array.from({ length: count }, (_, i) =>
      libraryEntry(`aws/big/e${i}`, { title: `Entry ${String(i).padStart(5, "0")}`, providers: ["aws"], tags: ["security"] }),
    ),
  });
  const drawnTitles = () => [...document.querySelectorAll("[data-entry]")].map((row) => row.querySelector("span.truncate")?.textContent);

  test("only the rows in view are drawn, the scroll bar is every row's, and the count has no digit grouping", () => {
    show({ library: source({ index: many(12_345) }) });
    expect(count()).toBe("12345 of 12345");
    expect(within(screen.getByRole("group", { name: "Security" })).getByText("12345")).toBeTruthy();
    const drawn = drawnTitles();
    expect(drawn.length).toBeGreaterThan(10);
    expect(drawn.length).toBeLessThan(100);
    expect(drawn[0]).toBe("Entry 00000");
    const group = screen.getByRole("group", { name: "Security" });
    expect(parseFloat(group.style.height)).toBeGreaterThanOrEqual(12_345 * 44);

    // Scrolled to the 6,000th row: the rows there are drawn at their own place, the first are not.
    const list = group.parentElement!.parentElement!;
    Object.defineProperty(list, "scrollTop", { configurable: true, value: 26 + 6_000 * 44 });
    fireEvent.scroll(list);
    const scrolled = drawnTitles();
    expect(scrolled).toContain("Entry 06000");
    expect(scrolled).not.toContain("Entry 00000");
    expect(scrolled.length).toBeLessThan(100);
    const row = document.querySelector('[data-entry="aws/big/e6000"]') as HTMLElement;
    expect(parseFloat(row.style.top)).toBe(26 + 6_000 * 44);
  });

  test("a search narrows the drawn rows and the count", () => {
    show({ library: source({ index: many(3_000) }) });
    fireEvent.change(screen.getByRole("textbox", { name: "Search the library" }), { target: { value: "ENTRY 0299" } });
    expect(count()).toBe("11 of 3000");
    expect(drawnTitles()).toEqual(["Entry 00299", ...Array.from({ length: 10 }, (_, i) => `Entry 0299${i}`)]);
  });
});

describe("LibraryPanel header and notes", () => {
  const spinner = () => document.querySelector("[data-library] .animate-wb-spin");
  const refreshButton = () => screen.getByRole("button", { name: "Fetch the library again" }) as HTMLButtonElement;

  test("the spinner shows while a request runs, and Fetch stays enabled meanwhile", () => {
    const { update } = show({ library: source({ loading: true }) });
    expect(spinner()).not.toBeNull();
    expect(refreshButton().disabled).toBe(false);
    update({ library: source({ loading: false }) });
    expect(spinner()).toBeNull();
    expect(refreshButton().disabled).toBe(false);
  });

  test("the cache note shows only for an answer from the cache", () => {
    const note = "The library could not be reached. This is the copy kept from an earlier time.";
    const { update } = show({ library: source({ index: index(false) }) });
    expect(screen.queryByText(note)).toBeNull();
    update({ library: source({ index: index(true) }) });
    expect(screen.getByText(note)).toBeTruthy();
  });

  test("several missing providers are named together, with are", async () => {
    const entries = [libraryEntry("x/multi", { title: "Across clouds", providers: ["okta", "aws", "azure"], tags: ["security"] })];
    show({ library: source({ index: { entries, buildId: "m", fromCache: false } }), installed: ["aws"] });
    fireEvent.click(screen.getByRole("checkbox", { name: "Installed providers only" }));
    fireEvent.click(screen.getByText("Across clouds"));
    expect(screen.getByText(/This needs/).textContent).toBe("This needs okta, azure, which are not installed.");
    await act(flushPromises);
  });
});

describe("LibraryPanel with two entries of one id", () => {
  const twins = (): LibraryIndex => ({
    buildId: "d",
    fromCache: false,
    entries: [
      libraryEntry("aws/s3/twin", { title: "First twin", description: "The first", providers: ["aws"], tags: ["security"], verb: "select" }),
      libraryEntry("aws/s3/twin", { title: "Second twin", description: "The second", providers: ["aws"], tags: ["security"], verb: "delete", status: "preview" }),
    ],
  });

  test("both are listed; each opens the shared document under its own title and facts; only the clicked one is current", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const fake = new FakeBackend().handle("library_document", (args) => ({ id: args.id, markdown: "The twin document", statement: "SELECT 1" }));
    show({ library: source({ index: twins() }) }, fake);
    const rows = () => [...document.querySelectorAll('[data-entry="aws/s3/twin"]')] as HTMLElement[];
    expect(rows().map((row) => row.getAttribute("aria-current"))).toEqual([null, null]);

    fireEvent.click(screen.getByText("Second twin"));
    await screen.findByText("The twin document");
    expect(rows().map((row) => row.getAttribute("aria-current"))).toEqual([null, "true"]);
    const view = document.querySelector("[data-library-entry]")!;
    expect(view.querySelector("h2")!.textContent).toBe("Second twin");
    expect(document_facts()).toEqual(["Entry", "aws/s3/twin", "Providers", "aws", "Kind", "delete, preview"]);

    fireEvent.click(screen.getByText("First twin"));
    await waitFor(() => expect(document.querySelector("[data-library-entry] h2")!.textContent).toBe("First twin"));
    expect(rows().map((row) => row.getAttribute("aria-current"))).toEqual(["true", null]);
    expect(document_facts()).toEqual(["Entry", "aws/s3/twin", "Providers", "aws", "Kind", "select, stable"]);
    expect(fake.callsOf("library_document").map((call) => call.args)).toEqual([{ id: "aws/s3/twin" }, { id: "aws/s3/twin" }]);
    // Keys told the two rows apart.
    expect(errors.mock.calls.flat().join(" ")).not.toMatch(/same key/);
    errors.mockRestore();
  });
});

function document_facts(): string[] {
  return [...document.querySelector("[data-library-entry] dl")!.children].map((el) => el.textContent ?? "");
}

describe("useLibraryIndex", () => {
  test("the first request does not refresh, later ones do; a superseded answer is ignored", async () => {
    const fake = new FakeBackend();
    const { result } = renderHookWithBackend(() => useLibraryIndex(), fake);
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(fake.callsOf("library_index").map((c) => c.args)).toEqual([{ refresh: false }]);
    const first = fake.hold("library_index");
    act(() => result.current.refresh());
    const second = fake.hold("library_index");
    act(() => result.current.refresh());
    await act(async () => first.resolve(index(true)));
    expect(result.current.loading).toBe(true);
    expect(result.current.index?.fromCache).toBe(false);
    await act(async () => second.reject({ kind: "internal", message: "offline" }));
    expect(result.current).toMatchObject({ loading: false, error: "offline" });
    expect(result.current.index).toEqual({ entries: [], buildId: "", fromCache: false });
    expect(fake.callsOf("library_index").map((c) => c.args.refresh)).toEqual([false, true, true]);
    await flushPromises();
  });
});
