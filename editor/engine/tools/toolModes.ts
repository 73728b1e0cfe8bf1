// The tool in use and the view-only mode, and the interruption of a tool's gesture.
import { IText } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import type { CursorName, ToolId } from '../core/types';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    setTool(tool: ToolId): void;
    setViewOnly(flag: boolean): void;
    /**
     * Interrupts the tool's gesture: its preview goes, a grabbed or dragged element goes back,
     * nothing is committed; a text's editing ends. A pan or a pinch goes on.
     */
    cancelTransient(): void;
  }
}

const P = CanvasEngine.prototype;

function cursorFor(tool: ToolId): CursorName {
  if (tool === 'select') return 'default';
  return tool === 'text' ? 'text' : 'crosshair';
}

P.setTool = function (this: CanvasEngine, tool: ToolId) {
  if (this.viewOnly) return;
  // What a change of tool drops (a shape half drawn, the selection) is drawn again where it was.
  this.trackedChange(() => pickTool(this, tool));
  this.emit();
};

function pickTool(engine: CanvasEngine, tool: ToolId) {
  engine.cancelTransient();
  engine.tool = tool;
  const selectable = tool === 'select';
  const evented = selectable || tool === 'eraser';
  const canvas = engine.canvas;
  canvas.selection = selectable;
  for (const o of canvas.getObjects()) {
    if (o._isGuide) continue;
    o.selectable = selectable;
    o.evented = evented;
  }
  canvas.defaultCursor = cursorFor(tool);
  if (!selectable) canvas.discardActiveObject();
  canvas.requestRenderAll();
}

P.setViewOnly = function (this: CanvasEngine, flag: boolean) {
  this.viewOnly = flag;
  this.canvas.selection = !flag && this.tool === 'select';
  this.canvas.discardActiveObject();
  for (const o of this.canvas.getObjects()) {
    o.selectable = false;
    o.evented = false;
  }
  this.canvas.defaultCursor = flag ? 'grab' : 'default';
  this.canvas.requestRenderAll();
  this.emit();
};

P.cancelTransient = function (this: CanvasEngine) {
  this.interruptToolGesture();
  const active = this.canvas.getActiveObject();
  if (active instanceof IText && active.isEditing) active.exitEditing();
};
