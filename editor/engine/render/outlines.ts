// Path outlines kept as `Path2D`s in the element's own units, so that a list draw is a
// transform and a paint per element instead of a trace of every segment on every frame (a
// hand-drawn outline has dozens). An outline is kept beside the numbers it was traced from and
// made again when one of them differs. A `Path2D` holds its points outside the script heap
// (about 8 bytes a point and one a segment); the script heap keeps one small record per path.
// Rectangles and ellipses are a few calls to trace and keep nothing.
import type { FabricObject, Path } from 'fabric';
import { packedCommands } from '../model/compactPaths';
import { tracePath } from './drawRecords';

/** An outline with what it was traced from: the commands (or vertices) and the path's offset. */
interface Kept { from: object; x: number; y: number; path: Path2D }
const kept = new WeakMap<FabricObject, Kept>();
/** Filled polygons of hand-drawn shapes: their vertices under the strokes. */
const keptFills = new WeakMap<FabricObject, Kept>();

function lookup(map: WeakMap<FabricObject, Kept>, p: Path, from: object, make: (l: number, t: number) => Path2D): Path2D {
  const { x, y } = p.pathOffset;
  const k = map.get(p);
  if (k && k.from === from && k.x === x && k.y === y) return k.path;
  const path = make(-x, -y);
  map.set(p, { from, x, y, path });
  return path;
}

/** A path element's outline, traced as the canvas layer traces it; null for commands not held compactly. */
export function pathOutline(p: Path): Path2D | null {
  const packed = packedCommands(p.path);
  if (!packed) return null;
  return lookup(kept, p, packed, (l, t) => {
    const out = new Path2D();
    tracePath(out, packed.letters, packed.numbers, l, t);
    return out;
  });
}

interface Pt { x: number; y: number }
/** The polygon of a hand-drawn shape's vertices, in the path's own units. */
export function polygonOutline(p: Path, pts: readonly Pt[]): Path2D {
  return lookup(keptFills, p, pts, (l, t) => {
    const out = new Path2D();
    pts.forEach((q, i) => (i ? out.lineTo(q.x + l, q.y + t) : out.moveTo(q.x + l, q.y + t)));
    out.closePath();
    return out;
  });
}
