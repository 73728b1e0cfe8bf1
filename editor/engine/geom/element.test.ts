import { describe, expect, test } from 'vitest';
import {
  boundingBox, cornersContain, elementCentre, elementCorners, elementMatrix, outerSize,
  placementDefaults, textHeight, transformPoint, type Placement,
} from './element';

const rect = (p: Partial<Placement>): Placement => ({
  ...placementDefaults,
  left: 10, top: 20, originX: 'left', originY: 'top', width: 100, height: 50, strokeWidth: 2,
  ...p,
});

const close = (actual: Record<string, number>, expected: Record<string, number>) => {
  for (const k of Object.keys(expected)) expect(actual[k], k).toBeCloseTo(expected[k], 9);
};

describe('outer box and bounding box', () => {
  test.each([
    ['plain, origin top-left', {}, { left: 10, top: 20, width: 102, height: 52 }],
    ['scaleX 2 scales the stroke', { scaleX: 2 }, { left: 10, top: 20, width: 204, height: 52 }],
    ['scaleX 2, uniform stroke', { scaleX: 2, strokeUniform: true }, { left: 10, top: 20, width: 202, height: 52 }],
    ['origin centre', { originX: 'center', originY: 'center' }, { left: -41, top: -6, width: 102, height: 52 }],
    ['origin right, bottom', { originX: 'right', originY: 'bottom' }, { left: -92, top: -32, width: 102, height: 52 }],
    ['no stroke', { strokeWidth: 0 }, { left: 10, top: 20, width: 100, height: 50 }],
    ['flip changes nothing of the box', { flipX: true, flipY: true }, { left: 10, top: 20, width: 102, height: 52 }],
    ['turned 90 about its top-left corner', { angle: 90 }, { left: -42, top: 20, width: 52, height: 102 }],
    ['turned 90 about its centre', { originX: 'center', originY: 'center', angle: 90 }, { left: -16, top: -31, width: 52, height: 102 }],
    ['shear 45 widens by the height', { strokeWidth: 0, skewX: 45, originX: 'center', originY: 'center' }, { left: -65, top: -5, width: 150, height: 50 }],
  ] as const)('%s', (_name, p, expected) => {
    close(boundingBox(rect(p as Partial<Placement>)) as unknown as Record<string, number>, expected);
  });

  test('a turn keeps the centre of a centre-origin element', () => {
    const c0 = elementCentre(rect({ originX: 'center', originY: 'center' }));
    const c1 = elementCentre(rect({ originX: 'center', originY: 'center', angle: 37 }));
    close(c1 as unknown as Record<string, number>, c0 as unknown as Record<string, number>);
  });

  test('a turn of a top-left-origin element is about (left, top)', () => {
    const [tl] = elementCorners(rect({ angle: 30 }));
    close(tl as unknown as Record<string, number>, { x: 10, y: 20 });
  });

  test('outer size of a uniform stroke with scale on both axes', () => {
    expect(outerSize(rect({ scaleX: 3, scaleY: 0.5, strokeUniform: true }))).toEqual({ width: 302, height: 27 });
  });
});

describe('matrix', () => {
  test('maps the own-frame corners onto the corners of an unsheared element', () => {
    const g = rect({ angle: 25, scaleX: 1.5, scaleY: 0.75, strokeWidth: 0 });
    const m = elementMatrix(g);
    const own = [{ x: -50, y: -25 }, { x: 50, y: -25 }, { x: 50, y: 25 }, { x: -50, y: 25 }];
    const corners = elementCorners(g);
    own.forEach((p, i) => close(transformPoint(m, p) as never, corners[i] as never));
  });

  test('applies skewY before skewX before scale', () => {
    const g = rect({ originX: 'center', originY: 'center', left: 0, top: 0, strokeWidth: 0, skewX: 45, skewY: 45, scaleX: 2 });
    // (1, 0) -> skewY -> (1, 1) -> skewX -> (2, 1) -> scale -> (4, 1), then moved to the centre.
    const c = elementCentre(g);
    const p = transformPoint(elementMatrix(g), { x: 1, y: 0 });
    close({ x: p.x - c.x, y: p.y - c.y }, { x: 4, y: 1 });
  });

  test('flipX mirrors the own frame', () => {
    const g = rect({ originX: 'center', originY: 'center', left: 0, top: 0, flipX: true });
    close(transformPoint(elementMatrix(g), { x: 10, y: 3 }) as never, { x: -10, y: 3 });
  });
});

describe('group members', () => {
  test('moving the group by (5, 5) moves a member\'s scene corners by (5, 5), not its placement', () => {
    const member = rect({ originX: 'center', originY: 'center', left: -20, top: 10 });
    const group = rect({ originX: 'center', originY: 'center', left: 200, top: 100, width: 300, height: 200, strokeWidth: 0 });
    const moved = { ...group, left: 205, top: 105 };
    const before = elementCorners(member, elementMatrix(group));
    const after = elementCorners(member, elementMatrix(moved));
    before.forEach((p, i) => close(after[i] as never, { x: p.x + 5, y: p.y + 5 }));
  });

  test('a turned group turns its members\' corners', () => {
    const member = rect({ originX: 'center', originY: 'center', left: 50, top: 0, width: 10, height: 10, strokeWidth: 0 });
    const group = rect({ originX: 'center', originY: 'center', left: 0, top: 0, width: 200, height: 200, strokeWidth: 0, angle: 90 });
    close(boundingBox(member, elementMatrix(group)) as never, { left: -5, top: 45, width: 10, height: 10 });
  });
});

describe('contains point', () => {
  const corners = elementCorners(rect({ originX: 'center', originY: 'center', left: 0, top: 0, angle: 45, strokeWidth: 0, width: 100, height: 100 }));
  test.each([
    [{ x: 0, y: 0 }, true],
    [{ x: 0, y: 70 }, true],
    [{ x: 0, y: 71 }, false],
    [{ x: 45, y: 45 }, false],
  ])('%o -> %s', (p, inside) => {
    expect(cornersContain(corners, p)).toBe(inside);
  });
});

test.each([
  [16, 1, 18.08],
  [16, 2, 16 * 1.13 * 2.16],
  [40, 3, 40 * 1.13 * 3.32],
])('a text of size %d with %d lines is %d high', (size, lines, h) => {
  expect(textHeight(size, lines)).toBeCloseTo(h, 9);
});
