import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import type { FabricObject } from 'fabric';
import type { ToolId } from '../../engine/core/types';
import { lineIcons } from '../icons';
import { StyleEditor, type StyleEngine } from './StyleEditor';
import { PANEL_DEFAULT_HEIGHT, nextStripForm, panelMaxHeight, panelPosition, panelRoom, type StripForm } from './placement';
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

/** A height token of the page's rows (the toolbar, the status bar), in pixels. */
function rowHeight(token: string, fallback: number): number {
  const h = parseFloat(getComputedStyle(document.documentElement).getPropertyValue(token));
  return Number.isFinite(h) ? h : fallback;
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

  // The panel stays between the toolbar and the status bar, whose controls and read-outs stay
  // in view, and scrolls inside when taller than the room.
  const place = useCallback(() => {
    const bounds = engine.selectionScreenBounds();
    if (!bounds) return;
    const room = panelRoom(window.innerWidth, window.innerHeight, rowHeight('--toolbar-h', 52), rowHeight('--statusbar-h', 30));
    const maxHeight = panelMaxHeight(room);
    const height = Math.min(panelRef.current?.offsetHeight || PANEL_DEFAULT_HEIGHT, maxHeight);
    const at = panelPosition(bounds, height, room);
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

/**
 * The form of the strip that fits the window: its rows on one line with their labels, then
 * without the labels that its buttons make plain, then on two lines. Measured before paint.
 */
function useStripForm(strip: RefObject<HTMLDivElement | null>, tool: ToolId, mounted: boolean): StripForm {
  const [form, setForm] = useState<StripForm>('full');
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  // Every change of tool or window starts again from the roomiest form.
  const measuredFor = useRef('');
  useLayoutEffect(() => {
    const key = `${tool} ${width}`;
    if (measuredFor.current !== key) {
      measuredFor.current = key;
      if (form !== 'full') {
        setForm('full');
        return;
      }
    }
    // The strip is held to the window's width: rows that do not fit run out of it.
    const line = strip.current;
    if (!line) return;
    const next = nextStripForm(form, line.scrollWidth, line.clientWidth);
    if (next !== form) setForm(next);
    // The rows depend on the tool alone: the changes of a live gesture are not measured.
  }, [form, tool, width, mounted]);
  return form;
}

/** The compact strip under the toolbar, shown while a drawing tool is active and nothing is selected. */
export const ToolStrip = memo(function ToolStrip({ engine, tool, active, tick, recentColors }: ToolStripProps) {
  const { mounted, phase } = usePanelPhase(active);
  const stripRef = useRef<HTMLDivElement>(null);
  const form = useStripForm(stripRef, tool, mounted);
  if (!mounted) return null;
  return (
    <div
      ref={stripRef}
      className={`tool-strip ${phase} ${form}`}
      style={{ top: 'calc(var(--toolbar-h) + 8px)' }}
      onPointerDown={stopPointer}
      onMouseDown={stopPointer}
    >
      <StyleEditor engine={engine} tool={tool} selection={noSelection} tick={tick} compact recentColors={recentColors} />
    </div>
  );
});
