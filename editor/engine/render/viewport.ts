// Viewport: sizing, background switch, zoom by wheel, command and fit, and the two-finger pinch.
import { Point } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { isNearWhite } from '../geom/color';
import { clampZoom, fitTransform, unionBox, wheelZoom, type ViewportTransform } from '../geom/zoom';
import { backgroundColors, lightBackgrounds } from '../core/tables';
import type { BackgroundKey, SetBackgroundResult } from '../core/types';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    resize(): void;
    setBackground(key: BackgroundKey): SetBackgroundResult;
    isNearWhite(color: string): boolean;
    onWheel(event: WheelEvent): void;
    setZoom(zoom: number): void;
    getZoom(): number;
    resetZoom(): void;
    fitAll(): void;
    bgHex(): string;
    bindTouch(): void;
  }
}

const P = CanvasEngine.prototype;

P.resize = function (this: CanvasEngine) {
  const w = this.host.clientWidth;
  const h = this.host.clientHeight;
  this.canvas.setDimensions({ width: w, height: h });
  const r = window.devicePixelRatio || 1;
  // Setting a canvas's size clears it, even to the size it has: only a new size does.
  if (this.bgEl.width !== Math.round(w * r)) this.bgEl.width = Math.round(w * r);
  if (this.bgEl.height !== Math.round(h * r)) this.bgEl.height = Math.round(h * r);
  this.bgEl.style.width = `${w}px`;
  this.bgEl.style.height = `${h}px`;
  this.bgCtx.setTransform(r, 0, 0, r, 0, 0);
  this.drawGrid();
};

P.isNearWhite = function (this: CanvasEngine, color: string) {
  return isNearWhite(color);
};

P.setBackground = function (this: CanvasEngine, key: BackgroundKey) {
  this.background = key;
  this.canvas.requestRenderAll();
  let strokeSwitched = false;
  const light = lightBackgrounds.includes(key);
  if (light && isNearWhite(this.style.stroke)) {
    this.style.stroke = '#000000';
    strokeSwitched = true;
  } else if (!light && this.style.stroke === '#000000') {
    this.style.stroke = '#f0f0f4';
    strokeSwitched = true;
  }
  this.drawGrid();
  this.emit();
  return { strokeSwitched };
};

P.bgHex = function (this: CanvasEngine) {
  // A key outside the table (never produced by the program) shows the default background.
  return backgroundColors[this.background] ?? backgroundColors.quarn;
};

P.getZoom = function (this: CanvasEngine) {
  return this.canvas.getZoom();
};

P.onWheel = function (this: CanvasEngine, event: WheelEvent) {
  event.preventDefault();
  event.stopPropagation();
  const z = wheelZoom(this.canvas.getZoom(), event.deltaY);
  this.canvas.zoomToPoint(this.canvas.getViewportPoint(event), z);
  this.requestGrid();
  this.emit();
};

P.setZoom = function (this: CanvasEngine, zoom: number) {
  const z = clampZoom(zoom);
  this.canvas.zoomToPoint(new Point(this.canvas.width / 2, this.canvas.height / 2), z);
  this.drawGrid();
  this.emit();
};

P.resetZoom = function (this: CanvasEngine) {
  this.canvas.setViewportTransform([1, 0, 0, 1, 0, 0]);
  this.drawGrid();
  this.emit();
};

P.fitAll = function (this: CanvasEngine) {
  const elements = this.canvas.getObjects().filter((o) => !o._isGuide);
  const box = unionBox(elements.map((o) => o.getBoundingRect()));
  if (!box) {
    this.resetZoom();
    return;
  }
  this.canvas.setViewportTransform(fitTransform(box, this.canvas.width, this.canvas.height));
  this.drawGrid();
  this.emit();
};

function touchDistance(a: Touch, b: Touch) {
  return Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
}

P.bindTouch = function (this: CanvasEngine) {
  const host = this.host;
  const signal = this.listenerAbort.signal;
  host.addEventListener(
    'touchstart',
    (e: TouchEvent) => {
      if (e.touches.length !== 2) return;
      e.preventDefault();
      this.cancelTransient();
      // the pinch takes the place of a pan, whose release no longer ends it
      if (this.gesture.kind === 'pan') this.restoreToolCursor();
      this.canvas.selection = false;
      const [a, b] = [e.touches[0], e.touches[1]];
      this.gesture = { kind: 'pinch', dist: touchDistance(a, b), cx: (a.pageX + b.pageX) / 2, cy: (a.pageY + b.pageY) / 2 };
    },
    { passive: false, signal },
  );
  host.addEventListener(
    'touchmove',
    (e: TouchEvent) => {
      const pinch = this.gesture;
      if (pinch.kind !== 'pinch' || e.touches.length !== 2) return;
      e.preventDefault();
      const [a, b] = [e.touches[0], e.touches[1]];
      const d = touchDistance(a, b);
      const mx = (a.pageX + b.pageX) / 2;
      const my = (a.pageY + b.pageY) / 2;
      const rect = host.getBoundingClientRect();
      const p = new Point(mx - (rect.left + window.scrollX), my - (rect.top + window.scrollY));
      const z = clampZoom(this.canvas.getZoom() * (pinch.dist ? d / pinch.dist : 1));
      this.canvas.zoomToPoint(p, z);
      const vpt = [...this.canvas.viewportTransform] as ViewportTransform;
      vpt[4] += mx - pinch.cx;
      vpt[5] += my - pinch.cy;
      this.canvas.setViewportTransform(vpt);
      this.gesture = { kind: 'pinch', dist: d, cx: mx, cy: my };
      this.requestGrid();
      this.onGeom?.();
    },
    { passive: false, signal },
  );
  const end = (e: TouchEvent) => {
    if (this.gesture.kind !== 'pinch' || e.touches.length >= 2) return;
    this.gesture = { kind: 'idle' };
    this.restoreRubberBand();
    this.emit();
  };
  host.addEventListener('touchend', end, { signal });
  host.addEventListener('touchcancel', end, { signal });
};
