import type { ReactNode } from "react";

export interface IconProps {
  /** Extra classes: colours and margins. */
  className?: string;
  /** With a title the icon is an image of that name; without one it is hidden from assistive technology. */
  title?: string;
}

/** The base of every icon: a 16-unit drawing shown at 14 px, stroked in the current colour. */
export function Icon({ className, title, children }: IconProps & { children: ReactNode }) {
  return (
    <svg
      viewBox="0 0 16 16"
      width={14}
      height={14}
      fill="none"
      stroke="currentColor"
      strokeWidth={1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      className={["inline-block shrink-0", className].filter(Boolean).join(" ")}
      role={title ? "img" : undefined}
      aria-label={title}
      aria-hidden={title ? undefined : true}
    >
      {title ? <title>{title}</title> : null}
      {children}
    </svg>
  );
}
