import type { ProviderIcon } from "../backend/types";
import type { NodeKind } from "./nodes";

const BADGES: Partial<Record<NodeKind, { text: string; label: string; className: string }>> = {
  provider: { text: "P", label: "Provider", className: "bg-brand text-on-brand" },
  service: { text: "S", label: "Service", className: "bg-brand-light text-on-brand" },
  resource: { text: "R", label: "Resource", className: "border border-accent text-accent" },
  fieldsGroup: { text: "F", label: "Fields: the columns of the resource", className: "text-ink-muted" },
  methodsGroup: { text: "M", label: "Methods: what can be done to the resource", className: "text-ink-muted" },
  method: { text: "fn", label: "Method", className: "text-ink-muted" },
  inputsGroup: { text: "in", label: "Inputs: what a statement supplies", className: "text-ink-muted" },
  outputsGroup: { text: "out", label: "Outputs: the columns a statement can select", className: "text-ink-muted" },
};

/** A provider's icon when it has one, else the kind's letter badge; nothing for fields and parameters. */
export function NodeBadge({ kind, icon }: { kind: NodeKind; icon?: ProviderIcon }) {
  if (kind === "provider" && icon) {
    return (
      <img
        src={icon.dataUrl}
        alt=""
        draggable={false}
        className={["h-4 w-4 shrink-0 object-contain", icon.invertOnDark ? "wb-invert-on-dark" : ""].join(" ")}
      />
    );
  }
  const badge = BADGES[kind];
  if (!badge) return null;
  return (
    <span
      title={badge.label}
      aria-label={badge.label}
      role="img"
      className={`inline-flex h-4 min-w-4 shrink-0 items-center justify-center rounded-sm px-0.5 text-[9px] font-bold ${badge.className}`}
    >
      {badge.text}
    </span>
  );
}

/** The method's SQL verb, accent for SELECT and warn for every other verb. */
export function VerbBadge({ verb }: { verb: string }) {
  const colour = verb === "SELECT" ? "border-accent text-accent" : "border-warn text-warn";
  return (
    <span
      title={`SQL verb: ${verb}`}
      className={`inline-flex h-4 w-[46px] shrink-0 items-center justify-center rounded-sm border text-[9px] font-bold ${colour}`}
    >
      {verb}
    </span>
  );
}
