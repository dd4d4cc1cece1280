import type { LinkTarget } from "../backend/types";
import type { CommandId } from "../menu/applicationMenus";
import type { ThemeChoice } from "../theme/themeChoice";
import type { FrameStore, ViewId } from "./frameStore";
import type { EditCommand } from "./pageEdit";

/** What the frame can do; `runFrameCommand` maps each menu command onto these. */
export interface FrameActions {
  newChat(): void;
  openSettings(section: "engine" | "model"): void;
  requestRestart(): void;
  closeWindow(): void;
  edit(command: EditCommand): void;
  showView(view: ViewId): void;
  goToResource(): void;
  refreshExplorer(): void;
  toggleSidebar(): void;
  chooseTheme(choice: ThemeChoice): void;
  run(): void;
  runSelection(): void;
  newTab(): void;
  addProvider(): void;
  checkUpdates(): void;
  openLink(link: LinkTarget): void;
  revealLog(): void;
  openAbout(): void;
}

/** Carries out one command of the menu table. */
export function runFrameCommand(id: CommandId, a: FrameActions): void {
  switch (id) {
    case "newChat": return a.newChat();
    case "openModelSettings": return a.openSettings("model");
    case "openSettings": return a.openSettings("engine");
    case "restartEngine":
    case "reloadCredentials": return a.requestRestart();
    case "exit": return a.closeWindow();
    case "undo":
    case "redo":
    case "cut":
    case "copy":
    case "selectAll": return a.edit(id);
    case "showChat": return a.showView("chat");
    case "showExplorer": return a.showView("explorer");
    case "showActivity": return a.showView("activity");
    case "showLibrary": return a.showView("library");
    case "goToResource": return a.goToResource();
    case "refreshExplorer": return a.refreshExplorer();
    case "toggleSidebar": return a.toggleSidebar();
    case "themeSystem": return a.chooseTheme("system");
    case "themeLight": return a.chooseTheme("light");
    case "themeDark": return a.chooseTheme("dark");
    case "run": return a.run();
    case "runSelection": return a.runSelection();
    case "newTab": return a.newTab();
    case "addProvider": return a.addProvider();
    case "checkUpdates": return a.checkUpdates();
    case "openDocs": return a.openLink("docs");
    case "openQueryLibrary": return a.openLink("queryLibrary");
    case "reportIssue": return a.openLink("issues");
    case "showLog": return a.revealLog();
    case "about": return a.openAbout();
  }
}

/** The frame's actions: the store's commands, and the theme, which lives outside it. */
export function frameActions(store: FrameStore, chooseTheme: (choice: ThemeChoice) => void): FrameActions {
  return {
    newChat: store.newChat,
    openSettings: store.openSettings,
    requestRestart: store.requestRestart,
    closeWindow: store.closeWindow,
    edit: store.edit,
    showView: store.showView,
    goToResource: store.goToResource,
    refreshExplorer: store.refreshExplorer,
    toggleSidebar: store.toggleSidebar,
    chooseTheme,
    run: store.runActiveEditor,
    runSelection: store.runSelection,
    newTab: store.newTab,
    addProvider: store.addProvider,
    checkUpdates: store.checkUpdates,
    openLink: store.openLink,
    revealLog: store.revealLog,
    openAbout: store.openAbout,
  };
}
