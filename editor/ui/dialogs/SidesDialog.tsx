import { useEffect, useRef, useState } from 'react';
import { DialogFooter } from './DialogFooter';
import { clampSides, maxSides, minSides, sidesPresets } from './dialogValues';

export interface SidesDialogProps {
  initial: number;
  onConfirm: (count: number) => void;
  onCancel: () => void;
}

const litButton = {
  color: 'var(--accent)',
  background: 'var(--accent-subtle)',
  border: '1px solid var(--accent-border)',
};
const plainButton = {
  color: 'var(--text-secondary)',
  background: 'var(--bg-input)',
  border: '1px solid var(--border)',
};

/** Body of the "Polygon — number of sides" dialog. */
export function SidesDialog({ initial, onConfirm, onCancel }: SidesDialogProps) {
  // The field keeps what is typed; the count is clamped only when it is used,
  // so "12" can be typed through its "1".
  const [text, setText] = useState(() => String(clampSides(initial)));
  const fieldRef = useRef<HTMLInputElement>(null);
  const count = clampSides(text);

  useEffect(() => {
    fieldRef.current?.focus();
  }, []);

  const confirm = () => onConfirm(clampSides(fieldRef.current?.value ?? text));

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 'var(--space-4)' }}>
      <div style={{ fontSize: 'var(--text-sm)', color: 'var(--text-secondary)' }}>
        How many sides? Then click the canvas and drag out from the centre.
      </div>
      <div style={{ display: 'flex', gap: 'var(--space-2)' }}>
        {sidesPresets.map((n) => (
          <button
            key={n}
            type="button"
            className="sides-preset"
            style={{
              flex: 1,
              height: 30,
              fontFamily: 'var(--font-mono)',
              fontSize: 'var(--text-sm)',
              borderRadius: 'var(--radius-sm)',
              cursor: 'pointer',
              ...(n === count ? litButton : plainButton),
            }}
            aria-pressed={n === count}
            onClick={() => setText(String(n))}
          >
            {n}
          </button>
        ))}
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-3)' }}>
        <span style={{ fontSize: 'var(--text-xs)', color: 'var(--text-tertiary)' }}>SIDES</span>
        <input
          ref={fieldRef}
          className="field field-mono"
          type="number"
          min={minSides}
          max={maxSides}
          aria-label="Sides"
          style={{ textAlign: 'center' }}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onBlur={() => setText(String(clampSides(text)))}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              confirm();
            }
          }}
        />
      </div>
      <DialogFooter onCancel={onCancel} onConfirm={confirm} confirmLabel={<>Use {count} sides</>} />
    </div>
  );
}
