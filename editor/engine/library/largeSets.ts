// The canvas layer handles the members of a collection (the canvas, a group, a multiple
// selection) with steps that cost a pass over all of them for every single member: selecting,
// grouping or deleting tens of thousands of elements then takes tens of seconds. These replacements give
// the same results in one pass.
import { Group, LayoutStrategy, Point, StaticCanvas, util, type FabricObject } from 'fabric';
import { beforeMembersLeave } from '../history/historyRecords';
import { replaceMember } from './patch';

type Members = { _objects: FabricObject[]; _onObjectRemoved(o: FabricObject): void };
type Remove = (this: Members, ...objects: FabricObject[]) => FabricObject[];

/** Below this many, the library's own steps are as quick. */
const FEW = 64;

/**
 * Takes `objects` out of the collection with one look-up and one compaction for the whole list,
 * where the library searches and splices per element. The members leave in the order given, as
 * before; each one's removal hook runs once the list is compacted (the canvas's hooks, the
 * groups' and ours never read the list). Takes the list as one argument, so it may be of any length.
 */
export function removeFrom(collection: Members, objects: readonly FabricObject[]): FabricObject[] {
  const array = collection._objects;
  const present = new Set(array);
  const leaving = new Set<FabricObject>();
  const removed: FabricObject[] = [];
  for (const o of objects) {
    if (present.has(o) && !leaving.has(o)) {
      leaving.add(o);
      removed.push(o);
    }
  }
  if (removed.length) {
    let kept = 0;
    for (const o of array) if (!leaving.has(o)) array[kept++] = o;
    array.length = kept;
  }
  for (const o of removed) collection._onObjectRemoved(o);
  return removed;
}

/** Removal, and the layout's bounding box, in one pass over the members. */
export function handleLargeSets() {
  // Both the canvas and groups inherit `remove` from their own copy of the collection class.
  for (const [owner, cls] of [['StaticCanvas', StaticCanvas], ['Group', Group]] as const) {
    const collection = Object.getPrototypeOf(cls.prototype) as { remove: Remove };
    replaceMember(`${owner} collection`, collection, 'remove', (plainRemove) => function (this: Members, ...objects: FabricObject[]) {
      if (this instanceof Group) beforeMembersLeave(this);
      return objects.length < FEW ? plainRemove.apply(this, objects) : removeFrom(this, objects);
    }, { own: true });
  }
  replaceMember('LayoutStrategy.prototype', LayoutStrategy.prototype, 'calcBoundingBox', (plain) => function (this: LayoutStrategy, objects: FabricObject[], context: BoundsContext) {
    return boundingBox(this, plain, objects, context);
  });
}

type BoundsContext = Parameters<LayoutStrategy['calcBoundingBox']>[1];

/** The two corners of the member's box in the plane of `destination`, as the layout measures it. */
function memberBounds(destination: Group, object: FabricObject): [Point, Point] {
  const { strokeUniform, strokeWidth, width, height, group: currentGroup } = object;
  const t =
    currentGroup && currentGroup !== destination
      ? util.calcPlaneChangeMatrix(currentGroup.calcTransformMatrix(), destination.calcTransformMatrix())
      : null;
  const center = t ? object.getRelativeCenterPoint().transform(t) : object.getRelativeCenterPoint();
  const accountForStroke = !(object as unknown as { isStrokeAccountedForInDimensions(): boolean }).isStrokeAccountedForInDimensions();
  const uniform =
    strokeUniform && accountForStroke
      ? util.sendVectorToPlane(new Point(strokeWidth, strokeWidth), undefined, destination.calcTransformMatrix())
      : new Point(0, 0);
  const scaling = !strokeUniform && accountForStroke ? strokeWidth : 0;
  const half = util
    .sizeAfterTransform(width + scaling, height + scaling, util.multiplyTransformMatrixArray([t, object.calcOwnMatrix()], true))
    .add(uniform)
    .scalarDivide(2);
  return [center.subtract(half), center.add(half)];
}

// The layout joins the members' corners by concatenating one growing list per member.
function boundingBox(strategy: LayoutStrategy, plain: LayoutStrategy['calcBoundingBox'], objects: FabricObject[], context: BoundsContext) {
  const { type, target } = context;
  if (objects.length < FEW || (type === 'imperative' && context.overrides)) return plain.call(strategy, objects, context);
  const corners: Point[] = [];
  for (const o of objects) corners.push(...memberBounds(target, o));
  const { left, top, width, height } = util.makeBoundingBoxFromPoints(corners);
  const size = new Point(width, height);
  const center = new Point(left, top).add(size.scalarDivide(2));
  if (type === 'initialization') {
    return { center, relativeCorrection: new Point(0, 0), size: strategy.getInitialSize(context, { size, center }) };
  }
  return { center: center.transform(target.calcOwnMatrix()), size };
}
