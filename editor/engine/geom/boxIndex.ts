// A grid of square cells over boxes, for finding the boxes that may meet a query box without
// testing every one. Boxes are numbered by their place in the list they were given; a query
// answers those numbers in ascending order (drawing order, for a stack).

export interface Box { x0: number; y0: number; x1: number; y1: number }

/** Boxes that would fill more cells than this are kept aside and tested on every query. */
const MAX_CELLS = 256;

export class BoxIndex {
  private cells = new Map<string, number[]>();
  private wide: number[] = [];
  private seen: Uint8Array;

  constructor(private boxes: readonly Box[], private cell: number) {
    this.seen = new Uint8Array(boxes.length);
    boxes.forEach((b, i) => {
      const [cx0, cy0, cx1, cy1] = this.span(b);
      if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > MAX_CELLS || !Number.isFinite(cx0 + cy0 + cx1 + cy1)) {
        this.wide.push(i);
        return;
      }
      for (let cx = cx0; cx <= cx1; cx++) {
        for (let cy = cy0; cy <= cy1; cy++) {
          const key = `${cx},${cy}`;
          const list = this.cells.get(key);
          if (list) list.push(i);
          else this.cells.set(key, [i]);
        }
      }
    });
  }

  get size() {
    return this.boxes.length;
  }

  private span(b: Box): [number, number, number, number] {
    const c = this.cell;
    return [Math.floor(b.x0 / c), Math.floor(b.y0 / c), Math.floor(b.x1 / c), Math.floor(b.y1 / c)];
  }

  /** The numbers of the boxes that meet any of `queries` (edges touching count), ascending. */
  query(queries: readonly Box[]): number[] {
    const out: number[] = [];
    const take = (i: number) => {
      if (this.seen[i]) return;
      const b = this.boxes[i];
      for (const q of queries) {
        if (b.x1 >= q.x0 && b.x0 <= q.x1 && b.y1 >= q.y0 && b.y0 <= q.y1) {
          this.seen[i] = 1;
          out.push(i);
          return;
        }
      }
    };
    for (const q of queries) {
      const [cx0, cy0, cx1, cy1] = this.span(q);
      if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > this.cells.size) {
        for (let i = 0; i < this.boxes.length; i++) take(i);
        continue;
      }
      for (let cx = cx0; cx <= cx1; cx++) {
        for (let cy = cy0; cy <= cy1; cy++) this.cells.get(`${cx},${cy}`)?.forEach(take);
      }
    }
    this.wide.forEach(take);
    for (const i of out) this.seen[i] = 0;
    return out.sort((a, b) => a - b);
  }
}
