import type { MenuItem } from "../controls/ContextMenu";
import type { ExplorerNode } from "./nodes";

// The items of a node's context menu, by kind, in order.

export interface NodeMenuActions {
  canRun: boolean;
  /** The registry's newer version of this provider, or null. */
  updateTo: string | null;
  copy(node: ExplorerNode): void;
  insert(text: string): void;
  update(provider: ExplorerNode): void;
  generateSelect(resource: ExplorerNode): void;
  describe(resource: ExplorerNode): void;
  generateMethod(method: ExplorerNode): void;
}

/** The node's menu items; an empty list means the node opens no menu. */
export function nodeMenuItems(node: ExplorerNode, a: NodeMenuActions): MenuItem[] {
  const copy = (label: string): MenuItem => ({ label, onSelect: () => a.copy(node) });
  switch (node.kind) {
    case "provider":
      return [
        ...(a.updateTo !== null ? [{ label: `Update to ${a.updateTo}`, disabled: !a.canRun, onSelect: () => a.update(node) }] : []),
        copy("Copy name"),
      ];
    case "service":
      return [copy("Copy qualified name")];
    case "resource":
      return [
        { label: "Generate SELECT", onSelect: () => a.generateSelect(node) },
        copy("Copy qualified name"),
        { label: "DESCRIBE EXTENDED", disabled: !a.canRun, onSelect: () => a.describe(node) },
      ];
    case "method":
      return [
        ...(node.verb ? [{ label: `Generate ${node.verb} statement`, onSelect: () => a.generateMethod(node) }] : []),
        copy("Copy qualified name"),
      ];
    case "field":
    case "param":
      return [{ label: "Insert into editor", onSelect: () => a.insert(node.label) }, copy("Copy name")];
    default:
      return [];
  }
}
