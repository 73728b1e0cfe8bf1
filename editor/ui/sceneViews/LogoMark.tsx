export interface LogoMarkProps {
  size?: number;
  opacity?: number;
}

/** The program's hexagon mark. */
export function LogoMark({ size = 22, opacity = 1 }: LogoMarkProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      opacity={opacity}
      aria-hidden="true"
      className="logo-mark"
    >
      <path d="M12 2l9 5v10l-9 5-9-5V7z" stroke="var(--accent)" strokeWidth={1.6} />
      <path d="M12 7v10M7.5 9.5l9 5" stroke="var(--accent)" strokeWidth={1.6} />
    </svg>
  );
}
