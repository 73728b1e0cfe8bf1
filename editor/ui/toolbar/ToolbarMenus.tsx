// The toolbar's drop-down menus: the grid size and the background, and the catcher that closes a menu.
import { useState, type CSSProperties } from 'react';
import { backgroundColors } from '../../engine/core/tables';
import type { BackgroundKey } from '../../engine/core/types';

export const backgroundChoices: readonly { id: BackgroundKey; label: string }[] = [
  { id: 'quarn', label: 'Quarn' },
  { id: 'black', label: 'Black' },
  { id: 'grey', label: 'Grey' },
  { id: 'white', label: 'White' },
  { id: 'parchment', label: 'Parchment' },
  { id: 'blueprint', label: 'Blueprint' },
  { id: 'legal', label: 'Legal' },
];

export const gridSizeChoices: readonly number[] = [5, 10, 20, 50];

const catcherStyle: CSSProperties = { position: 'fixed', inset: 0, zIndex: 60, background: 'transparent' };

export const menuStyle: CSSProperties = {
  position: 'absolute',
  top: 36,
  right: 0,
  zIndex: 61,
  background: 'var(--bg-elevated)',
  border: '1px solid var(--border-strong)',
  borderRadius: 'var(--radius-sm)',
};

function BackgroundRow({ id, label, current, onPick }: { id: BackgroundKey; label: string; current: boolean; onPick(): void }) {
  const [hover, setHover] = useState(false);
  return (
    <button
      data-background={id}
      onClick={onPick}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 'var(--space-3)',
        width: '100%',
        padding: 'var(--space-2)',
        borderRadius: 'var(--radius-sm)',
        fontSize: 'var(--text-sm)',
        textAlign: 'left',
        color: current ? 'var(--text-primary)' : 'var(--text-secondary)',
        background: hover ? 'var(--bg-hover)' : 'transparent',
      }}
    >
      <span
        style={{
          width: 16,
          height: 16,
          flexShrink: 0,
          borderRadius: 3,
          background: backgroundColors[id],
          border: current ? '2px solid var(--accent)' : '1px solid var(--border-strong)',
        }}
      />
      {label}
    </button>
  );
}

export function MenuCatcher({ name, onClose }: { name: string; onClose(): void }) {
  return <div data-catcher={name} style={catcherStyle} onClick={onClose} />;
}

interface GridSizeMenuProps {
  gridSize: number;
  onGridSize(size: number): void;
  onClose(): void;
}

export function GridSizeMenu({ gridSize, onGridSize, onClose }: GridSizeMenuProps) {
  return (
    <>
      <MenuCatcher name="grid" onClose={onClose} />
      <div className="fade-in" data-menu="grid-size" style={{ ...menuStyle, padding: 'var(--space-2)', minWidth: 110 }}>
        <div className="prop-label">Grid size</div>
        {gridSizeChoices.map((size) => (
          <button
            key={size}
            onClick={() => {
              onGridSize(size);
              onClose();
            }}
            style={{
              display: 'block',
              width: '100%',
              textAlign: 'left',
              padding: 'var(--space-2) var(--space-3)',
              borderRadius: 'var(--radius-sm)',
              fontSize: 'var(--text-sm)',
              fontFamily: 'var(--font-mono)',
              color: size === gridSize ? 'var(--accent)' : 'var(--text-secondary)',
              background: size === gridSize ? 'var(--accent-subtle)' : 'transparent',
            }}
          >
            {size} px
          </button>
        ))}
      </div>
    </>
  );
}

interface BackgroundMenuProps {
  background: BackgroundKey;
  onBackground(key: BackgroundKey): void;
  onClose(): void;
}

export function BackgroundMenu({ background, onBackground, onClose }: BackgroundMenuProps) {
  return (
    <>
      <MenuCatcher name="background" onClose={onClose} />
      <div className="fade-in" data-menu="background" style={{ ...menuStyle, padding: 'var(--space-3)', width: 150 }}>
        <div className="prop-label">Background</div>
        {backgroundChoices.map((c) => (
          <BackgroundRow
            key={c.id}
            id={c.id}
            label={c.label}
            current={c.id === background}
            onPick={() => {
              onBackground(c.id);
              onClose();
            }}
          />
        ))}
      </div>
    </>
  );
}
