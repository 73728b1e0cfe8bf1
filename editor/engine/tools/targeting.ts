// The pointer picks an element whose painted pixels lie within the target tolerance of
// it. The layer tests the pixels only inside the element's box, so a thin line or the
// edge of an outline was missed a few pixels beside it; the box test is widened by the
// same tolerance, in screen pixels at every zoom.
import { Intersection, Point as FabricPoint, util, type Canvas, type FabricObject, type TMat2D } from 'fabric';
import { widenCorners } from '../geom/targetArea';
import { farFromCorners, paintReach } from '../library/offscreen';
import { replaceMember } from '../library/patch';

type AreaTest = (obj: FabricObject, point: FabricPoint) => boolean;

export function widenTargetArea(canvas: Canvas, tolerance: number) {
  const layer = canvas as unknown as { _pointIsInObjectSelectionArea: AreaTest };
  replaceMember('canvas', layer, '_pointIsInObjectSelectionArea', () => (obj, point) => {
    const by = (tolerance + (obj.padding || 0)) / canvas.getZoom();
    // The widened corners lie within the box of the corners widened by by·√2: a pointer far
    // from it is answered without the polygon, which every element of a large scene would
    // otherwise cost on every move.
    if (farFromCorners(obj, point, by * 1.5)) return false;
    const quad = widenCorners(obj.getCoords(), by).map((p) => new FabricPoint(p.x, p.y));
    return Intersection.isPointInPolygon(point, quad);
  });
}

type PixelTest = (target: FabricObject, x: number, y: number) => boolean;
type Members = FabricObject & { _objects?: FabricObject[] };

/**
 * Whether a collection paints just what its members paint: no clip, background, shadow, or
 * blending of its own, and seen at all. Its cache, when it draws from one, is the cheaper test.
 */
function paintsItsMembers(c: Members): boolean {
  return Array.isArray(c._objects) && !c.shouldCache() && !c.clipPath && !c.backgroundColor && !c.shadow && c.opacity > 0
    && (c.globalCompositeOperation || 'source-over') === 'source-over';
}

/**
 * Whether `p` (scene units) lies more than `margin` outside the box of a member's corners, the
 * member placed by its own matrix within its collection's `g`. Worked out here: a member's kept
 * corners are not brought up to date on every change of the collections around it.
 */
function farFromMember(m: FabricObject, g: TMat2D, p: FabricPoint, margin: number): boolean {
  const o = m.calcOwnMatrix();
  const a = g[0] * o[0] + g[2] * o[1];
  const b = g[1] * o[0] + g[3] * o[1];
  const c = g[0] * o[2] + g[2] * o[3];
  const d = g[1] * o[2] + g[3] * o[3];
  const x = g[0] * o[4] + g[2] * o[5] + g[4];
  const y = g[1] * o[4] + g[3] * o[5] + g[5];
  // Half the box with the whole stroke, a little more than the library's for a thin shape.
  const w = ((m.width || 0) + (m.strokeWidth || 0)) / 2;
  const h = ((m.height || 0) + (m.strokeWidth || 0)) / 2;
  const rx = Math.abs(a) * w + Math.abs(c) * h + margin;
  const ry = Math.abs(b) * w + Math.abs(d) * h + margin;
  return Math.abs(p.x - x) > rx || Math.abs(p.y - y) > ry;
}

/**
 * The pixel test of a collection (a multiple selection, a group) one member at a time. The
 * layer's test draws the whole collection around the pointer: for a selection of every element
 * of a large scene, over a second on each press and move over it. Drawn over each other with
 * plain blending, the members leave a pixel clear only where each of them does, so testing
 * only those that may reach the tested square gives the same answer.
 */
export function testCollectionsByMember(canvas: Canvas, tolerance: number) {
  const layer = canvas as unknown as { isTargetTransparent: PixelTest };
  let whole: PixelTest = layer.isTargetTransparent;
  const clear = (target: Members, x: number, y: number, at: FabricPoint, by: number): boolean => {
    const members = target._objects!;
    const g = target.calcTransformMatrix();
    const scaling = target.getObjectScaling();
    const scale = Math.max(Math.abs(scaling.x), Math.abs(scaling.y), 1);
    for (let i = members.length - 1; i >= 0; i--) {
      const m = members[i] as Members;
      if (!m.shadow && farFromMember(m, g, at, by + (paintReach(m, 0) + (m.strokeWidth || 0)) * scale)) continue;
      const open = paintsItsMembers(m) ? clear(m, x, y, at, by) : whole(m, x, y);
      if (!open) return false;
    }
    return true;
  };
  replaceMember('canvas', layer, 'isTargetTransparent', (plain) => {
    whole = plain.bind(canvas);
    return (target, x, y) => {
      const t = target as Members;
      if (!paintsItsMembers(t)) return whole(target, x, y);
      const at = new FabricPoint(x, y).transform(util.invertTransform(canvas.viewportTransform));
      // The tested square, and a pixel of edge smoothing, in scene units.
      const by = (tolerance + 2) / (canvas.getZoom() || 1);
      return clear(t, x, y, at, by);
    };
  });
}
