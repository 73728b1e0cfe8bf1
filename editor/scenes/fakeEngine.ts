// A stand-in for the drawing engine in node tests of the scene operations:
// it holds scene data as plain values and rejects scenes marked `broken`.
import type { BackgroundKey, GridMode, ScaleReference, SceneData } from '../engine/core/types';
import type { SceneEngine } from './sceneController';

export const sceneOf = (...names: string[]): SceneData => ({
  version: '7.3.1', objects: names.map((n) => ({ type: 'Rect', qpId: n })), background: 'transparent',
});

export const brokenScene = (): SceneData => ({
  version: '7.3.1', objects: [{ type: 'Unknown' }], background: 'transparent',
});

export class FakeEngine implements SceneEngine {
  gridMode: GridMode = 'dot';
  gridSize = 10;
  background: BackgroundKey = 'quarn';
  scale: ScaleReference | null = null;
  viewOnly = false;
  content: SceneData | null = null;
  loads = 0;
  /** Set to hold the next load open until `release` is called. */
  holdLoads = false;
  /** Makes the next loads reject after emptying the canvas, as a load that fails half-way does. */
  failLoads = 0;
  private pending: (() => void)[] = [];

  /** The grid last drawn, which the fields alone do not redraw. */
  shownGrid: [GridMode, number] | null = null;
  setGrid(mode: GridMode, size: number): void { this.gridMode = mode; this.gridSize = size; this.shownGrid = [mode, size]; }
  setBackground(key: BackgroundKey): unknown { this.background = key; return { strokeSwitched: false }; }
  setViewOnly(on: boolean): void { this.viewOnly = on; }
  resize(): void {}
  toSceneJSON(): SceneData { return this.content ?? sceneOf(); }
  toSceneText(): string { return JSON.stringify(this.toSceneJSON()); }
  /** Every load and edit makes new content; an undo would give an earlier one back. */
  sceneVersion(): unknown { return this.content; }
  /** Set while a gesture is under way. */
  gesture = false;
  gestureUnderWay(): boolean { return this.gesture; }

  async loadSceneJSON(data: SceneData | string | null): Promise<void> {
    this.loads++;
    if (this.holdLoads) await new Promise<void>((r) => this.pending.push(r));
    if (this.failLoads > 0) {
      this.failLoads--;
      this.content = null;
      throw new Error('load failed');
    }
    const scene = typeof data === 'string' ? (JSON.parse(data) as SceneData) : data;
    if (scene?.objects?.some((o) => o.type === 'Unknown')) throw new Error('Unknown type');
    this.content = scene ? structuredClone(scene) : null;
  }

  release(): void {
    for (const r of this.pending.splice(0)) r();
  }

  /** An edit, as a drawing tool would make it. */
  draw(name: string): void {
    const objects = [...(this.content?.objects ?? []), { type: 'Rect', qpId: name }];
    this.content = { version: '7.3.1', objects, background: 'transparent' };
  }

  names(): string[] {
    return (this.content?.objects ?? []).map((o) => String(o.qpId));
  }
}
