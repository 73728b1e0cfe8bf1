import { memo, useSyncExternalStore, type CSSProperties } from 'react';
import type { GridMode } from '../engine/core/types';
import type { SaveState } from '../scenes/types';
import type { CursorReadout } from './cursorReadout';
import { READ_ONLY_HINT, formatCount, formatCursor, formatZoom, gridGlyphs, toolHint } from './statusFormat';

export interface StatusBarProps {
  tool: string;
  gridMode: GridMode;
  cursor: CursorReadout;
  zoom: number;
  count: number;
  saveState: SaveState;
  scaleActive: boolean;
  hasSelection: boolean;
  /** The read-only view of a shared scene, where a drag pans whatever the tool. */
  readOnly?: boolean;
}

const barStyle: CSSProperties = {
  height: 'var(--statusbar-h)',
  background: 'var(--bg-base)',
  borderTop: '1px solid var(--border-subtle)',
  display: 'flex',
  alignItems: 'center',
  padding: '0 var(--space-4)',
  gap: 'var(--space-5)',
  fontSize: 'var(--text-xs)',
  color: 'var(--text-tertiary)',
  fontFamily: 'var(--font-mono)',
  flexShrink: 0,
  whiteSpace: 'nowrap',
};

const hintStyle: CSSProperties = {
  color: 'var(--text-tertiary)',
  whiteSpace: 'nowrap',
  overflow: 'hidden',
  textOverflow: 'ellipsis',
  maxWidth: 360,
  minWidth: 0,
};

const cursorStyle: CSSProperties = { flex: 1, textAlign: 'center', minWidth: 0 };

/** The pointer read-out: the one field that follows every pointer move, re-rendered alone. */
function CursorField({ cursor }: { cursor: CursorReadout }) {
  const p = useSyncExternalStore(cursor.subscribe, cursor.get);
  return (
    <span data-status="cursor" style={cursorStyle}>
      {formatCursor(p.x, p.y)}
    </span>
  );
}

/** The bar along the bottom: tool, grid, hint, cursor, zoom, count, scale flag and save state. */
export const StatusBar = memo(function StatusBar({ tool, gridMode, cursor, zoom, count, saveState, scaleActive, hasSelection, readOnly = false }: StatusBarProps) {
  const glyph = Object.hasOwn(gridGlyphs, gridMode) ? gridGlyphs[gridMode] : null;
  const saved = saveState === 'saved';
  return (
    <div className="status-bar" style={barStyle}>
      <span data-status="tool" style={{ textTransform: 'uppercase', letterSpacing: '0.06em', color: 'var(--text-secondary)' }}>
        {tool}
      </span>
      {glyph !== null && (
        <span data-status="grid" title={`Grid: ${gridMode}`}>
          {glyph}
        </span>
      )}
      <span data-status="hint" style={hintStyle}>
        {readOnly ? READ_ONLY_HINT : toolHint(tool, hasSelection)}
      </span>
      <CursorField cursor={cursor} />
      <span data-status="zoom">{formatZoom(zoom)}</span>
      <span data-status="count">{formatCount(count)}</span>
      {scaleActive && (
        <span data-status="scale" style={{ color: 'var(--accent)' }} title="Approximate scale reference is set">
          ~ Scale active
        </span>
      )}
      <span data-status="save" style={{ minWidth: 58, color: saved ? 'var(--text-tertiary)' : 'var(--accent)' }}>
        {saved ? 'SAVED' : 'SAVING...'}
      </span>
    </div>
  );
});
