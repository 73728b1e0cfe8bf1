// The program's own element properties, rebuilt from their known fields only, so that
// nothing else a document carries in them (a `constructor` key, stray members) is kept.
import type { SavedProperty } from './tables';

type Rec = Record<string, unknown>;

const isRec = (v: unknown): v is Rec => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * A copy holding only the given fields that the value has, in the value's own order
 * (a reloaded scene writes the same text): scalars, and point lists for `pts`.
 */
function pick(value: Rec, fields: readonly string[]): Rec {
  const out: Rec = {};
  for (const f of Object.keys(value)) {
    if (!fields.includes(f)) continue;
    const v = value[f];
    if (f === 'pts') {
      const pts = points(v);
      if (pts) out.pts = pts;
    } else if (v === null || typeof v === 'string' || typeof v === 'number' || typeof v === 'boolean') {
      out[f] = v;
    }
  }
  return out;
}

function points(v: unknown): { x: unknown; y: unknown }[] | undefined {
  if (!Array.isArray(v)) return undefined;
  return v.filter(isRec).map((p) => ({ x: p.x, y: p.y }));
}

const sloppyFields = { poly: ['level', 'kind', 'pts', 'seed'], ellipse: ['level', 'kind', 'w', 'h', 'seed'] } as const;
const originFields = { rect: ['type', 'w', 'h', 'r'], ellipse: ['type', 'w', 'h'], poly: ['type', 'pts', 'rounded'] } as const;

/** The own property's value in its known form; undefined drops the property. */
export function rebuildOwnValue(key: SavedProperty, value: unknown): unknown {
  if (value === null) return null;
  switch (key) {
    case 'qpId':
    case 'qpKind':
    case 'qpFrameName':
      return typeof value === 'string' ? value : undefined;
    case 'qpFrameIndex':
      return typeof value === 'number' ? value : undefined;
    case 'qpRoundedPoly':
    case '_isGuide':
      return typeof value === 'boolean' ? value : undefined;
    case 'qpPoly':
      return points(value);
    case 'qpSloppy': {
      if (!isRec(value)) return undefined;
      if (value.kind === 'ellipse') return pick(value, sloppyFields.ellipse);
      return pick(value, sloppyFields.poly);
    }
    case 'qpOrigin': {
      if (!isRec(value)) return undefined;
      if (value.type === 'rect' || value.type === 'ellipse') return pick(value, originFields[value.type]);
      return pick(value, originFields.poly);
    }
    case 'qpArrow':
      return isRec(value) ? pick(value, ['x1', 'y1', 'x2', 'y2', 'startCap', 'endCap']) : undefined;
    case 'qpStartBind':
    case 'qpEndBind':
      return isRec(value) ? pick(value, ['id', 'point']) : undefined;
    case 'qpCrop':
      return isRec(value) ? pick(value, ['top', 'right', 'bottom', 'left']) : undefined;
  }
}
