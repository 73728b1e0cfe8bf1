import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { FabricObject } from 'fabric';
import type { ToolId } from '../../engine/types';
import { lineIcons } from '../icons';
import { StyleEditor, type StyleEngine } from './StyleEditor';
import { PANEL_DEFAULT_HEIGHT, panelPosition } from './styleValues';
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

/**
 * The floating panel at the right edge, level with the selection, shown while something is selected.
 * It renders again only when one of its inputs changes, never for the editor's other state.
 */
export const PropertiesPanel = memo(function PropertiesPanel({ engine, tool, selection, tick, onClose, recentColors }: PropertiesPanelProps) {
  const show = selection.length > 0;
  const { mounted, phase } = usePanelPhase(show);
  const panelRef = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState({ top: 64, left: 0 });

  const place = useCallback(() => {
    const bounds = engine.selectionScreenBounds();
    if (!bounds) return;
    const height = panelRef.current?.offsetHeight || PANEL_DEFAULT_HEIGHT;
    const next = panelPosition(bounds, height, window.innerHeight);
    setPos((cur) => (cur.top === next.top && cur.left === next.left ? cur : next));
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
      style={{ top: pos.top, left: pos.left }}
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
