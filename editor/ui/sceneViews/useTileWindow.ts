// Keeps the window of built tiles of a scrolled grid up to date: measured after every render, on
// every scroll and whenever the view or the grid changes size.
import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { tileWindow, type GridMeasures, type TileWindow } from './tileWindow';

/** Tiles built before the grid has been measured: enough to fill a tall screen. */
const FIRST_BUILD = 48;

const unmeasured = (count: number): TileWindow => ({ first: 0, end: Math.min(count, FIRST_BUILD), firstInView: 0, padTop: 0, padBottom: 0 });

const sameWindow = (a: TileWindow, b: TileWindow) =>
  a.first === b.first && a.end === b.end && a.firstInView === b.firstInView && a.padTop === b.padTop && a.padBottom === b.padBottom;

/** The grid's measures, from its first built tile; null while it has none. */
export function measureGrid(scroller: HTMLElement, grid: HTMLElement): GridMeasures | null {
  const tile = grid.firstElementChild;
  if (!tile) return null;
  const style = getComputedStyle(grid);
  return {
    columns: style.gridTemplateColumns.split(' ').filter(Boolean).length,
    rowHeight: tile.getBoundingClientRect().height,
    rowGap: parseFloat(style.rowGap) || 0,
    gridTop: grid.getBoundingClientRect().top - scroller.getBoundingClientRect().top,
    viewHeight: scroller.clientHeight,
  };
}

export function useTileWindow(count: number, scroller: RefObject<HTMLElement | null>, grid: RefObject<HTMLElement | null>) {
  const [win, setWin] = useState(() => unmeasured(count));
  const measures = useRef<GridMeasures | null>(null);

  const update = useCallback(() => {
    const s = scroller.current;
    const g = grid.current;
    if (!s || !g) return;
    measures.current = measureGrid(s, g);
    const next = measures.current ? tileWindow(count, measures.current) : unmeasured(count);
    setWin((cur) => (sameWindow(cur, next) ? cur : next));
  }, [count, scroller, grid]);

  // Before the browser paints: the first frame shows the tiles of the view, never an empty grid.
  useLayoutEffect(update);

  useLayoutEffect(() => {
    const s = scroller.current;
    const g = grid.current;
    if (!s || !g) return;
    s.addEventListener('scroll', update, { passive: true });
    const sizes = new ResizeObserver(update);
    sizes.observe(s);
    sizes.observe(g);
    return () => {
      s.removeEventListener('scroll', update);
      sizes.disconnect();
    };
  }, [update, scroller, grid]);

  return { win, measures, update };
}
