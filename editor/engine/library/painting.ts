// Per-element drawing costs of the canvas layer, trimmed where its own code spends for nothing:
// fills and strokes that paint nothing, a font text rebuilt for every text on every frame, an
// ellipse traced under a pushed transform (whose restore costs more than the arc), and the
// screen positions of selection handles kept for every element although only the selected one
// shows or is tested for handles.
import { Ellipse, FabricObject, FabricText } from 'fabric';
import { addMember, replaceMember } from './patch';

type Paint = FabricObject['fill'];
/** A paint that leaves every pixel as it is. */
const paintsNothing = (p: Paint) => !p || p === 'transparent';

type Painted = FabricObject & {
  _renderFill(ctx: CanvasRenderingContext2D): void;
  _renderStroke(ctx: CanvasRenderingContext2D): void;
};

type FontArgs = Parameters<FabricText['_getFontDeclaration']>;
interface FontMemo { family: string; style: string; weight: string | number; size: number; measuring: boolean; text: string }
const fontMemo = new WeakMap<FabricText, FontMemo>();

type Handles = FabricObject['oCoords'];
interface HandleMemo { coords: Handles | undefined; vpt: number[] | null }
const handles = new WeakMap<FabricObject, HandleMemo>();
const memoOf = (o: FabricObject) => {
  let m = handles.get(o);
  if (!m) handles.set(o, (m = { coords: undefined, vpt: null }));
  return m;
};

export function trimPaintingCosts() {
  const proto = FabricObject.prototype as Painted;
  replaceMember('FabricObject.prototype', proto, '_renderFill', (renderFill) => function (this: Painted, ctx: CanvasRenderingContext2D) {
    if (!paintsNothing(this.fill)) renderFill.call(this, ctx);
  });
  replaceMember('FabricObject.prototype', proto, '_renderStroke', (renderStroke) => function (this: Painted, ctx: CanvasRenderingContext2D) {
    if (!paintsNothing(this.stroke)) renderStroke.call(this, ctx);
  });

  replaceMember('Ellipse.prototype', Ellipse.prototype, '_render', (ellipseRender) => function (this: Ellipse, ctx: CanvasRenderingContext2D) {
    if (!(this.rx > 0 && this.ry > 0)) {
      ellipseRender.call(this, ctx);
      return;
    }
    ctx.beginPath();
    ctx.ellipse(0, 0, this.rx, this.ry, 0, 0, Math.PI * 2, false);
    (this as unknown as { _renderPaintInOrder(c: CanvasRenderingContext2D): void })._renderPaintInOrder(ctx);
  });

  replaceMember('FabricText.prototype', FabricText.prototype, '_getFontDeclaration', (fontDeclaration) => function (this: FabricText, ...args: FontArgs) {
    const [style = {}, forMeasuring = false] = args;
    const family = style.fontFamily ?? this.fontFamily;
    const fontStyle = style.fontStyle ?? this.fontStyle;
    const weight = style.fontWeight ?? this.fontWeight;
    const size = style.fontSize ?? this.fontSize;
    const m = fontMemo.get(this);
    if (m && m.family === family && m.style === fontStyle && m.weight === weight && m.size === size && m.measuring === forMeasuring) return m.text;
    const text = fontDeclaration.apply(this, args);
    fontMemo.set(this, { family, style: fontStyle, weight, size, measuring: forMeasuring, text });
    return text;
  });

  // Handle positions on demand: computed when first asked for after a change of the element or the view.
  const interactive = Object.getPrototypeOf(FabricObject.prototype) as FabricObject;
  const geometrySetCoords = (Object.getPrototypeOf(interactive) as FabricObject).setCoords;
  replaceMember('InteractiveFabricObject.prototype', interactive, 'setCoords', () => function (this: FabricObject) {
    geometrySetCoords.call(this);
    memoOf(this).vpt = null;
  });
  addMember('InteractiveFabricObject.prototype', interactive, 'oCoords', {
    get(this: FabricObject): Handles | undefined {
      const m = memoOf(this);
      if (!this.canvas) return m.coords;
      const v = this.canvas.viewportTransform;
      if (!m.vpt || m.vpt.some((x, i) => x !== v[i])) {
        m.coords = this.calcOCoords();
        m.vpt = [...v];
      }
      return m.coords;
    },
    set(this: FabricObject, coords: Handles) {
      const m = memoOf(this);
      m.coords = coords;
      m.vpt = this.canvas ? [...this.canvas.viewportTransform] : null;
    },
  });
}
