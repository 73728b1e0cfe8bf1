import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { FabricObject } from 'fabric';
import type { ToolId } from '../../engine/types';
import { lineIcons } from '../icons';
import { StyleEditor, type StyleEngine } from './StyleEditor';
import { PANEL_DEFAULT_HEIGHT, PANEL_MARGIN, PANEL_WIDTH, panelMaxHeight, panelPosition } from './styleValues';
import { usePanelPhase } from './usePanelPhase';

export interface PropertiesPanelProps {
  engine: StyleEngine;
  tool: ToolId;
  selection: readonly FabricObject[];
  tick: number;
  onClose: () => void;
  recentColors: readonly string[];
}

const stopPointer = (e: React.PointerEvent | React.MouseEvent) => e.stopPropagation();

/** The toolbar's bottom edge: the first row of the page, as tall as its token says. */
function toolbarBottom(): number {
  const h = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--toolbar-h'));
  return Number.isFinite(h) ? h : 52;
}

/**
 * The floating panel at the right edge, level with the selection, shown while something is selected.
 * It renders again only when one of its inputs changes, never for the editor's other state.
 */
export const PropertiesPanel = memo(function PropertiesPanel({ engine, tool, selection, tick, onClose, recentColors }: PropertiesPanelProps) {
  const show = selection.length > 0;
  const { mounted, phase } = usePanelPhase(show);
  const panelRef = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState({ top: 64, left: 0, maxHeight: undefined as number | undefined });

  // The panel stays below the toolbar, whose controls keep their clicks, and scrolls inside when taller than the room.
  const place = useCallback(() => {
    const bounds = engine.selectionScreenBounds();
    if (!bounds) return;
    const topLimit = toolbarBottom() + PANEL_MARGIN;
    const maxHeight = panelMaxHeight(window.innerHeight, topLimit);
    const height = Math.min(panelRef.current?.offsetHeight || PANEL_DEFAULT_HEIGHT, maxHeight);
    const at = panelPosition(bounds, height, window.innerHeight, PANEL_WIDTH, PANEL_MARGIN, window.innerWidth, topLimit);
    const next = { ...at, maxHeight };
    setPos((cur) => (cur.top === next.top && cur.left === next.left && cur.maxHeight === next.maxHeight ? cur : next));
  }, [engine]);

  useLayoutEffect(() => {
    if (show && mounted) place();
  }, [show, mounted, tick, selection.length, place]);

  useEffect(() => {
    if (!show) return;
    window.addEventListener('resize', place);
    return () => window.removeEventListener('resize', place);
  }, [show, place]);

  if (!mounted) return null;
  return (
    <div
      ref={panelRef}
      className={'properties-panel-float ' + phase}
      style={{ top: pos.top, left: pos.left, maxHeight: pos.maxHeight }}
      onPointerDown={stopPointer}
      onMouseDown={stopPointer}
    >
      <button type="button" className="panel-close" title="Close (Esc)" onClick={onClose}>
        {lineIcons.close}
      </button>
      <StyleEditor engine={engine} tool={tool} selection={selection} tick={tick} recentColors={recentColors} />
    </div>
  );
});

export interface ToolStripProps {
  engine: StyleEngine;
  tool: ToolId;
  active: boolean;
  tick: number;
  recentColors: readonly string[];
}

const noSelection: readonly FabricObject[] = [];

/** The compact strip under the toolbar, shown while a drawing tool is active and nothing is selected. */
export const ToolStrip = memo(function ToolStrip({ engine, tool, active, tick, recentColors }: ToolStripProps) {
  const { mounted, phase } = usePanelPhase(active);
  if (!mounted) return null;
  return (
    <div
      className={'tool-strip ' + phase}
      style={{ top: 'calc(var(--toolbar-h) + 8px)' }}
      onPointerDown={stopPointer}
      onMouseDown={stopPointer}
    >
      <StyleEditor engine={engine} tool={tool} selection={noSelection} tick={tick} compact recentColors={recentColors} />
    </div>
  );
});
