import { useEffect, useRef, useState } from 'react';
import { DialogFooter } from './DialogFooter';
import { parseScaleValue } from './dialogValues';

export interface ScaleDialogProps {
  onConfirm: (width: number, height: number) => void;
  onCancel: () => void;
}

const labelStyle = { fontSize: 'var(--text-xs)', color: 'var(--text-tertiary)', marginBottom: 'var(--space-1)' };

/** Body of the "Set as Scale Reference" dialog: the element's real width and height. */
export function ScaleDialog({ onConfirm, onCancel }: ScaleDialogProps) {
  const [widthText, setWidthText] = useState('');
  const [heightText, setHeightText] = useState('');
  const widthRef = useRef<HTMLInputElement>(null);
  const width = parseScaleValue(widthText);
  const height = parseScaleValue(heightText);
  const valid = width !== null && height !== null;

  useEffect(() => {
    widthRef.current?.focus();
  }, []);

  const confirm = () => {
    if (width !== null && height !== null) onConfirm(width, height);
  };
  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      confirm();
    }
  };
  const field = (label: string, value: string, set: (v: string) => void, ref?: React.Ref<HTMLInputElement>) => (
    <label style={{ flex: 1, display: 'flex', flexDirection: 'column' }}>
      <span style={labelStyle}>{label}</span>
      <input
        ref={ref}
        className="field field-mono"
        type="number"
        min={0}
        step="any"
        style={{ width: '100%', textAlign: 'center' }}
        value={value}
        onChange={(e) => set(e.target.value)}
        onKeyDown={onKeyDown}
      />
    </label>
  );

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 'var(--space-4)' }}>
      <div style={{ fontSize: 'var(--text-sm)', color: 'var(--text-secondary)', lineHeight: 1.6 }}>
        Enter this element's real width and height. Other elements then show approximate sizes on hover. No
        units — these are reference numbers, not precise measurements.
      </div>
      <div style={{ display: 'flex', gap: 'var(--space-3)' }}>
        {field('WIDTH', widthText, setWidthText, widthRef)}
        {field('HEIGHT', heightText, setHeightText)}
      </div>
      <DialogFooter onCancel={onCancel} onConfirm={confirm} confirmLabel="Set Scale" disabled={!valid} />
    </div>
  );
}
