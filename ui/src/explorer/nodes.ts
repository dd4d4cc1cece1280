import type {
  FieldInfo,
  MethodFieldInfo,
  MethodInfo,
  ProviderIcon,
  ProviderVersion,
  ResourceInfo,
  ServiceInfo,
} from "../backend/types";

// The explorer's tree nodes: what each registry record becomes, its id, its order and its tooltip.
// Node ids are read back by the editor's completion catalog (p:, s:, fg:, mg:, m:).

export type NodeKind =
  | "provider"
  | "service"
  | "resource"
  | "fieldsGroup"
  | "methodsGroup"
  | "field"
  | "method"
  | "inputsGroup"
  | "outputsGroup"
  | "param";

/** Where a node lives; names exactly as the engine gave them. */
export interface NodePath {
  provider: string;
  service?: string;
  resource?: string;
  method?: string;
}

export interface ExplorerNode {
  readonly id: string;
  readonly kind: NodeKind;
  readonly label: string;
  readonly detail: string;
  readonly title: string;
  readonly copyText: string | null;
  readonly expandable: boolean;
  readonly path: NodePath;
  readonly verb: string;
  readonly children?: readonly ExplorerNode[];
}

/** Returns the path's names joined by "." without quoting. */
export function pathKey(path: NodePath): string {
  return [path.provider, path.service, path.resource, path.method].filter((p) => p !== undefined).join(".");
}

const compareNames = (a: string, b: string) => a.localeCompare(b);

/** Returns `items` sorted by name with the locale-aware comparison; equal names keep their order. */
export function sortByName<T extends { name: string }>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => compareNames(a.name, b.name));
}

function node(fields: Omit<ExplorerNode, "verb"> & { verb?: string }): ExplorerNode {
  return { verb: "", ...fields };
}

/** Provider nodes, sorted by name. */
export function providerNodes(providers: readonly ProviderVersion[]): ExplorerNode[] {
  return sortByName(providers).map((p) =>
    node({
      id: `p:${p.name}`,
      kind: "provider",
      label: p.name,
      detail: p.version,
      title: "",
      copyText: p.name,
      expandable: true,
      path: { provider: p.name },
    }),
  );
}

/** The service's detail: its title, unless the title only repeats the name (optionally with " api"). */
export function serviceDetail(name: string, title: string): string {
  const t = title.trim().toLowerCase();
  const n = name.toLowerCase();
  return t === "" || t === n || t === `${n} api` ? "" : title;
}

export function serviceNodes(provider: string, services: readonly ServiceInfo[]): ExplorerNode[] {
  return sortByName(services).map((s) => {
    const path = { provider, service: s.name };
    return node({
      id: `s:${pathKey(path)}`,
      kind: "service",
      label: s.name,
      detail: serviceDetail(s.name, s.title),
      title: s.description || s.title || pathKey(path),
      copyText: pathKey(path),
      expandable: true,
      path,
    });
  });
}

export function resourceNodes(provider: string, service: string, resources: readonly ResourceInfo[]): ExplorerNode[] {
  return sortByName(resources).map((r) => {
    const path = { provider, service, resource: r.name };
    return node({
      id: `r:${pathKey(path)}`,
      kind: "resource",
      label: r.name,
      detail: "",
      title: r.description || pathKey(path),
      copyText: pathKey(path),
      expandable: true,
      path,
    });
  });
}

/** The "Fields" and "Methods" groups under a resource, in that order. */
export function resourceGroups(path: NodePath): ExplorerNode[] {
  const key = pathKey(path);
  const group = (kind: NodeKind, prefix: string, label: string, title: string) =>
    node({ id: `${prefix}:${key}`, kind, label, detail: "", title, copyText: null, expandable: true, path });
  return [
    group("fieldsGroup", "fg", "Fields", `Columns of ${key}`),
    group("methodsGroup", "mg", "Methods", `Methods of ${key}`),
  ];
}

/** Field nodes in the engine's order. */
export function fieldNodes(path: NodePath, fields: readonly FieldInfo[]): ExplorerNode[] {
  const key = pathKey(path);
  return fields.map((f) =>
    node({
      id: `f:${key}:${f.name}`,
      kind: "field",
      label: f.name,
      detail: f.type,
      title: f.description || `${key}.${f.name}`,
      copyText: f.name,
      expandable: false,
      path,
    }),
  );
}

/** The method tooltip's second part: description, then the required parameters. */
export function methodTitle(method: MethodInfo): string {
  const required =
    method.requiredParams.length > 0 ? `Required: ${method.requiredParams.join(", ")}` : "No required parameters";
  return method.description ? `${method.description}\n${required}` : required;
}

export function methodNodes(path: NodePath, methods: readonly MethodInfo[]): ExplorerNode[] {
  return sortByName(methods).map((m) => {
    const methodPath = { ...path, method: m.name };
    return node({
      id: `m:${pathKey(methodPath)}`,
      kind: "method",
      label: m.name,
      detail: "",
      title: methodTitle(m),
      copyText: pathKey(methodPath),
      expandable: true,
      path: methodPath,
      verb: m.sqlVerb.toUpperCase(),
    });
  });
}

export const isInput = (f: MethodFieldInfo) => f.paramType.startsWith("input");

/** "required", "optional", "output", or the parameter type itself. */
export function paramLabel(paramType: string): string {
  if (paramType === "input_required") return "required";
  if (paramType === "input_optional") return "optional";
  if (paramType === "output") return "output";
  return paramType;
}

function paramRank(paramType: string): number {
  if (paramType === "input_required") return 0;
  if (paramType === "input_optional") return 1;
  return 2;
}

/** Required inputs, then optional inputs, then the rest; the engine's order within each. */
export function orderParams(fields: readonly MethodFieldInfo[]): MethodFieldInfo[] {
  return [...fields].sort((a, b) => paramRank(a.paramType) - paramRank(b.paramType));
}

function paramNode(methodPath: NodePath, f: MethodFieldInfo): ExplorerNode {
  const label = paramLabel(f.paramType);
  const detail = (isInput(f) ? [label, f.type] : [f.type]).filter((part) => part !== "").join(" ");
  return node({
    id: `mp:${pathKey(methodPath)}:${f.paramType}:${f.name}`,
    kind: "param",
    label: f.name,
    detail,
    title: f.description || `${f.name} (${label})`,
    copyText: f.name,
    expandable: false,
    path: methodPath,
  });
}

/** The "Inputs" and "Outputs" groups of a method, each carrying its parameter nodes. */
export function methodFieldGroups(methodPath: NodePath, fields: readonly MethodFieldInfo[]): ExplorerNode[] {
  const key = pathKey(methodPath);
  const ordered = orderParams(fields);
  const inputs = ordered.filter(isInput);
  const outputs = ordered.filter((f) => !isInput(f));
  const required = inputs.filter((f) => f.paramType === "input_required").length;
  return [
    node({
      id: `ig:${key}`,
      kind: "inputsGroup",
      label: "Inputs",
      detail: inputs.length === 0 ? "none" : `${inputs.length}, ${required} required`,
      title: `What ${key} takes: WHERE clause parameters and request fields`,
      copyText: null,
      expandable: inputs.length > 0,
      path: methodPath,
      children: inputs.map((f) => paramNode(methodPath, f)),
    }),
    node({
      id: `og:${key}`,
      kind: "outputsGroup",
      label: "Outputs",
      detail: outputs.length === 0 ? "none" : String(outputs.length),
      title: `What ${key} returns: the columns a statement can select`,
      copyText: null,
      expandable: outputs.length > 0,
      path: methodPath,
      children: outputs.map((f) => paramNode(methodPath, f)),
    }),
  ];
}

/** The row tooltip: an optional icon name line, the first line, and the title when it adds something. */
export function nodeTooltip(n: ExplorerNode, icon?: ProviderIcon): string {
  const firstParts =
    n.kind === "field" || n.kind === "param"
      ? [n.label, n.detail]
      : [n.kind === "method" ? n.verb : "", n.copyText ?? n.label, n.kind === "provider" ? n.detail : ""];
  const first = firstParts.filter((part) => part !== "").join(" ");
  const lines = [first];
  if (n.kind !== "provider" && n.title !== "" && n.title !== first && n.title !== n.copyText) lines.push(n.title);
  if (n.kind === "provider" && icon) lines.unshift(icon.displayName);
  return lines.join("\n");
}

/** The provider's icon from the `provider_icons` answer; only the answer's own keys count, so a
 * provider named like an object property ("constructor") has none. */
export function providerIcon(icons: Readonly<Record<string, ProviderIcon>>, name: string): ProviderIcon | undefined {
  return Object.hasOwn(icons, name) ? icons[name] : undefined;
}
