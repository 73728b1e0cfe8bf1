import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { popoverPosition } from './placement';
import { useEscapeCloses } from '../useEscapeCloses';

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

function placePopover(row: HTMLElement | null, pop: HTMLElement | null) {
  if (!row || !pop) return;
  const r = row.getBoundingClientRect();
  pop.style.minWidth = `${r.width}px`;
  const at = popoverPosition(r, { width: pop.offsetWidth, height: pop.offsetHeight }, window.innerWidth, window.innerHeight);
  pop.style.left = `${at.left}px`;
  pop.style.top = `${at.top}px`;
  // Corrects for an ancestor that still carries a transform (a panel fading in places fixed boxes itself).
  const got = pop.getBoundingClientRect();
  if (got.left !== at.left || got.top !== at.top) {
    pop.style.left = `${2 * at.left - got.left}px`;
    pop.style.top = `${2 * at.top - got.top}px`;
  }
}

/** A row whose button opens a popover under it. */
export function DropdownRow({ label, varies = false, preview, children }: DropdownRowProps) {
  const [open, setOpen] = useState(false);
  const rowRef = useRef<HTMLDivElement>(null);
  const popRef = useRef<HTMLDivElement>(null);

  // The popover stands on the window, not in the panel (which scrolls and would clip it): it is
  // placed from its row after every render (the panel follows a moving selection) and scroll.
  useLayoutEffect(() => {
    if (open) placePopover(rowRef.current, popRef.current);
  });
  useEffect(() => {
    if (!open) return;
    const place = () => placePopover(rowRef.current, popRef.current);
    window.addEventListener('resize', place);
    document.addEventListener('scroll', place, true);
    return () => {
      window.removeEventListener('resize', place);
      document.removeEventListener('scroll', place, true);
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (!(e.target instanceof Node) || !rowRef.current?.contains(e.target)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown, true);
    return () => document.removeEventListener('mousedown', onDown, true);
  }, [open]);
  useEscapeCloses(open, () => setOpen(false));

  return (
    <div className="prop-row dropdown-row" ref={rowRef} style={{ position: 'relative' }}>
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
          ref={popRef}
          className="dropdown-popover"
          onClick={(e) => e.stopPropagation()}
          style={{
            position: 'fixed',
            // At least as wide as the row (set when placed), and as wide as what it holds (the strip's rows are narrower than a colour picker).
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
