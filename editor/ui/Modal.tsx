import { useEffect, useRef, type ReactNode } from 'react';
import { lineIcons } from './icons';

export interface ModalProps {
  title: string;
  onClose: () => void;
  width?: number;
  /** Keys that close the dialog; every other key stays with it. Escape unless told. */
  closeKeys?: readonly string[];
  /** Extra style class of the panel. */
  className?: string;
  busy?: boolean;
  children?: ReactNode;
}

const ESCAPE_CLOSES: readonly string[] = ['Escape'];

// Open modals, newest last. Other views (the home screen) ask this before they
// act on a key, so one Escape never closes a dialog and the screen beneath it.
const openPanels: HTMLElement[] = [];

export function isModalOpen(): boolean {
  return openPanels.length > 0;
}

function insideModal(target: EventTarget | null): boolean {
  return target instanceof Node && openPanels.some((panel) => panel.contains(target));
}

const TABBABLE = 'a[href], button, input, select, textarea, [tabindex], [contenteditable="true"]';

/** What Tab may reach in `panel`, in document order: enabled, shown and not taken out of the order. */
function tabbables(panel: HTMLElement): HTMLElement[] {
  return Array.from(panel.querySelectorAll<HTMLElement>(TABBABLE)).filter(
    (el) => el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && (el as HTMLInputElement).type !== 'hidden' && el.getClientRects().length > 0,
  );
}

/** Tab and Shift+Tab go round the panel's own controls, never to the page behind the backdrop. */
function tabWithin(panel: HTMLElement, back: boolean) {
  const order = tabbables(panel);
  if (order.length === 0) {
    panel.focus({ preventScroll: true });
    return;
  }
  const at = order.indexOf(document.activeElement as HTMLElement);
  const next = at < 0 ? (back ? order.length - 1 : 0) : (at + (back ? -1 : 1) + order.length) % order.length;
  order[next].focus();
}

/** The one dialog frame of the interface: a dimmed backdrop and a centred panel. */
export function Modal({ title, onClose, width = 300, closeKeys = ESCAPE_CLOSES, className, busy, children }: ModalProps) {
  const panelRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const closeKeysRef = useRef(closeKeys);
  closeKeysRef.current = closeKeys;

  useEffect(() => {
    const panel = panelRef.current;
    if (!panel) return;
    openPanels.push(panel);
    // Where the focus was, to give it back when the dialog goes.
    const before = document.activeElement;
    // Keys meant for the dialog land in it, not on the drawing behind it.
    if (!panel.contains(document.activeElement)) panel.focus({ preventScroll: true });
    const onKey = (e: KeyboardEvent) => {
      if (closeKeysRef.current.includes(e.key)) {
        e.stopPropagation();
        e.preventDefault();
        closeRef.current();
        return;
      }
      if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) {
        e.preventDefault();
        e.stopPropagation();
        // Of two dialogs open at once, the newer one holds the focus.
        if (openPanels[openPanels.length - 1] === panel) tabWithin(panel, e.shiftKey);
        return;
      }
      // A key aimed elsewhere is kept from the engine and the editor's commands
      // while a dialog is up (Delete under "Clear canvas?" must not delete).
      if (!insideModal(e.target)) e.stopPropagation();
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      const i = openPanels.indexOf(panel);
      if (i >= 0) openPanels.splice(i, 1);
      // Unless the dialog's own action sent the focus somewhere else.
      const now = document.activeElement;
      const left = !now || now === document.body || panel.contains(now);
      if (left && before instanceof HTMLElement && before.isConnected) before.focus({ preventScroll: true });
    };
  }, []);

  return (
    <div
      className="modal-backdrop"
      style={{
        position: 'fixed',
        inset: 0,
        background: 'rgba(0,0,0,.6)',
        zIndex: 9000,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
      onClick={() => closeRef.current()}
    >
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        aria-busy={busy}
        className={className ? `fade-in ${className}` : 'fade-in'}
        style={{
          width,
          maxWidth: 'calc(100vw - 32px)',
          background: 'var(--bg-surface)',
          border: '1px solid var(--border-strong)',
          borderRadius: 'var(--radius-lg)',
          outline: 'none',
        }}
        onClick={(e) => e.stopPropagation()}
        // Keys typed in the dialog stop at it: they reach no window listener
        // (a close key was taken on the way down already).
        onKeyDown={(e) => e.stopPropagation()}
      >
        <div
          style={{
            display: 'flex',
            alignItems: 'center',
            padding: 'var(--space-4) var(--space-5)',
            borderBottom: '1px solid var(--border)',
          }}
        >
          <div style={{ flex: 1, fontWeight: 700, fontSize: 'var(--text-md)' }}>{title}</div>
          <button
            type="button"
            className="tool-btn"
            title="Close"
            aria-label="Close"
            style={{ width: 22, height: 22 }}
            onClick={() => closeRef.current()}
          >
            {lineIcons.close}
          </button>
        </div>
        <div style={{ padding: 'var(--space-5)' }}>{children}</div>
      </div>
    </div>
  );
}
