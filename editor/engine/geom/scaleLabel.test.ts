import { describe, expect, it } from 'vitest';
import { formatScaleNumber, scaleFromDims, scaleLabelText } from './scaleLabel';
import { alignMoves, sceneBoxToClient } from './selectionMath';
import { rebindCopies, type BindableRecord } from './copyBindings';

describe('scale label numbers', () => {
  it.each([
    [12, '12'],
    [12.5, '12.5'],
    [3.14159, '3.14'],
    [2.999, '3'],
    [0.004, '0'],
    [0.005, '0.01'],
    [-0.001, '0'],
    [1.1, '1.1'],
    [1234567.891, '1234567.89'],
  ])('%d is written %s', (v, text) => expect(formatScaleNumber(v)).toBe(text));

  it('labels with a multiplication sign and no label without a scale', () => {
    const s = scaleFromDims(100, 50, 2, 1);
    expect(s).toEqual({ rx: 0.02, ry: 0.02 });
    expect(scaleLabelText(250, 40, s)).toBe('~ 5 \u00d7 0.8');
    expect(scaleLabelText(250, 40, null)).toBeNull();
  });

  it.each([
    [0, 50, 2, 1],
    [100, -1, 2, 1],
    [100, 50, 0, 1],
    [100, 50, 2, -3],
    [100, 50, Number.NaN, 1],
    [100, 50, 2, Number.POSITIVE_INFINITY],
    [Number.POSITIVE_INFINITY, 50, 2, 1],
  ])('refuses %d × %d at real size %d × %d', (w, h, rw, rh) => expect(scaleFromDims(w, h, rw, rh)).toBeNull());
});

describe('selection arithmetic', () => {
  const boxes = [
    { left: 10, top: 0, width: 20, height: 10 },
    { left: 50, top: 30, width: 40, height: 30 },
  ];
  it.each([
    ['left', [{ dx: 0, dy: 0 }, { dx: -40, dy: 0 }]],
    ['right', [{ dx: 60, dy: 0 }, { dx: 0, dy: 0 }]],
    ['top', [{ dx: 0, dy: 0 }, { dx: 0, dy: -30 }]],
    ['bottom', [{ dx: 0, dy: 50 }, { dx: 0, dy: 0 }]],
    ['centerH', [{ dx: 30, dy: 0 }, { dx: -20, dy: 0 }]],
    ['centerV', [{ dx: 0, dy: 25 }, { dx: 0, dy: -15 }]],
    ['sideways', [{ dx: 0, dy: 0 }, { dx: 0, dy: 0 }]],
  ])('align %s', (kind, moves) => expect(alignMoves(boxes, kind)).toEqual(moves));

  it('maps a scene box to client coordinates', () => {
    expect(sceneBoxToClient({ left: 10, top: 20, width: 30, height: 40 }, 2, 100, 50, 0, 40)).toEqual({
      left: 120,
      right: 180,
      top: 130,
      bottom: 210,
    });
  });
});

describe('bindings of copies', () => {
  it('binds copied arrows to the copies of copied shapes and unbinds the rest', () => {
    const recs: BindableRecord[] = [
      { qpId: 'shapeAAA' },
      {
        qpId: 'arrowAAA',
        qpStartBind: { id: 'shapeAAA', point: 'right' },
        qpEndBind: { id: 'elsewhere', point: 'left' },
      },
    ];
    rebindCopies(recs, ['shapeNEW', 'arrowNEW']);
    expect(recs[1].qpStartBind).toEqual({ id: 'shapeNEW', point: 'right' });
    expect('qpEndBind' in recs[1]).toBe(false);
  });
});
