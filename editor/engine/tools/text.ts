// Texts placed with the text tool and edited in place.
import { IText, cache, type FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { fontStacks } from '../core/tables';
import type { Point } from '../core/types';

export const HAND_FONT_FAMILY = 'Merrowscript';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    placeText(p: Point): void;
    fontFamily(): string;
    /** Re-measures every text once the handwriting face has loaded. */
    watchFontLoad(): void;
  }
}

const E = CanvasEngine.prototype;

E.fontFamily = function (this: CanvasEngine) {
  return fontStacks[this.style.font];
};

let handFontReady: Promise<unknown> | null = null;

/** Resolves when the handwriting face is usable (or known to be missing); never rejects. */
export function handFontLoaded(): Promise<unknown> {
  if (!handFontReady) {
    const fonts = typeof document !== 'undefined' ? document.fonts : undefined;
    handFontReady = fonts ? fonts.load(`16px '${HAND_FONT_FAMILY}'`).catch(() => []) : Promise.resolve([]);
  }
  return handFontReady;
}

function remeasureTexts(objects: FabricObject[]) {
  for (const o of objects) {
    if (o instanceof IText) {
      o.initDimensions();
      o.setCoords();
      o.set('dirty', true);
    }
    const members = (o as FabricObject & { getObjects?: () => FabricObject[] }).getObjects;
    if (typeof members === 'function') remeasureTexts(members.call(o));
  }
}

E.watchFontLoad = function (this: CanvasEngine) {
  // Glyph widths measured with a fallback face are cached; drop them once the real one is in.
  void handFontLoaded().then(() => {
    cache.clearFontCache();
    remeasureTexts(this.canvas.getObjects());
    this.canvas.requestRenderAll();
  });
};

/**
 * The layer keeps a typed text's aligned side (its left) in place and lets it grow to
 * the right; a new text stays centred on the press instead and grows to both sides.
 */
function keepCentreWhileTyped(text: IText) {
  const layerUpdate = text.updateFromTextArea;
  text.updateFromTextArea = function (this: IText) {
    const centre = this.getCenterPoint();
    layerUpdate.call(this);
    this.setPositionByOrigin(centre, 'center', 'center');
    this.setCoords();
    this.updateTextareaPosition();
  };
}

E.placeText = function (this: CanvasEngine, p: Point) {
  const s = this.style;
  const text = new IText('', {
    left: p.x,
    top: p.y,
    originX: 'center',
    originY: 'center',
    fontFamily: this.fontFamily(),
    fontSize: s.fontSize,
    fill: s.stroke,
    opacity: s.opacity,
  });
  this.tag(text, 'text');
  keepCentreWhileTyped(text);
  // Nothing is committed until the text has content: an abandoned empty text leaves no undo step.
  text.on('editing:exited', () => {
    if (text.text === '') {
      if (this.canvas.getObjects().includes(text)) this.canvas.remove(text);
      this.canvas.requestRenderAll();
      this.commit();
      return;
    }
    this.commit();
  });
  this.canvas.add(text);
  this.canvas.setActiveObject(text);
  text.enterEditing();
  this.canvas.requestRenderAll();
};
