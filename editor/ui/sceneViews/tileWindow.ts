// Which tiles of a long grid of equal rows are built: those of the rows in view and a few
// rows either side. Plain arithmetic over the grid's measures, in CSS pixels.

export interface GridMeasures {
  /** Tiles a row. */
  columns: number;
  rowHeight: number;
  rowGap: number;
  /** The grid's top edge below the top of the scrolled view (negative once scrolled past). */
  gridTop: number;
  /** Height of the scrolled view. */
  viewHeight: number;
}

export interface TileWindow {
  /** The first tile built and the one after the last. */
  first: number;
  end: number;
  /** The first tile of the first row in view (or, with none in view, the nearest built). */
  firstInView: number;
  /** The room the rows left out above and below take, so the grid keeps its full height. */
  padTop: number;
  padBottom: number;
}

/** Rows built beyond those in view on either side, so a scroll rarely shows an empty row. */
export const OVERSCAN_ROWS = 2;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function tileWindow(count: number, m: GridMeasures, overscan = OVERSCAN_ROWS): TileWindow {
  const columns = Math.max(1, Math.floor(m.columns));
  const rows = Math.ceil(count / columns);
  if (rows === 0) return { first: 0, end: 0, firstInView: 0, padTop: 0, padBottom: 0 };
  const pitch = m.rowHeight + m.rowGap;
  if (!(pitch > 0)) return { first: 0, end: count, firstInView: 0, padTop: 0, padBottom: 0 };
  // The first row whose bottom lies below the view's top; at least one row is built, even with
  // the grid wholly out of view.
  const topRow = Math.floor((m.rowGap - m.gridTop) / pitch);
  const firstRow = clamp(topRow - overscan, 0, rows - 1);
  const endRow = clamp(Math.ceil((m.viewHeight - m.gridTop) / pitch) + overscan, firstRow + 1, rows);
  return {
    first: firstRow * columns,
    end: Math.min(count, endRow * columns),
    firstInView: clamp(topRow, firstRow, endRow - 1) * columns,
    padTop: firstRow * pitch,
    padBottom: (rows - endRow) * pitch,
  };
}

/**
 * How far to scroll (added to the view's scroll position) to show the whole row of tile `index`:
 * 0 when it is in view already; a row taller than the view is shown from its top. Whole pixels,
 * rounded outwards: scroll positions are whole, and the row is then wholly in view.
 */
export function scrollToShow(index: number, m: GridMeasures): number {
  const columns = Math.max(1, Math.floor(m.columns));
  const top = m.gridTop + Math.floor(index / columns) * (m.rowHeight + m.rowGap);
  const bottom = top + m.rowHeight;
  if (top < 0) return Math.floor(top);
  if (bottom > m.viewHeight) return Math.min(Math.floor(top), Math.ceil(bottom - m.viewHeight));
  return 0;
}

/** Whole rows in view, at least one: how far Page Up and Page Down move. */
export function rowsInView(m: GridMeasures): number {
  const pitch = m.rowHeight + m.rowGap;
  return pitch > 0 ? Math.max(1, Math.floor((m.viewHeight + m.rowGap) / pitch)) : 1;
}
