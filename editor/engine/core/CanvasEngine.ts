// The drawing engine: one object per page. Its operations are added by the
// concern files (changes, replacement, history, viewport, input, ...) through declaration merging;
// import the engine from ./index so that all of them are present.
import { Canvas, type FabricObject } from 'fabric';
import { installLibraryChanges } from '../library';
import { watchElementWrites } from './writeWatchers';
import { testCollectionsByMember, widenTargetArea } from '../tools/targeting';
import { keepScenePixels } from '../render/sceneLayer';
import { hideBlankTop } from '../library/topLayer';
import { keepMemberTextsCurrent } from '../history/memberTexts';
import type { Snapshot } from '../history/historyRecords';
import { defaultStyle, TARGET_TOLERANCE } from './tables';
import type { Gesture } from '../tools/gesture';
import type { BackgroundKey, ChangeListener, GridMode, ScaleReference, Style, ToolId } from './types';

installLibraryChanges();
watchElementWrites();

export class CanvasEngine {
  canvas: Canvas;
  tool: ToolId = 'select';
  style: Style = { ...defaultStyle };
  gridMode: GridMode = 'dot';
  gridSize = 10;
  background: BackgroundKey = 'quarn';
  viewOnly = false;
  scale: ScaleReference | null = null;
  host: HTMLElement;
  bgEl: HTMLCanvasElement;
  bgCtx: CanvasRenderingContext2D;
  listeners = new Set<ChangeListener>();
  history: Snapshot[] = [];
  hpos = -1;
  suppressHistory = false;
  /** The gesture in progress (see tools/gesture). */
  gesture: Gesture = { kind: 'idle' };
  spaceDown = false;
  shiftDown = false;
  altDown = false;
  snapEnabled = true;
  snapGuides: FabricObject[] = [];
  ENDPOINT_R = 6;
  rebuildingConnectors = false;
  seedCounter = 1;
  /** Aborted by `dispose`: every page listener the engine adds is registered with its signal. */
  listenerAbort = new AbortController();
  /** Whether the canvas had an active element when the current press began. */
  activeBeforePress = false;
  /** Set from the canvas's release until its end of a transform (see `updateConnectors`). */
  canvasReleasing = false;
  /** Scene loads and snapshot restores, run one after another. */
  loadQueue: { tail: Promise<unknown>; pending: number } = { tail: Promise.resolve(), pending: 0 };
  clip: string | null = null;
  onCursor?: (x: number, y: number) => void;
  onGeom?: () => void;
  onContextMenu?: (clientX: number, clientY: number, element: FabricObject) => void;
  onHoverDims?: (label: string | null, clientX: number, clientY: number) => void;
  onColorUsed?: (color: string) => void;

  constructor(host: HTMLElement, bgEl: HTMLCanvasElement) {
    this.host = host;
    this.bgEl = bgEl;
    const ctx = bgEl.getContext('2d');
    if (!ctx) throw new Error('The background canvas has no 2-D context');
    this.bgCtx = ctx;

    const el = document.createElement('canvas');
    host.appendChild(el);
    this.canvas = new Canvas(el, {
      backgroundColor: 'transparent',
      preserveObjectStacking: true,
      selection: true,
      // Pointer events carry the pen's type and pressure; mouse events do not.
      enablePointerEvents: true,
      fireRightClick: true,
      fireMiddleClick: true,
      stopContextMenu: true,
      enableRetinaScaling: true,
      perPixelTargetFind: true,
      targetFindTolerance: TARGET_TOLERANCE,
    });
    widenTargetArea(this.canvas, TARGET_TOLERANCE);
    testCollectionsByMember(this.canvas, TARGET_TOLERANCE);
    keepScenePixels(this.canvas);
    hideBlankTop(this.canvas);
    keepMemberTextsCurrent(this.canvas);

    // Sizes the canvases and paints the grid: nothing below changes what it paints.
    this.resize();
    this.deferFirstRender();
    this.bindEvents();
    this.watchCanvasRelease();
    this.bindTouch();
    this.pushHistory();
  }

  /**
   * The new canvas holds nothing and shows nothing, so its first render only makes and clears
   * the bitmaps it keeps: tens of ms that the page's first frame, under the opaque splash, has
   * no use for. It is asked for during that frame and so runs at the next; anything that asks
   * for a render before then is drawn as ever.
   */
  private deferFirstRender() {
    this.canvas.cancelRequestedRender();
    requestAnimationFrame(() => {
      if (!this.listenerAbort.signal.aborted) this.canvas.requestRenderAll();
    });
  }
}
