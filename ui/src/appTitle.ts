export function appTitle(): string {
  return "Vorlane Workbench";
}
