import { useRef, useState } from 'react';
import { parseHexColor } from './styleValues';

export const primarySwatches = ['#000000', '#ffffff', '#8b5cf6', '#ef4444', '#14b8a6', '#eab308'] as const;
export const secondarySwatches = [
  '#ef4444',
  '#f97316',
  '#eab308',
  '#22c55e',
  '#3b82f6',
  '#8b5cf6',
  '#000000',
  '#ffffff',
] as const;

export interface ColorPickerProps {
  current: string;
  recent: readonly string[];
  onPick: (color: string) => void;
}

interface EyeDropperResult {
  sRGBHex: string;
}
type EyeDropperCtor = new () => { open(): Promise<EyeDropperResult> };

function eyeDropper(): EyeDropperCtor | null {
  const ctor = (window as unknown as { EyeDropper?: EyeDropperCtor }).EyeDropper;
  return typeof ctor === 'function' ? ctor : null;
}

function Swatch({ color, size, lit, onPick }: { color: string; size: number; lit: boolean; onPick: (c: string) => void }) {
  return (
    <button
      type="button"
      className="swatch"
      title={color}
      aria-pressed={lit}
      onClick={() => onPick(color)}
      style={{
        width: size,
        height: size,
        padding: 0,
        borderRadius: '50%',
        background: color,
        cursor: 'pointer',
        flexShrink: 0,
        border: lit ? '2px solid var(--accent)' : '1px solid var(--border-strong)',
        boxShadow: color === '#ffffff' ? 'inset 0 0 0 1px var(--border)' : undefined,
      }}
    />
  );
}

// The picker is as wide as its row, and at least 184 px: eight 22-pixel swatches and their
// 1-pixel gaps fill that, and the hex field takes what the row leaves, never widening it.
const PICKER_MIN_WIDTH = 184;
const rowStyle = { display: 'flex', gap: 1, justifyContent: 'space-between' } as const;
const recentRowStyle = { display: 'flex', gap: 'var(--space-2)' } as const;

/** Swatches, recent colours, a hex field and, where the web view has one, the screen colour sampler. */
export function ColorPicker({ current, recent, onPick }: ColorPickerProps) {
  const [hex, setHex] = useState('');
  // The text as typed, cleared at once on a pick so a blur that follows picks nothing again.
  const typed = useRef('');
  const lit = current.toLowerCase();
  const Sampler = eyeDropper();

  const commitHex = () => {
    const color = parseHexColor(typed.current);
    if (!color) return;
    typed.current = '';
    setHex('');
    onPick(color);
  };
  const sample = async () => {
    if (!Sampler) return;
    try {
      const result = await new Sampler().open();
      const color = parseHexColor(result.sRGBHex);
      if (color) onPick(color);
    } catch {
      // Cancelled or refused: nothing changes.
    }
  };
  const row = (colors: readonly string[], size: number, style: React.CSSProperties = rowStyle) => (
    <div style={style}>
      {colors.map((c, i) => (
        <Swatch key={c + i} color={c} size={size} lit={c.toLowerCase() === lit} onPick={onPick} />
      ))}
    </div>
  );
  const recentShown = recent.slice(0, 5);

  return (
    <div className="color-picker" style={{ display: 'flex', flexDirection: 'column', gap: 'var(--space-3)', minWidth: PICKER_MIN_WIDTH }}>
      {recentShown.length > 0 && (
        <div>
          <div style={{ fontSize: 9, color: 'var(--text-secondary)', marginBottom: 4 }}>RECENT</div>
          {row(recentShown, 22, recentRowStyle)}
        </div>
      )}
      {row(primarySwatches, 28)}
      {row(secondarySwatches, 22)}
      <div style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)' }}>
        <span style={{ fontSize: 'var(--text-sm)', color: 'var(--text-tertiary)' }}>#</span>
        <input
          className="field field-mono"
          placeholder="rrggbb"
          aria-label="Hex colour"
          style={{ flex: 1, width: 0, minWidth: 0 }}
          value={hex}
          onChange={(e) => {
            typed.current = e.target.value;
            setHex(e.target.value);
          }}
          onBlur={commitHex}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              commitHex();
            }
          }}
        />
        {Sampler && (
          <button type="button" className="btn" title="Pick colour from screen" style={{ height: 24 }} onClick={sample}>
            ⊙
          </button>
        )}
      </div>
    </div>
  );
}
