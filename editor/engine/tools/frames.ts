// Frames: named slide regions, their order and their labels.
import type { FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import type { FrameOrder } from '../core/types';

export const FRAME_LABEL_COLOR = 'rgba(139,92,246,0.85)';
export const FRAME_LABEL_FONT = '600 12px Inter, system-ui, sans-serif';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    drawFrameLabels(): void;
    setFrameName(name: string): void;
    framesInOrder(): FabricObject[];
    normalizeFrameIndices(): void;
    selectedFrameOrder(): FrameOrder | null;
    moveFrameOrder(direction: 'up' | 'down'): void;
    /** Names, orders and restacks a frame the frame tool has just made. */
    setupNewFrame(frame: FabricObject): void;
  }
}

const E = CanvasEngine.prototype;

const isFrame = (o: FabricObject) => o.qpKind === 'frame';

E.framesInOrder = function (this: CanvasEngine) {
  // Array sort is stable, so equal indices keep their stacking order.
  return this.canvas
    .getObjects()
    .filter(isFrame)
    .sort((a, b) => (a.qpFrameIndex ?? 0) - (b.qpFrameIndex ?? 0));
};

E.normalizeFrameIndices = function (this: CanvasEngine) {
  this.framesInOrder().forEach((f, i) => {
    f.set('qpFrameIndex', i + 1);
  });
};

E.setupNewFrame = function (this: CanvasEngine, frame: FabricObject) {
  const others = this.canvas.getObjects().filter((o) => o !== frame && isFrame(o));
  frame.set({
    qpFrameName: `Frame ${others.length + 1}`,
    qpFrameIndex: others.reduce((m, o) => Math.max(m, o.qpFrameIndex ?? 0), 0) + 1,
  });
  this.canvas.sendObjectToBack(frame);
  this.normalizeFrameIndices();
};

function firstSelectedFrame(engine: CanvasEngine): FabricObject | null {
  const first = engine.getSelection()[0];
  return first && isFrame(first) ? first : null;
}

E.setFrameName = function (this: CanvasEngine, name: string) {
  const f = firstSelectedFrame(this);
  if (!f) return;
  f.set('qpFrameName', name);
  this.canvas.requestRenderAll();
  this.commit();
};

E.selectedFrameOrder = function (this: CanvasEngine) {
  const f = firstSelectedFrame(this);
  if (!f) return null;
  const order = this.framesInOrder();
  return { index: order.indexOf(f) + 1, total: order.length };
};

E.moveFrameOrder = function (this: CanvasEngine, direction: 'up' | 'down') {
  const f = firstSelectedFrame(this);
  if (!f) return;
  const order = this.framesInOrder();
  const r = order.indexOf(f);
  const other = order[direction === 'up' ? r - 1 : r + 1];
  if (!other) return;
  const a = f.qpFrameIndex;
  f.set('qpFrameIndex', other.qpFrameIndex);
  other.set('qpFrameIndex', a);
  this.normalizeFrameIndices();
  this.canvas.requestRenderAll();
  this.commit();
};

E.drawFrameLabels = function (this: CanvasEngine) {
  const frames = this.canvas.getObjects().filter(isFrame);
  if (!frames.length) return;
  const ctx = this.canvas.getContext();
  const vpt = this.canvas.viewportTransform;
  const zoom = vpt[0];
  const dpr = this.canvas.getRetinaScaling();
  ctx.save();
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.font = FRAME_LABEL_FONT;
  ctx.fillStyle = FRAME_LABEL_COLOR;
  ctx.textBaseline = 'bottom';
  for (const f of frames) {
    const b = f.getBoundingRect();
    const x = b.left * zoom + vpt[4];
    const y = Math.max(12, b.top * zoom + vpt[5] - 4);
    ctx.fillText(f.qpFrameName || 'Frame', x, y);
  }
  ctx.restore();
};
