import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { shortcutSections } from './commands';
import { Modal } from './Modal';

const keyCapStyle: CSSProperties = {
  fontFamily: 'var(--font-mono)',
  fontSize: 11,
  background: 'var(--bg-input)',
  border: '1px solid var(--border)',
  borderRadius: 4,
  padding: '2px 6px',
  color: 'var(--text-primary)',
  whiteSpace: 'nowrap',
};

/** One key drawn as a keyboard key. */
export function KeyCap({ children }: { children: string }) {
  return <kbd style={keyCapStyle}>{children}</kbd>;
}

const HELP_CLOSE_KEYS: readonly string[] = ['Escape', '?'];

export interface ShortcutHelpProps {
  onClose(): void;
}

/**
 * Whether rows lie below the visible part of a scrolling box. Overlay scroll bars show nothing
 * until scrolled, so the box fades out at its bottom edge while this holds.
 */
function useMoreBelow() {
  const ref = useRef<HTMLDivElement>(null);
  const [more, setMore] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const update = () => setMore(el.scrollTop + el.clientHeight < el.scrollHeight - 1);
    update();
    el.addEventListener('scroll', update, { passive: true });
    // The box follows the window; its rows change height once the key caps' face has loaded.
    const sized = new ResizeObserver(update);
    sized.observe(el);
    for (const child of el.children) sized.observe(child);
    return () => {
      el.removeEventListener('scroll', update);
      sized.disconnect();
    };
  }, []);
  return { ref, more };
}

/** The "Keyboard shortcuts" dialog, read from the command table. */
export function ShortcutHelp({ onClose }: ShortcutHelpProps) {
  const body = useMoreBelow();
  return (
    // "?" opened it, so "?" closes it again; the dialog keeps every other key.
    <Modal title="Keyboard shortcuts" width={560} onClose={onClose} closeKeys={HELP_CLOSE_KEYS}>
      <div ref={body.ref} className={body.more ? 'help-body more-below' : 'help-body'}>
        {shortcutSections.map((section) => (
          <section key={section.title}>
            <div className="prop-label" style={{ marginBottom: 'var(--space-3)', color: 'var(--text-tertiary)' }}>
              {section.title}
            </div>
            <div style={{ display: 'flex', flexDirection: 'column', gap: 'var(--space-2)' }}>
              {section.rows.map((row) => (
                <div
                  key={row.keys}
                  style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 'var(--space-3)' }}
                >
                  <span style={{ fontSize: 'var(--text-sm)', color: 'var(--text-secondary)' }}>{row.action}</span>
                  <KeyCap>{row.keys}</KeyCap>
                </div>
              ))}
            </div>
          </section>
        ))}
      </div>
    </Modal>
  );
}
