// Snapping and guides: node snap for clicked points, smart snap (alignment and equal gaps) for moves.
import { ActiveSelection, Line, type FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { sceneBox } from './arrows';
import { forgetAllSnapBoxes, keptSnapBox } from './snapBoxes';
import { gapSnap, type Axis } from '../geom/gapSnap';
import { alignSnap, cornerNodes, nearestNode, visibleScene } from '../geom/snapMath';
import type { BBox, NodeSnap, Point } from '../core/types';

/** Reach of the node snap, screen pixels. */
export const NODE_SNAP_R = 15;
/** Reach of the alignment and gap snaps, screen pixels. */
export const ALIGN_SNAP_R = 8;
export const GUIDE_COLOUR = '#8b5cf6';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    collectNodes(): Point[];
    snapToNode(p: Point): NodeSnap;
    toggleSnap(): boolean;
    clearSnapGuides(): void;
    smartSnap(moving: FabricObject): void;
    /** Lets go of the boxes kept for the moves of one gesture. */
    forgetSnapBoxes(): void;
    applyGapSnap(moving: FabricObject, boxes: BBox[], axis: Axis, t: number): void;
    guideLine(x1: number, y1: number, x2: number, y2: number): FabricObject;
  }
}

/** The top-level elements both snaps may use, bottom first. */
function snapCandidates(engine: CanvasEngine): FabricObject[] {
  const preview = engine.gesturePreview();
  return engine.canvas
    .getObjects()
    .filter((o) => o !== preview && !o._isGuide && o.visible !== false);
}

function moveBy(el: FabricObject, dx: number, dy: number) {
  el.set({ left: (el.left ?? 0) + dx, top: (el.top ?? 0) + dy });
  el.setCoords();
}

const E = CanvasEngine.prototype;

E.collectNodes = function (this: CanvasEngine) {
  const nodes: Point[] = [];
  for (const el of snapCandidates(this)) {
    el.setCoords();
    const [tl, tr, br, bl] = el.getCoords();
    nodes.push(...cornerNodes(tl, tr, br, bl));
  }
  return nodes;
};

E.snapToNode = function (this: CanvasEngine, p: Point) {
  return nearestNode(this.collectNodes(), p, NODE_SNAP_R / this.canvas.getZoom());
};

E.toggleSnap = function (this: CanvasEngine) {
  this.snapEnabled = !this.snapEnabled;
  if (!this.snapEnabled) this.clearSnapGuides();
  this.emit();
  return this.snapEnabled;
};

E.clearSnapGuides = function (this: CanvasEngine) {
  if (!this.snapGuides.length) return;
  this.canvas.remove(...this.snapGuides);
  this.snapGuides = [];
  this.canvas.requestRenderAll();
};

E.guideLine = function (this: CanvasEngine, x1: number, y1: number, x2: number, y2: number) {
  const z = this.canvas.getZoom();
  const g = new Line([x1, y1, x2, y2], {
    stroke: GUIDE_COLOUR,
    strokeWidth: 1 / z,
    strokeDashArray: [4 / z, 4 / z],
    selectable: false,
    evented: false,
    objectCaching: false,
    excludeFromExport: true,
  });
  g.set('_isGuide', true);
  return g;
};

function boxOf(o: FabricObject): BBox {
  // A member's box follows its selection's placement, which is not its own write.
  if (o.group) return sceneBox(o);
  return keptSnapBox(o, sceneBox);
}

function candidateBoxes(engine: CanvasEngine, moving: FabricObject): BBox[] {
  const members = moving instanceof ActiveSelection ? new Set(moving.getObjects()) : null;
  return snapCandidates(engine)
    .filter((o) => o !== moving && !members?.has(o))
    .map(boxOf);
}

E.forgetSnapBoxes = function (this: CanvasEngine) {
  forgetAllSnapBoxes();
};

E.smartSnap = function (this: CanvasEngine, moving: FabricObject) {
  this.clearSnapGuides();
  // an element already replaced (an arrow whose end is being dragged) is no longer anywhere to snap
  if (!(moving instanceof ActiveSelection) && !this.canvas.getObjects().includes(moving)) return;
  const z = this.canvas.getZoom();
  const t = ALIGN_SNAP_R / z;
  // The alignment moves only the moving element: the other boxes hold for the gap snap too.
  const boxes = candidateBoxes(this, moving);
  const align = alignSnap(sceneBox(moving), boxes, t);
  if (align.dx || align.dy) moveBy(moving, align.dx, align.dy);
  if (align.guideX === null) this.applyGapSnap(moving, boxes, 'x', t);
  if (align.guideY === null) this.applyGapSnap(moving, boxes, 'y', t);
  const vpt = this.canvas.viewportTransform;
  const view = visibleScene(this.canvas.getWidth(), this.canvas.getHeight(), z, vpt[4], vpt[5]);
  if (align.guideX !== null) this.snapGuides.push(this.guideLine(align.guideX, view.top, align.guideX, view.bottom));
  if (align.guideY !== null) this.snapGuides.push(this.guideLine(view.left, align.guideY, view.right, align.guideY));
  if (!this.snapGuides.length) return;
  this.canvas.add(...this.snapGuides);
  this.canvas.requestRenderAll();
};

E.applyGapSnap = function (this: CanvasEngine, moving: FabricObject, boxes: BBox[], axis: Axis, t: number) {
  const r = gapSnap(sceneBox(moving), boxes, axis, t);
  if (!r) return;
  if (axis === 'x') moveBy(moving, r.delta, 0);
  else moveBy(moving, 0, r.delta);
  this.snapGuides.push(this.guideLine(r.guide.x1, r.guide.y1, r.guide.x2, r.guide.y2));
};
