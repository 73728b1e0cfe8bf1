import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { prepareBandWorkers } from '../../export/bandExport';
import { Modal } from '../Modal';
import {
  defaultExportOptions,
  formatRows,
  resolutionButtons,
  showsArea,
  showsResolution,
  type ExportAreaChoice,
  type ExportFormat,
  type ExportOptions,
  type ExportResolution,
  type FrameExportKind,
} from '../../export/exportOptions';

export interface ExportDialogProps {
  hasSelection: boolean;
  frameCount: number;
  onExport: (format: ExportFormat, area: ExportAreaChoice, resolution: ExportResolution) => void | Promise<void>;
  onExportFrames: (kind: FrameExportKind, resolution: ExportResolution) => void | Promise<void>;
  onClose: () => void;
}

export interface OptionRowProps {
  label: string;
  sub?: string;
  selected: boolean;
  onClick: () => void;
}

/** The dialog's radio-style row. */
export function OptionRow({ label, sub, selected, onClick }: OptionRowProps) {
  return (
    <button
      type="button"
      className="export-option"
      role="radio"
      aria-checked={selected}
      onClick={onClick}
      style={{
        width: '100%',
        display: 'flex',
        alignItems: 'center',
        gap: 'var(--space-3)',
        padding: '8px 10px',
        borderRadius: 'var(--radius-sm)',
        textAlign: 'left',
        background: selected ? 'var(--accent-subtle)' : 'var(--bg-input)',
        border: `1px solid ${selected ? 'var(--accent-border)' : 'var(--border)'}`,
        cursor: 'pointer',
      }}
    >
      <span
        aria-hidden="true"
        style={{
          width: 12,
          height: 12,
          borderRadius: '50%',
          boxSizing: 'border-box',
          border: `2px solid ${selected ? 'var(--accent)' : 'var(--border-strong)'}`,
          background: selected ? 'var(--accent)' : 'transparent',
          flexShrink: 0,
        }}
      />
      <span style={{ fontSize: 'var(--text-sm)', color: 'var(--text-primary)' }}>{label}</span>
      {sub ? <span style={{ fontSize: 'var(--text-xs)', color: 'var(--text-tertiary)', marginLeft: 'auto' }}>{sub}</span> : null}
    </button>
  );
}

function Section({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div>
      <div className="prop-label" style={{ marginBottom: 'var(--space-3)' }}>
        {label}
      </div>
      {children}
    </div>
  );
}

const NO_CLOSE_KEYS: readonly string[] = [];

const column: CSSProperties = { display: 'flex', flexDirection: 'column', gap: 'var(--space-2)' };
const row: CSSProperties = { display: 'flex', gap: 'var(--space-2)' };

/**
 * The export dialog. The App mounts it afresh on every opening, so the
 * choice starts from the defaults each time.
 */
export function ExportDialog({ hasSelection, frameCount, onExport, onExportFrames, onClose }: ExportDialogProps) {
  const [options, setOptions] = useState<ExportOptions>(defaultExportOptions);
  const [busy, setBusy] = useState(false);
  // A ref as well as state: two clicks in one frame must not both start an export.
  const running = useRef(false);
  const set = (patch: Partial<ExportOptions>) => setOptions((o) => ({ ...o, ...patch }));
  const { format, area, resolution } = options;
  // "Selection only" shows as chosen only while there is a selection to export.
  const selectionChosen = area === 'selection' && hasSelection;
  // The picture's painters start while a choice is made.
  useEffect(() => prepareBandWorkers(), []);

  const run = (job: () => void | Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    let result: void | Promise<void>;
    try {
      result = job();
    } catch {
      result = undefined;
    }
    // A failed export leaves the dialog open with its choice and no message.
    void Promise.resolve(result)
      .catch(() => undefined)
      .finally(() => {
        running.current = false;
        setBusy(false);
      });
  };

  return (
    // The dialog ignores Escape; like every dialog it keeps the other keys from the drawing.
    <Modal title="Export" width={340} onClose={onClose} closeKeys={NO_CLOSE_KEYS} className="export-dialog" busy={busy}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 'var(--space-5)' }}>
        <Section label="Export as">
          <div style={column} role="radiogroup" aria-label="Export as">
            {formatRows.map((r) => (
              <OptionRow key={r.format} label={r.label} sub={r.sub} selected={format === r.format} onClick={() => set({ format: r.format })} />
            ))}
          </div>
        </Section>
        {showsResolution(format) ? (
          <Section label="Resolution">
            <div style={row}>
              {resolutionButtons.map((b) => {
                const chosen = b.value === resolution;
                return (
                  <button
                    key={b.value}
                    type="button"
                    className="btn"
                    aria-pressed={chosen}
                    onClick={() => set({ resolution: b.value })}
                    style={{
                      flex: 1,
                      display: 'flex',
                      flexDirection: 'column',
                      alignItems: 'center',
                      height: 'auto',
                      padding: '7px 0',
                      ...(chosen ? { background: 'var(--accent)', color: '#fff', borderColor: 'transparent' } : {}),
                    }}
                  >
                    <span>{`${b.value}x`}</span>
                    <span style={{ fontSize: 'var(--text-xs)', opacity: 0.75 }}>{b.caption}</span>
                  </button>
                );
              })}
            </div>
          </Section>
        ) : null}
        {showsArea(format) ? (
          <Section label="Area">
            <div style={column} role="radiogroup" aria-label="Area">
              <OptionRow label="Full canvas" selected={!selectionChosen} onClick={() => set({ area: 'full' })} />
              {hasSelection ? <OptionRow label="Selection only" selected={selectionChosen} onClick={() => set({ area: 'selection' })} /> : null}
            </div>
          </Section>
        ) : null}
        <button
          type="button"
          className="btn btn-primary"
          disabled={busy}
          onClick={() => run(() => onExport(format, area, resolution))}
          style={{ width: '100%', height: 32, justifyContent: 'center', textAlign: 'center' }}
        >
          {`Export ${format.toUpperCase()}`}
        </button>
        {frameCount > 0 ? (
          <div style={{ borderTop: '1px solid var(--border)', paddingTop: 'var(--space-4)' }}>
            <div className="prop-label" style={{ marginBottom: 'var(--space-3)' }}>
              {`Frames / slides (${frameCount})`}
            </div>
            <div style={row}>
              {(['png', 'pdf', 'pptx'] as const).map((kind) => (
                <button
                  key={kind}
                  type="button"
                  className="btn"
                  disabled={busy}
                  onClick={() => run(() => onExportFrames(kind, resolution))}
                  style={{ flex: 1, justifyContent: 'center', textAlign: 'center' }}
                >
                  {kind === 'png' && format === 'png' ? `PNG (${resolution}x)` : kind.toUpperCase()}
                </button>
              ))}
            </div>
            <div style={{ fontSize: 'var(--text-xs)', color: 'var(--text-tertiary)', marginTop: 'var(--space-2)' }}>
              One slide per frame, in frame order.
            </div>
          </div>
        ) : null}
      </div>
    </Modal>
  );
}
