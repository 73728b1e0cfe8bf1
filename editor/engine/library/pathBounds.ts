// Path boxes from the segments' true extremes. The canvas layer measures a quadratic
// segment as a cubic with the control point doubled, which makes a rounded corner's
// box stand clear of the drawn outline (a triangle's by up to a fifth of its height).
import { Path, Point as FabricPoint, util } from 'fabric';
import { packedPathBox, pathBox, type PathCommand } from '../geom/pathBox';
import { packedCommands } from '../model/compactPaths';
import { replaceMember } from './patch';

type PathInternals = Path & { _calcBoundsFromPath(): { left: number; top: number; width: number; height: number } };

const proto = Path.prototype as PathInternals;
/** The layer's own measure, kept to place records written while it was in use. */
const layerBounds = proto._calcBoundsFromPath;

/** Path boxes from the segments' extremes, and records of the layer's measure kept in place. */
export function measurePathsExactly() {
  replaceMember('Path.prototype', proto, '_calcBoundsFromPath', () => function (this: Path) {
    // Read from the numbers: read through the list, every command would be made as an array first.
    const packed = packedCommands(this.path);
    return packed ? packedPathBox(packed.letters, packed.numbers) : pathBox(this.path as unknown as PathCommand[]);
  });
  replaceMember('Path', Path, 'fromObject', (layerFromObject) => async function (object: Parameters<typeof Path.fromObject>[0]) {
    const el = await layerFromObject.call(Path, object);
    keepOutlineOfOldRecord(el as Path, object as { width?: unknown; height?: unknown });
    return el;
  } as typeof Path.fromObject);
}

/** The layer's own box of a path element. */
export function layerBox(el: Path): { left: number; top: number; width: number; height: number } {
  return layerBounds.call(el as PathInternals);
}

const near = (a: number, b: number) => Math.abs(a - b) < 1e-6;

/** Where the path's own point p lies in the element's parent, with the given box. */
function placed(el: Path, box: { left: number; top: number; width: number; height: number }, p: FabricPoint) {
  el.set({ width: box.width, height: box.height });
  el.pathOffset = new FabricPoint(box.left + box.width / 2, box.top + box.height / 2);
  return util.transformPoint(p.subtract(el.pathOffset), el.calcTransformMatrix(true));
}

/**
 * Whether the layer's measure takes the same points as this one: no quadratic segment, and
 * every subpath begun by a move and drawn. The two boxes then differ by rounding in the
 * curves' extremes alone, far below what tells a record of one measure from the other.
 */
export function measuredAlike(path: readonly (readonly unknown[])[]): boolean {
  let letters = packedCommands(path)?.letters;
  if (letters === undefined) {
    letters = '';
    for (const c of path) letters += String(c[0]);
  }
  return letters[0] === 'M' && !letters.includes('Q') && !letters.includes('MZ');
}

/**
 * A record written with the layer's measure gave its position for that box. Keep its
 * drawn outline where it was: move the element by the difference the new box makes.
 */
export function keepOutlineOfOldRecord(el: Path, record: { width?: unknown; height?: unknown }) {
  const fresh = { left: el.pathOffset.x - el.width / 2, top: el.pathOffset.y - el.height / 2, width: el.width, height: el.height };
  if (typeof record.width !== 'number' || typeof record.height !== 'number') return;
  if (near(record.width, fresh.width) && near(record.height, fresh.height)) return;
  if (measuredAlike(el.path as unknown as readonly (readonly unknown[])[])) return;
  const old = layerBox(el);
  if (!near(record.width, old.width) || !near(record.height, old.height)) return;
  const p = new FabricPoint(fresh.left, fresh.top);
  const before = placed(el, old, p);
  const after = placed(el, fresh, p);
  el.set({ left: el.left + before.x - after.x, top: el.top + before.y - after.y });
  el.setCoords();
}
