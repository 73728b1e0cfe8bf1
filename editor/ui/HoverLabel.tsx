export interface HoverDims {
  label: string;
  x: number;
  y: number;
}

/** The approximate real size of the element under the pointer, beside where the pointer entered it. */
export function HoverLabel({ dims }: { dims: HoverDims }) {
  return (
    <div
      className="hover-label"
      style={{
        position: 'fixed',
        left: dims.x + 14,
        top: dims.y + 14,
        zIndex: 997,
        pointerEvents: 'none',
        background: 'var(--bg-elevated)',
        border: '1px solid var(--border)',
        borderRadius: 6,
        padding: '3px 8px',
        fontSize: 'var(--text-xs)',
        fontFamily: 'var(--font-mono)',
        color: 'var(--text-secondary)',
        whiteSpace: 'nowrap',
      }}
    >
      {dims.label}
    </div>
  );
}
