import { useEffect, useRef, useState, type ReactNode } from 'react';

export function VariesBadge({ on, inRow = false }: { on: boolean; inRow?: boolean }) {
  if (!on) return null;
  return (
    <span
      className="varies-badge"
      style={{
        fontSize: 9,
        letterSpacing: inRow ? undefined : '0.04em',
        color: 'var(--text-tertiary)',
        border: '1px solid var(--border-strong)',
        borderRadius: 3,
        padding: '0 4px',
        marginLeft: inRow ? undefined : 'var(--space-2)',
        textTransform: 'none',
        fontWeight: 400,
      }}
    >
      varies
    </span>
  );
}

export interface DropdownRowProps {
  label: string;
  varies?: boolean;
  preview?: ReactNode;
  children: (close: () => void) => ReactNode;
}

/** A row whose button opens a popover under it. */
export function DropdownRow({ label, varies = false, preview, children }: DropdownRowProps) {
  const [open, setOpen] = useState(false);
  const rowRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (!(e.target instanceof Node) || !rowRef.current?.contains(e.target)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      setOpen(false);
    };
    document.addEventListener('mousedown', onDown, true);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('mousedown', onDown, true);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [open]);

  return (
    <div className="prop-row dropdown-row" ref={rowRef} style={{ position: 'relative', minWidth: 120 }}>
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        style={{
          width: '100%',
          height: 30,
          padding: '0 var(--space-3)',
          display: 'flex',
          alignItems: 'center',
          gap: 'var(--space-3)',
          borderRadius: 'var(--radius-sm)',
          background: 'var(--bg-input)',
          color: 'var(--text-secondary)',
          border: '1px solid ' + (open ? 'var(--accent-border)' : 'var(--border)'),
          cursor: 'pointer',
        }}
      >
        <span
          style={{
            fontSize: 'var(--text-xs)',
            textTransform: 'uppercase',
            letterSpacing: '0.06em',
            fontWeight: 600,
            color: 'var(--text-tertiary)',
            flexShrink: 0,
          }}
        >
          {label}
        </span>
        <VariesBadge on={varies} inRow />
        <span style={{ marginLeft: 'auto', display: 'flex', alignItems: 'center' }}>{preview}</span>
        <span style={{ fontSize: 9, color: 'var(--text-tertiary)' }}>{open ? '▲' : '▼'}</span>
      </button>
      {open && (
        <div
          className="dropdown-popover"
          onClick={(e) => e.stopPropagation()}
          style={{
            position: 'absolute',
            top: 'calc(100% + 4px)',
            left: 0,
            // At least as wide as the row, and as wide as what it holds (the strip's rows are narrower than a colour picker).
            minWidth: '100%',
            width: 'max-content',
            zIndex: 200,
            background: '#18181e',
            border: '1px solid #ffffff22',
            borderRadius: 8,
            boxShadow: '0 6px 18px #00000070',
            padding: 'var(--space-3)',
          }}
        >
          {children(() => setOpen(false))}
        </div>
      )}
    </div>
  );
}
