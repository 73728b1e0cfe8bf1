// Where a member of a multiple selection stands in the scene. The canvas writes a member by
// giving it the selection's transform (its realize step), writing it and giving it its own values
// back: for ten thousand members those writes through the element's setters cost more than the
// rest of a save. This works out the same values with the same arithmetic, touching no member.
import { FabricObject, Point, util, type TMat2D } from 'fabric';

type Origin = string | number;

/** The parts of an element's geometry that the realize step runs through. */
interface Geometry {
  originX: Origin;
  originY: Origin;
  _getTransformedDimensions(options?: object): Point;
  _constrainScale(value: number): number;
  translateToGivenOrigin: unknown;
  translateToOriginPoint: unknown;
  translateToCenterPoint: unknown;
  setPositionByOrigin: unknown;
}

const base = FabricObject.prototype as unknown as Geometry;

/**
 * Whether the element places itself as every element does: a class with its own dimensions (a
 * polyline that measures its exact box) or origin steps is left to the realize step.
 */
function placesPlainly(o: Geometry): boolean {
  return o._getTransformedDimensions === base._getTransformedDimensions
    && o._constrainScale === base._constrainScale
    && o.translateToGivenOrigin === base.translateToGivenOrigin
    && o.translateToOriginPoint === base.translateToOriginPoint
    && o.translateToCenterPoint === base.translateToCenterPoint
    && o.setPositionByOrigin === base.setPositionByOrigin;
}

const originOffset: Record<string, number> = { left: -0.5, top: -0.5, center: 0, bottom: 0.5, right: 0.5 };
const offsetOf = (origin: Origin) => (typeof origin === 'string' ? originOffset[origin] : origin - 0.5);

/**
 * The placement values, in the order of `placementKeys` (`left`, `top`, `angle`, `scaleX`, `scaleY`,
 * `skewX`, `skewY`, `flipX`, `flipY`), that the element takes under `transform` (its
 * selection's own matrix) when the canvas realizes it, unrounded; null when the element does not
 * place itself plainly.
 */
export function placementUnder(o: FabricObject, transform: TMat2D): (number | boolean)[] | null {
  const g = o as unknown as Geometry;
  if (!placesPlainly(g)) return null;
  const { translateX, translateY, scaleX: sx, scaleY: sy, angle, skewX, skewY } = util.qrDecompose(util.multiplyTransformMatrices(transform, o.calcOwnMatrix()));
  // The flips are cleared, then the scales set as a write sets them: a negative one turns into a flip.
  let scaleX = g._constrainScale(sx);
  let flipX = false;
  if (scaleX < 0) {
    flipX = true;
    scaleX *= -1;
  }
  let scaleY = g._constrainScale(sy);
  let flipY = false;
  if (scaleY < 0) {
    flipY = true;
    scaleY *= -1;
  }
  // The centre stays where the transform puts it; the origin point is found from there.
  const center = new Point(translateX, translateY);
  let x = translateX;
  let y = translateY;
  const offsetX = offsetOf(g.originX);
  const offsetY = offsetOf(g.originY);
  if (offsetX || offsetY) {
    const dim = g._getTransformedDimensions({ scaleX, scaleY, skewX, skewY });
    x += offsetX * dim.x;
    y += offsetY * dim.y;
  }
  let position = new Point(x, y);
  if (angle) position = position.rotate(util.degreesToRadians(angle), center);
  return [position.x, position.y, angle, scaleX, scaleY, skewX, skewY, flipX, flipY];
}
