// Scene data: writing the canvas as `SceneData` and rebuilding the canvas from it.
import { classRegistry, FabricObject, util, type Canvas } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { addAll, removeAll } from '../library/chunks';
import { makeDirect } from './directMake';
import '../render/pictureBitmaps';
import { noCache } from '../render/sceneLayer';
import { storedElements, takeSnapshot, withoutKeepingTexts } from '../history/historyRecords';
import { cleanRecord, HeldValue, sceneRecords, type ElementType } from './sceneRecords';
import { savedProperties, SCENE_VERSION } from '../core/tables';
import type { ElementRecord, SceneData } from '../core/types';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    sceneObject(): SceneData;
    serialize(): string;
    toSceneJSON(): SceneData;
    toSceneText(): string;
    loadSceneJSON(data: SceneData | string | null | undefined): Promise<void>;
    count(): number;
    /** The canvas whose elements the exports and the scene thumbnail paint themselves. */
    exportSource(): Canvas;
  }
}

const P = CanvasEngine.prototype;
const ownProps: string[] = [...savedProperties];

P.sceneObject = function (this: CanvasEngine): SceneData {
  // Guides and the previews of a gesture in progress are never stored.
  const preview = this.gesturePreview();
  const hidden = this.canvas
    .getObjects()
    .filter((o) => !o.excludeFromExport && (o._isGuide || o === preview));
  for (const o of hidden) o.excludeFromExport = true;
  try {
    const data = this.canvas.toObject(ownProps) as { objects: ElementRecord[] };
    return { version: SCENE_VERSION, objects: data.objects, background: 'transparent' };
  } finally {
    for (const o of hidden) o.excludeFromExport = false;
  }
};

P.serialize = function (this: CanvasEngine) {
  return JSON.stringify(this.sceneObject());
};

P.toSceneJSON = function (this: CanvasEngine) {
  return this.sceneObject();
};

/**
 * The scene data's JSON text, the same as `JSON.stringify(toSceneJSON())`, from the element
 * texts the history keeps: only elements that changed since they were last written are written.
 */
P.toSceneText = function (this: CanvasEngine) {
  return takeSnapshot(this.canvas, storedElements(this.canvas, new Set([this.gesturePreview(), ...this.snapGuides]))).text();
};

P.count = function (this: CanvasEngine) {
  return this.canvas.getObjects().length;
};

P.exportSource = function (this: CanvasEngine) {
  return this.canvas;
};

const methodKeys = new Map<ElementType, Map<string, boolean>>();

/** Whether `key` names a function of elements of `type` (so a record must not overwrite it). */
export function isMethodKey(type: ElementType, key: string): boolean {
  let ofType = methodKeys.get(type);
  if (!ofType) methodKeys.set(type, (ofType = new Map()));
  let known = ofType.get(key);
  if (known === undefined) {
    known = key in Object.prototype;
    let proto: object | null = classRegistry.getClass<{ prototype: object }>(type).prototype;
    while (proto && proto !== Object.prototype) {
      const d = Object.getOwnPropertyDescriptor(proto, key);
      if (d) {
        known = typeof d.value === 'function';
        break;
      }
      proto = Object.getPrototypeOf(proto);
    }
    ofType.set(key, known);
  }
  return known;
}

const memberKeys = new Map<ElementType, Set<string>>();

/** An element of the type as the canvas layer makes it with nothing given; a bare element when it needs more. */
function bareElement(type: ElementType): object {
  const Klass = classRegistry.getClass<new (...args: unknown[]) => object>(type);
  try {
    return type === 'Image' ? new Klass(document.createElement('canvas')) : new Klass();
  } catch {
    return new FabricObject();
  }
}

/**
 * Whether `key` names a member that the canvas layer gives elements of `type`, on the element
 * or its prototypes: its controls, coordinate caches, flags of how it is handled.
 */
export function isMemberKey(type: ElementType, key: string): boolean {
  let keys = memberKeys.get(type);
  if (!keys) {
    keys = new Set();
    for (let o: object | null = bareElement(type); o && o !== Object.prototype; o = Object.getPrototypeOf(o) as object | null) {
      for (const k of Object.getOwnPropertyNames(o)) keys.add(k);
    }
    memberKeys.set(type, keys);
  }
  return keys.has(key);
}

function loads(src: string): Promise<boolean> {
  return util.loadImage(src).then(
    () => true,
    () => false,
  );
}

function dropFailedPatterns(records: ElementRecord[], failed: Set<string>) {
  for (const r of records) {
    for (const key of ['fill', 'stroke'] as const) {
      const v = r[key] as { type?: unknown; source?: unknown } | null | undefined;
      if (v && v.type === 'pattern' && failed.has(v.source as string)) r[key] = null;
    }
    if (Array.isArray(r.objects)) dropFailedPatterns(r.objects as ElementRecord[], failed);
  }
}

/**
 * Gives an element the reader made (and its members) the program's own properties back (the
 * short way gives them as it makes the element: `given`) and draws it without a cache bitmap:
 * panning over a large scene meets new elements on every frame, and making their caches costs
 * more than drawing them, besides holding one bitmap per element seen.
 */
function settle(o: FabricObject, given: boolean) {
  if (!given) giveOwnValues(o);
  noCache(o);
}

function giveOwnValues(o: FabricObject) {
  const bag = o as unknown as Record<string, unknown>;
  for (const key of ownProps) {
    const v = bag[key];
    if (v instanceof HeldValue) bag[key] = v.value;
  }
  const members = (o as { _objects?: FabricObject[] })._objects;
  if (Array.isArray(members)) for (const m of members) giveOwnValues(m);
}

/** Records made between two looks at the clock. */
const MAKE_CHUNK = 500;
/** Main-thread time a load may hold the page before it gives it a turn. */
const YIELD_AFTER_MS = 200;

/** A very large scene takes many seconds to check and make: the page gets a turn now and then. */
class Turns {
  private since = performance.now();

  /** Resolves at once, or, once the load has held the page long enough, in a task of its own. */
  async due(): Promise<void> {
    if (performance.now() - this.since < YIELD_AFTER_MS) return;
    await new Promise<void>((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    });
    this.since = performance.now();
  }
}

/** One element from its cleaned record; null when it cannot be made (a picture that does not load). */
function makeOne(r: ElementRecord): Promise<FabricObject | null> {
  try {
    const made = classRegistry.getClass<{ fromObject(o: ElementRecord): Promise<FabricObject> }>(r.type as string).fromObject(r);
    return made.catch(() => null);
  } catch {
    return Promise.resolve(null);
  }
}

/**
 * Makes the elements of scene data (already parsed), each record on its own:
 * a picture or member that cannot be made is left out, an unknown top-level
 * type throws before anything is made. `parsedHere`: the data was parsed for this alone, and
 * its records may be changed.
 */
export async function makeElements(data: unknown, parsedHere = false): Promise<FabricObject[]> {
  return (await makeEach(data, parsedHere)).filter((el): el is FabricObject => el !== null);
}

/** As `makeElements`, with one answer for each record in order: null where it makes nothing. */
export async function makeEach(data: unknown, parsedHere = false): Promise<(FabricObject | null)[]> {
  const patternSources = new Set<string>();
  const opts = { isMethodKey, isMemberKey, patternSources, inPlace: parsedHere };
  const list = sceneRecords(data);
  const records: (ElementRecord | null)[] = [];
  const turn = new Turns();
  for (let i = 0; i < list.length; i += MAKE_CHUNK) {
    for (let j = i; j < Math.min(list.length, i + MAKE_CHUNK); j++) records.push(cleanRecord(list[j], opts));
    await turn.due();
  }
  if (patternSources.size) {
    const sources = [...patternSources];
    const ok = await Promise.all(sources.map(loads));
    const failed = new Set(sources.filter((_, i) => !ok[i]));
    if (failed.size) dropFailedPatterns(records.filter((r): r is ElementRecord => r !== null), failed);
  }
  const made: (FabricObject | null | Promise<FabricObject | null>)[] = [];
  const given: boolean[] = [];
  let waiting = false;
  for (let i = 0; i < records.length; i += MAKE_CHUNK) {
    for (let j = i; j < Math.min(records.length, i + MAKE_CHUNK); j++) {
      const r = records[j];
      const el = r ? makeDirect(r) : null;
      given.push(el !== undefined);
      if (el !== undefined) made.push(el);
      else {
        made.push(makeOne(r!));
        waiting = true;
      }
    }
    await turn.due();
  }
  const elements = waiting ? await Promise.all(made) : (made as (FabricObject | null)[]);
  for (let i = 0; i < elements.length; i++) {
    const el = elements[i];
    if (!el) continue;
    settle(el, given[i]);
    el.selectable = true;
    el.evented = true;
  }
  return elements;
}

/** Parses scene text or checks a scene structure; null and undefined stand for the empty scene. */
function parseScene(data: SceneData | string | null | undefined): unknown {
  if (data === null || data === undefined) return { objects: [] };
  return typeof data === 'string' ? JSON.parse(data) : data;
}

/**
 * Runs `step`, which takes elements off the canvas and puts others on, as one change: nothing left
 * over points at an element that goes, and nothing is drawn until the step is done.
 */
export function swapElements(engine: CanvasEngine, step: (canvas: Canvas) => void) {
  engine.clearSnapGuides();
  if (engine.gesture.kind === 'arrowEnd') engine.endToolGesture();
  const canvas = engine.canvas;
  const renderOnAddRemove = canvas.renderOnAddRemove;
  canvas.renderOnAddRemove = false;
  try {
    step(canvas);
  } finally {
    canvas.renderOnAddRemove = renderOnAddRemove;
  }
}

/** Swaps the canvas's elements for `elements` in one step. */
export function showElements(engine: CanvasEngine, elements: FabricObject[]) {
  engine.cancelTransient();
  swapElements(engine, (canvas) => {
    canvas.discardActiveObject();
    const old = canvas.getObjects();
    removeAll(canvas, old);
    try {
      addAll(canvas, elements);
    } catch (err) {
      // Whatever went in comes out again: the canvas keeps the scene it showed.
      removeAll(canvas, canvas.getObjects());
      addAll(canvas, old);
      throw err;
    }
  });
  const canvas = engine.canvas;
  canvas.backgroundColor = 'transparent';
  engine.drawGrid();
  canvas.requestRenderAll();
}

/**
 * Runs scene loads and snapshot restores one after another, with `suppressHistory`
 * on until the last queued one has finished, so fast undo presses never mix scenes.
 */
export function inLoadOrder<T>(engine: CanvasEngine, job: () => Promise<T>): Promise<T> {
  const queue = engine.loadQueue;
  queue.pending++;
  engine.suppressHistory = true;
  const run = queue.tail.then(job).finally(() => {
    queue.pending--;
    if (queue.pending === 0) engine.suppressHistory = false;
  });
  queue.tail = run.catch(() => undefined);
  return run;
}

/** Whether a load or restore is queued or under way. */
export function loadsPending(engine: CanvasEngine): boolean {
  return engine.loadQueue.pending > 0;
}

P.loadSceneJSON = function (this: CanvasEngine, data: SceneData | string | null | undefined) {
  this.cancelTransient();
  return inLoadOrder(this, async () => {
    const elements = await makeElements(parseScene(data), typeof data === 'string');
    withoutKeepingTexts(() => showElements(this, elements));
    this.beginHistory();
  }).then(() => this.emit());
};

