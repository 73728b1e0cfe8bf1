// The program's own element properties, rebuilt from their known fields only, so that
// nothing else a document carries in them (a `constructor` key, stray members) is kept.
import { SCENE_LIMIT, withinBound } from './recordBounds';
import { streamSafe } from '../../shared/streamSafe';
import type { SavedProperty } from '../core/tables';

type Rec = Record<string, unknown>;

const isRec = (v: unknown): v is Rec => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * A copy holding only the given fields that the value has, in the value's own order
 * (a reloaded scene writes the same text): scalars, and point lists for `pts`. The sizes
 * (`sized`) and the points are held within `limit` (see recordBounds).
 */
function pick(value: Rec, fields: readonly string[], limit: number, sized: readonly string[] = []): Rec {
  const out: Rec = {};
  for (const f of Object.keys(value)) {
    if (!fields.includes(f)) continue;
    const v = value[f];
    if (f === 'pts') {
      const pts = points(v, limit);
      if (pts) out.pts = pts;
    } else if (v === null || typeof v === 'string' || typeof v === 'number' || typeof v === 'boolean') {
      if (sized.includes(f)) withinBound(f, v, limit);
      out[f] = v;
    }
  }
  return out;
}

function points(v: unknown, limit: number): { x: unknown; y: unknown }[] | undefined {
  if (!Array.isArray(v)) return undefined;
  return v.filter(isRec).map((p) => {
    withinBound('pts', p.x, limit);
    withinBound('pts', p.y, limit);
    return { x: p.x, y: p.y };
  });
}

const sizes = ['w', 'h', 'r'];
const ends = ['x1', 'y1', 'x2', 'y2'];

const sloppyFields = { poly: ['level', 'kind', 'pts', 'seed'], ellipse: ['level', 'kind', 'w', 'h', 'seed'] } as const;
const originFields = { rect: ['type', 'w', 'h', 'r'], ellipse: ['type', 'w', 'h'], poly: ['type', 'pts', 'rounded'] } as const;

/**
 * The own property's value in its known form; undefined drops the property. Throws
 * OutOfBoundsError for a size or point past `limit`, the reach of the element's own units.
 */
export function rebuildOwnValue(key: SavedProperty, value: unknown, limit = SCENE_LIMIT): unknown {
  if (value === null) return null;
  switch (key) {
    case 'qpId':
    case 'qpKind':
      return typeof value === 'string' ? value : undefined;
    case 'qpFrameName':
      return typeof value === 'string' ? streamSafe(value) : undefined;
    case 'qpFrameIndex':
      return typeof value === 'number' ? value : undefined;
    case 'qpRoundedPoly':
    case '_isGuide':
      return typeof value === 'boolean' ? value : undefined;
    case 'qpPoly':
      return points(value, limit);
    case 'qpSloppy': {
      if (!isRec(value)) return undefined;
      if (value.kind === 'ellipse') return pick(value, sloppyFields.ellipse, limit, sizes);
      return pick(value, sloppyFields.poly, limit);
    }
    case 'qpOrigin': {
      if (!isRec(value)) return undefined;
      if (value.type === 'rect' || value.type === 'ellipse') return pick(value, originFields[value.type], limit, sizes);
      return pick(value, originFields.poly, limit);
    }
    case 'qpArrow':
      // The arrow's ends are placements in the scene, as far as any element's.
      return isRec(value) ? pick(value, ['x1', 'y1', 'x2', 'y2', 'startCap', 'endCap'], 2 * limit, ends) : undefined;
    case 'qpStartBind':
    case 'qpEndBind':
      return isRec(value) ? pick(value, ['id', 'point'], limit) : undefined;
    case 'qpCrop':
      return isRec(value) ? pick(value, ['top', 'right', 'bottom', 'left'], limit) : undefined;
  }
}
