import { describe, expect, test } from 'vitest';
import { FabricText, IText, Path, Shadow, Textbox } from 'fabric';
import '../core/CanvasEngine';
import { libraryTextDraw } from './textDraw';

const W = 320;
const H = 200;
const lines = (n: number, width = 30) =>
  Array.from({ length: n }, (_, i) => `line ${i} ${'gyÅjq Wavy '.repeat(6)}`.slice(0, width + (i % 7))).join('\n');

type View = { transform: [number, number, number, number, number, number]; clip?: [number, number, number, number] };
type Case = [string, () => unknown, View, boolean];

/** A scroll that shows lines of the middle of the text only. */
const scrolled: View = { transform: [1, 0, 0, 1, 40, -900] };
const turned: View = { transform: [Math.cos(0.5) * 1.6, Math.sin(0.5) * 1.6, -Math.sin(0.5) * 1.6, Math.cos(0.5) * 1.6, 600, -1500] };

const base = { left: 0, top: 0, originX: 'left' as const, originY: 'top' as const, fontSize: 18, fontFamily: 'sans-serif', fill: '#203040', objectCaching: false };

const cases: Case[] = [
  ['a plain text scrolled to its middle', () => new IText(lines(200), base), scrolled, true],
  ['a text turned and scaled', () => new IText(lines(200), base), turned, true],
  ['the whole text in view', () => new IText(lines(10), base), { transform: [0.3, 0, 0, 0.3, 5, 5] }, false],
  ['backgrounds and decorations', () => new IText(lines(200), { ...base, textBackgroundColor: '#ffe080', underline: true, linethrough: true, overline: true }), scrolled, true],
  ['character styles, shifted and tall characters, a stroke', () => new IText(lines(200), {
    ...base, stroke: '#a00000', strokeWidth: 2,
    styles: {
      // In view: a background and an underline; just below it: a tall line, and characters
      // raised into the view from lines further down.
      44: { 3: { textBackgroundColor: '#80c0ff', underline: true } },
      47: { 2: { fontSize: 60, fill: '#00a000' } }, 55: { 3: { deltaY: -300 }, 4: { deltaY: -300 } },
      120: { 4: { linethrough: true, fill: '#0000ff' } },
    },
  }), scrolled, true],
  ['a small line height (lines overlap)', () => new IText(lines(400), { ...base, lineHeight: 0.3 }), scrolled, true],
  ['a thick stroke, drawn small', () => new IText(lines(1000), { ...base, stroke: '#a00000', strokeWidth: 12, scaleX: 0.04, scaleY: 0.04 }),
    { transform: [1, 0, 0, 1, 10, -100] }, true],
  ['a shadow cast from lines out of view', () => new IText(lines(200), { ...base, shadow: new Shadow({ color: '#000', offsetX: 10, offsetY: 90, blur: 6 }) }), scrolled, true],
  ['a wrapped, justified text box', () => new Textbox(lines(150, 60), { ...base, width: 190, textAlign: 'justify', underline: true }), scrolled, true],
  ['a text box with styles on wrapped lines', () => new Textbox(lines(150, 60), { ...base, width: 150, styles: { 40: { 30: { fontSize: 50, textBackgroundColor: '#f0a0a0' } } } }), scrolled, true],
  ['right to left and centred', () => new IText(lines(200), { ...base, direction: 'rtl', textAlign: 'center' }), scrolled, true],
  ['drawn through a clip, as strips are', () => new IText(lines(200), base), { transform: [1.2, 0, 0, 1.2, 30, -1100], clip: [50, 40, 120, 30] }, true],
  ['a text on a path', () => new IText(lines(12), { ...base, path: new Path('M 0 0 Q 200 300 400 0', { visible: false }) }), { transform: [1, 0, 0, 1, 0, 0] }, false],
];

interface Counted { _renderChar: (...a: unknown[]) => unknown }

/** The picture of the text drawn in the view, and how many runs of characters were drawn. */
function picture(text: FabricText, view: View): { pixels: Uint8ClampedArray; runs: number } {
  const el = document.createElement('canvas');
  el.width = W;
  el.height = H;
  const ctx = el.getContext('2d', { willReadFrequently: true })!;
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, W, H);
  if (view.clip) {
    ctx.beginPath();
    ctx.rect(...view.clip);
    ctx.clip();
  }
  ctx.transform(...view.transform);
  const counted = text as unknown as Counted;
  const own = FabricText.prototype as unknown as Counted;
  let runs = 0;
  counted._renderChar = function (...a: unknown[]) {
    runs++;
    return own._renderChar.apply(this, a);
  };
  try {
    text.render(ctx);
  } finally {
    delete (counted as Partial<Counted>)._renderChar;
  }
  return { pixels: ctx.getImageData(0, 0, W, H).data, runs };
}

function everyLine<T>(step: () => T): T {
  const proto = FabricText.prototype as unknown as { _render: unknown };
  const culled = proto._render;
  proto._render = libraryTextDraw.render;
  try {
    return step();
  } finally {
    proto._render = culled;
  }
}

describe('text drawing leaves out lines out of view', () => {
  test.each(cases)('%s: the picture is the same as with every line drawn', (_name, make, view, culls) => {
    const text = make() as FabricText;
    const ours = picture(text, view);
    const theirs = everyLine(() => picture(text, view));
    // Something of the text is in the picture, so the comparison says something.
    expect(ours.pixels.some((v, i) => i % 4 !== 3 && v !== 255)).toBe(true);
    let differing = 0;
    for (let i = 0; i < ours.pixels.length; i++) if (ours.pixels[i] !== theirs.pixels[i]) differing++;
    expect(differing).toBe(0);
    if (culls) expect(ours.runs).toBeLessThan(theirs.runs / 2);
    else expect(ours.runs).toBe(theirs.runs);
    // Drawing leaves the text's line records as they were.
    expect((text as unknown as { _textLines: string[][] })._textLines.every((l) => l.length > 0)).toBe(true);
  });

  test('an SVG export holds every line', () => {
    const text = new IText(lines(200), base);
    const svg = text.toSVG();
    expect(svg).toContain('line 0 ');
    expect(svg).toContain('line 199 ');
  });
});
