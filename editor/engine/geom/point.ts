// The plain geometric records every module of the engine and the exporters share.

/** A point in scene units (or in an element's own frame, where said). */
export interface Point {
  x: number;
  y: number;
}

/** A point as the pencil and the jitter keep it: [x, y]. */
export type PointPair = [number, number];

/** Axis-aligned box in scene units: the bounding box of an element. */
export interface BBox {
  left: number;
  top: number;
  width: number;
  height: number;
}
