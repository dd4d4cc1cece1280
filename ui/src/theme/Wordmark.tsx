/** The product's wordmark, drawn in the accent colour, named "Vorlane" for assistive technology. */
export function Wordmark({ className }: { className?: string }) {
  return (
    <svg
      viewBox="0 0 92 20"
      height={20}
      role="img"
      aria-label="Vorlane"
      className={["text-accent", className].filter(Boolean).join(" ")}
    >
      <path d="M2 4l5 12 5-12" fill="none" stroke="currentColor" strokeWidth={2.6} strokeLinejoin="round" strokeLinecap="round" />
      <text x="17" y="15.5" fill="currentColor" fontSize="15" fontWeight="600" fontFamily="var(--font-sans)" letterSpacing="0.3">
        vorlane
      </text>
    </svg>
  );
}
