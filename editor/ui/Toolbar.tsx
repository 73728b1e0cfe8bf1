import { useState, type CSSProperties, type MouseEvent } from 'react';
import { backgroundColors, lightBackgrounds } from '../engine/tables';
import type { BackgroundKey, GridMode, ToolId } from '../engine/types';
import { command, commandTitle, toolButtonTitle, toolButtons } from './commands';
import { lineIcons } from './icons';
import { openOutward, outwardLinks } from './links';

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

export interface ToolbarProps {
  tool: ToolId;
  onPick(tool: ToolId | 'image'): void;
  gridMode: GridMode;
  gridSize: number;
  onCycleGrid(): void;
  onGridSize(size: number): void;
  background: BackgroundKey;
  onBackground(key: BackgroundKey): void;
  snapEnabled: boolean;
  onToggleSnap(): void;
  theme: 'dark' | 'light';
  onToggleTheme(): void;
  onShare?(readOnly: boolean): void;
  onHome?(): void;
  canUndo: boolean;
  canRedo: boolean;
  onUndo(): void;
  onRedo(): void;
  onClear(): void;
  onExport(): void;
  isDesktop: boolean;
}

const barStyle: CSSProperties = {
  height: 'var(--toolbar-h)',
  background: 'var(--bg-surface)',
  borderBottom: '1px solid var(--border-subtle)',
  display: 'flex',
  alignItems: 'center',
  padding: '0 var(--space-4)',
  gap: 'var(--space-4)',
  position: 'relative',
  zIndex: 50,
  flexShrink: 0,
};

const catcherStyle: CSSProperties = { position: 'fixed', inset: 0, zIndex: 60, background: 'transparent' };

const menuStyle: CSSProperties = {
  position: 'absolute',
  top: 36,
  right: 0,
  zIndex: 61,
  background: 'var(--bg-elevated)',
  border: '1px solid var(--border-strong)',
  borderRadius: 'var(--radius-sm)',
};

const linkButtonStyle: CSSProperties = { height: 30, padding: '0 10px' };

const gridIcon = (mode: GridMode) => (mode === 'off' ? lineIcons.gridOff : mode === 'dot' ? lineIcons.gridDot : lineIcons.gridLine);

/** The 18-pixel logo: a hexagon on a corner with a vertical and a diagonal stroke inside. */
function ToolbarLogo() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="var(--text-tertiary)" strokeWidth={1.6} aria-hidden="true">
      <path d="M12 2.5l8.2 4.75v9.5L12 21.5l-8.2-4.75v-9.5z" strokeLinejoin="round" />
      <path d="M12 7v10M8.5 15l7-6" strokeLinecap="round" />
    </svg>
  );
}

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

/** The bar across the top: home, logo and name; the tools; the view, edit and export controls. */
export function Toolbar(props: ToolbarProps) {
  const { tool, gridMode, gridSize, background, snapEnabled, theme, isDesktop } = props;
  const [gridMenuOpen, setGridMenuOpen] = useState(false);
  const [bgMenuOpen, setBgMenuOpen] = useState(false);
  const bgIsLight = lightBackgrounds.includes(background);
  const otherTheme = theme === 'dark' ? 'light' : 'dark';

  const onGridContextMenu = (e: MouseEvent) => {
    e.preventDefault();
    setGridMenuOpen((open) => !open);
  };

  return (
    <div className="toolbar" style={barStyle}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)', minWidth: 150 }}>
        {props.onHome && (
          <button className="tool-btn" title="Home — all scenes" onClick={props.onHome}>
            {lineIcons.home}
          </button>
        )}
        <ToolbarLogo />
        <span style={{ fontSize: 'var(--text-md)', color: 'var(--text-secondary)', whiteSpace: 'nowrap' }}>Quarn Plotch</span>
      </div>

      <div style={{ flex: 1, display: 'flex', alignItems: 'center', justifyContent: 'center', gap: 'var(--space-1)' }}>
        {toolButtons.map((b, i) =>
          b === null ? (
            <div key={`sep${i}`} className="tool-sep" />
          ) : (
            <button
              key={b.id}
              data-tool={b.id}
              className={b.id === tool ? 'tool-btn active' : 'tool-btn'}
              title={toolButtonTitle(b)}
              onClick={() => props.onPick(b.id)}
            >
              {lineIcons[b.icon]}
            </button>
          ),
        )}
      </div>

      <div style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)' }}>
        <div style={{ position: 'relative' }}>
          <button
            className="tool-btn"
            data-control="grid"
            title={`Grid: ${gridMode} (${command('cycleGrid').keyText}) — right-click for size`}
            onClick={props.onCycleGrid}
            onContextMenu={onGridContextMenu}
          >
            {gridIcon(gridMode)}
          </button>
          {gridMenuOpen && (
            <>
              <div data-catcher="grid" style={catcherStyle} onClick={() => setGridMenuOpen(false)} />
              <div className="fade-in" data-menu="grid-size" style={{ ...menuStyle, padding: 'var(--space-2)', minWidth: 110 }}>
                <div className="prop-label">Grid size</div>
                {gridSizeChoices.map((size) => (
                  <button
                    key={size}
                    onClick={() => {
                      props.onGridSize(size);
                      setGridMenuOpen(false);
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
          )}
        </div>

        <button
          className={snapEnabled ? 'tool-btn active' : 'tool-btn'}
          data-control="snap"
          title={`Smart snap: ${snapEnabled ? 'on' : 'off'} (${command('toggleSmartSnap').keyText})`}
          onClick={props.onToggleSnap}
        >
          {lineIcons.magnet}
        </button>

        <div style={{ position: 'relative' }}>
          <button
            className="tool-btn"
            data-control="background"
            title={`Background (${background})`}
            onClick={() => setBgMenuOpen((open) => !open)}
            style={{ flexDirection: 'column', gap: 0, padding: '4px 0' }}
          >
            {lineIcons.paintBucket}
            <span
              className="color-swatch-indicator"
              style={{
                background: backgroundColors[background],
                border: bgIsLight ? 'none' : '1px solid rgba(255,255,255,0.18)',
              }}
            />
          </button>
          {bgMenuOpen && (
            <>
              <div data-catcher="background" style={catcherStyle} onClick={() => setBgMenuOpen(false)} />
              <div className="fade-in" data-menu="background" style={{ ...menuStyle, padding: 'var(--space-3)', width: 150 }}>
                <div className="prop-label">Background</div>
                {backgroundChoices.map((c) => (
                  <BackgroundRow
                    key={c.id}
                    id={c.id}
                    label={c.label}
                    current={c.id === background}
                    onPick={() => {
                      props.onBackground(c.id);
                      setBgMenuOpen(false);
                    }}
                  />
                ))}
              </div>
            </>
          )}
        </div>

        <button className="tool-btn" data-control="undo" disabled={!props.canUndo} title={commandTitle(command('undo'))} onClick={props.onUndo}>
          {lineIcons.undo}
        </button>
        <button className="tool-btn" data-control="redo" disabled={!props.canRedo} title={commandTitle(command('redo'))} onClick={props.onRedo}>
          {lineIcons.redo}
        </button>
        <button className="tool-btn" data-control="clear" title={commandTitle(command('clearCanvas'))} onClick={props.onClear}>
          {lineIcons.trash}
        </button>
        <button className="tool-btn" data-control="theme" title={`Switch to ${otherTheme} theme`} onClick={props.onToggleTheme}>
          {theme === 'dark' ? lineIcons.sun : lineIcons.moon}
        </button>
        {!isDesktop && props.onShare && (
          <button
            className="tool-btn"
            data-control="share"
            title="Copy share link · Shift+click = read-only"
            onClick={(e) => props.onShare?.(e.shiftKey)}
          >
            {lineIcons.share}
          </button>
        )}
        {!isDesktop && (
          <button
            className="btn"
            data-control="download"
            style={linkButtonStyle}
            title="Download the desktop app"
            onClick={() => openOutward(outwardLinks.download)}
          >
            Download the app {lineIcons.external}
          </button>
        )}
        <button className="btn" data-control="quarn2d" style={linkButtonStyle} title="Open in Quarn 2D" onClick={() => openOutward(outwardLinks.quarn2d)}>
          Quarn 2D {lineIcons.external}
        </button>
        <button className="btn btn-primary" data-control="export" style={{ height: 30 }} title={commandTitle(command('export'))} onClick={props.onExport}>
          {lineIcons.export} Export
        </button>
      </div>
    </div>
  );
}
