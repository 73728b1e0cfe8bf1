// Checks and cleans scene data read from outside (documents, share links, stored scenes)
// before the canvas layer makes elements from it. Plain data in, plain data out.
import { isColorText } from '../../shared/colorText';
import { rebuildOwnValue } from './ownRecords';
import { pathCommandsOf, type PathCommand } from './pathRead';
import { FONT_SIZE_LIMIT, reachOf, SCENE_LIMIT, STROKE_WIDTH_LIMIT, withinBound } from './recordBounds';
import { streamSafe } from '../../shared/streamSafe';
import { savedProperties, type SavedProperty } from '../core/tables';
import type { ElementRecord } from '../core/types';

export const elementTypes = [
  'Rect', 'Ellipse', 'Circle', 'Triangle', 'Line', 'Path', 'Polygon', 'Polyline', 'Group', 'IText', 'Text', 'Image',
] as const;
export type ElementType = (typeof elementTypes)[number];

const lowerTypes = new Map<string, ElementType>(elementTypes.map((t) => [t.toLowerCase(), t]));
lowerTypes.set('i-text', 'IText');

/** The type as written, or its lower-case spelling ("rect", "i-text"); null for anything else. */
export function canonicalType(type: unknown): ElementType | null {
  if (typeof type !== 'string') return null;
  if ((elementTypes as readonly string[]).includes(type)) return type as ElementType;
  return type === type.toLowerCase() ? lowerTypes.get(type) ?? null : null;
}

/** Only inline pictures are loaded: nothing may reach the network or the disk. */
export function isInlineImage(src: unknown): src is string {
  return typeof src === 'string' && /^data:image\/[a-z0-9.+-]+[;,]/i.test(src);
}

const ownKeys = new Set<string>(savedProperties);

/**
 * Keys that would reach into the element's machinery rather than its data, and the marks the
 * program sets only on its own passing elements (guides, previews), which no save writes.
 */
const blockedKeys = new Set([
  '__proto__', 'constructor', 'prototype', 'canvas', 'group', 'parent', '_objects', 'clipPath',
  'filters', 'resizeFilter', 'ownMatrixCache', 'matrixCache', '_cacheCanvas', '_cacheContext',
  '_isGuide', 'excludeFromExport',
]);

/** Keys of the record form that the canvas layer also holds as members of its elements. */
const recordMemberKeys = new Set(['version', 'points', 'crossOrigin']);

const gradientTypes = new Set(['linear', 'radial']);

const numberKeys = new Set([
  'left', 'top', 'width', 'height', 'strokeWidth', 'strokeDashOffset', 'strokeMiterLimit', 'scaleX', 'scaleY',
  'angle', 'opacity', 'skewX', 'skewY', 'rx', 'ry', 'radius', 'startAngle', 'endAngle', 'x1', 'x2', 'y1', 'y2',
  'fontSize', 'lineHeight', 'charSpacing', 'cropX', 'cropY', 'pathStartOffset', 'textDecorationThickness',
]);
const booleanKeys = new Set([
  'flipX', 'flipY', 'visible', 'strokeUniform', 'underline', 'overline', 'linethrough', 'counterClockwise',
  'subTargetCheck', 'interactive',
]);
const textKeys = new Set([
  'originX', 'originY', 'strokeLineCap', 'strokeLineJoin', 'fillRule', 'paintFirst', 'globalCompositeOperation',
  'fontFamily', 'fontStyle', 'textAlign', 'direction', 'text', 'src', 'backgroundColor', 'textBackgroundColor',
  'pathSide', 'pathAlign',
]);

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const isNumberList = (v: unknown) => Array.isArray(v) && v.every(finite);
const isPointList = (v: unknown) =>
  Array.isArray(v) && v.every((p) => isRecord(p) && finite(p.x) && finite(p.y));

/*
 * What each number may reach, as a share of the bound (with the element's scale applied). The
 * editor's own steps make sizes of these and place them, and never beyond: an ellipse's width
 * is twice its radius, a hand-drawn outline strays a few units past its box, a member lies within
 * its group. So what it writes from any record taken loads again.
 */
/** Placements, in the frame around the element, and path and point coordinates. */
const placeKeys = new Set(['left', 'top']);
const PLACE_SHARE = 2;
/** Radii and a line's ends, from the middle: the element's size is twice as large. */
const halfKeys = new Set(['rx', 'ry', 'radius', 'x1', 'x2', 'y1', 'y2']);
/** Sizes and offsets in the element's own units. */
const sizeKeys = new Set(['cropX', 'cropY', 'strokeDashOffset', 'pathStartOffset']);
/** The types whose width and height the reader takes as given (the others' follow from their geometry). */
const sizedTypes = new Set<ElementType>(['Rect', 'Triangle', 'Image']);

/**
 * How far a record's numbers may reach: its placement by the scale of the groups around it,
 * its own sizes by its own scale as well.
 */
interface Reach {
  place: number;
  size: number;
}
const reachFor = (record: Record<string, unknown>, outer: number): Reach =>
  ({ place: SCENE_LIMIT / outer, size: SCENE_LIMIT / reachOf(record, outer) });

/** Throws when a number of the record lies past its bound (see recordBounds). */
function checkBound(type: ElementType, key: string, value: number, reach: Reach) {
  if (placeKeys.has(key)) withinBound(key, value, reach.place * PLACE_SHARE);
  else if (halfKeys.has(key)) withinBound(key, value, reach.size / 2);
  else if (sizeKeys.has(key) || ((key === 'width' || key === 'height') && sizedTypes.has(type))) withinBound(key, value, reach.size);
  else if (key === 'strokeWidth') withinBound(key, value, STROKE_WIDTH_LIMIT);
  else if (key === 'fontSize') withinBound(key, value, FONT_SIZE_LIMIT);
}

function checkPathBounds(commands: PathCommand[], limit: number) {
  for (const c of commands) for (let i = 1; i < c.length; i++) withinBound('path', c[i], limit);
}

function checkPointBounds(key: string, points: unknown, limit: number) {
  if (!Array.isArray(points)) return;
  for (const p of points) {
    if (!isRecord(p)) continue;
    withinBound(key, p.x, limit);
    withinBound(key, p.y, limit);
  }
}

/** Whether a key names one of the canvas layer's own members (its controls, caches, flags) rather than record data. */
function isLibraryMember(opts: CleanOptions, type: ElementType, key: string): boolean {
  return !recordMemberKeys.has(key) && !!opts.isMemberKey?.(type, key);
}

/** A value of the program's own properties, carried past the canvas layer untouched (it enlivens any value with a `type`). */
export class HeldValue {
  constructor(readonly value: unknown) {}
}

/** A fresh, plain copy of JSON-like data: no shared records, no prototype tricks. */
export function plainCopy(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(plainCopy);
  if (value !== null && typeof value === 'object') {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) {
      if (k === '__proto__') continue;
      out[k] = plainCopy(v);
    }
    return out;
  }
  return value;
}

export interface CleanOptions {
  /** Whether `key` names a function of elements of `type`. */
  isMethodKey(type: ElementType, key: string): boolean;
  /** Whether `key` names any other member the canvas layer gives elements of `type` (`controls`, `aCoords`...). */
  isMemberKey?(type: ElementType, key: string): boolean;
  /** Pattern sources seen, so that the caller can check they load. */
  patternSources?: Set<string>;
  /** The records are the caller's own copies (parsed for this): a record kept whole is cleaned in place. */
  inPlace?: boolean;
}

/**
 * A value of another kind than its key holds (a number written as text, a text as a number):
 * the record cannot be read whole, and the scene data holding it is refused.
 */
export class WrongKindError extends Error {
  constructor(readonly key: string, readonly value: unknown) {
    super(`The value of "${key}" is of the wrong kind`);
    this.name = 'WrongKindError';
  }
}

export class UnknownTypeError extends Error {
  constructor(readonly elementType: unknown) {
    super(`Unknown element type "${String(elementType)}"`);
    this.name = 'UnknownTypeError';
  }
}

const hasOwn = Object.prototype.hasOwnProperty;

function isRecord(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// The keys a paint record may set: any other key would land on the paint object itself,
// where a name such as `toLive` replaces the method that draws it.
const patternKeys = ['type', 'source', 'repeat', 'crossOrigin', 'offsetX', 'offsetY', 'patternTransform'];
const gradientKeys = ['type', 'coords', 'colorStops', 'offsetX', 'offsetY', 'gradientUnits', 'gradientTransform'];

function pickKeys(value: Record<string, unknown>, keys: string[]): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const k of keys) if (k in value) out[k] = plainCopy(value[k]);
  return out;
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/**
 * A gradient the canvas can always paint, or null (no fill): stops need a colour the
 * canvas reads and an offset, clamped to 0..1; coordinates are finite and radii not negative.
 */
function cleanGradient(value: Record<string, unknown>): Record<string, unknown> | null {
  const stops = Array.isArray(value.colorStops) ? value.colorStops : [];
  const colorStops = stops
    .filter((st): st is Record<string, unknown> => isRecord(st) && isColorText(st.color) && finite(st.offset))
    .map((st) => {
      const out: Record<string, unknown> = { offset: clamp01(st.offset as number), color: st.color };
      if (finite(st.opacity)) out.opacity = clamp01(st.opacity);
      return out;
    });
  // Every stop unreadable: no fill, rather than a gradient the record never meant.
  if (stops.length && !colorStops.length) return null;
  const g = pickKeys(value, gradientKeys);
  g.colorStops = colorStops;
  const coords: Record<string, number> = {};
  if (isRecord(value.coords)) {
    for (const k of ['x1', 'y1', 'x2', 'y2', 'r1', 'r2']) {
      const v = value.coords[k];
      if (!finite(v)) continue;
      withinBound(`coords.${k}`, v, SCENE_LIMIT);
      coords[k] = k[0] === 'r' ? Math.max(0, v) : v;
    }
  }
  g.coords = coords;
  for (const k of ['offsetX', 'offsetY'] as const) if (k in g && !finite(g[k])) delete g[k];
  if ('gradientUnits' in g && g.gradientUnits !== 'pixels' && g.gradientUnits !== 'percentage') delete g.gradientUnits;
  if ('gradientTransform' in g && g.gradientTransform !== null
    && !(isNumberList(g.gradientTransform) && (g.gradientTransform as number[]).length === 6)) {
    g.gradientTransform = null;
  }
  return g;
}

/** A colour text the editor writes, the empty text, or null; undefined for anything else. */
function cleanColor(value: unknown): unknown {
  return value === null || value === '' || isColorText(value) ? value : undefined;
}

/** A fill or stroke value made safe: a pattern keeps its fill only with an inline tile. */
function cleanPaint(value: unknown, opts: CleanOptions): unknown {
  if (!isRecord(value)) return cleanColor(value);
  if (value.type === 'pattern') {
    if (!isInlineImage(value.source)) return null;
    opts.patternSources?.add(value.source);
    const p = pickKeys(value, patternKeys);
    p.crossOrigin = typeof p.crossOrigin === 'string' ? p.crossOrigin : '';
    if (!['repeat', 'repeat-x', 'repeat-y', 'no-repeat'].includes(p.repeat as string)) p.repeat = 'repeat';
    for (const k of ['offsetX', 'offsetY'] as const) if (k in p && !finite(p[k])) delete p[k];
    if ('patternTransform' in p && p.patternTransform !== null && !(isNumberList(p.patternTransform) && (p.patternTransform as number[]).length === 6)) {
      p.patternTransform = null;
    }
    return p;
  }
  if (typeof value.type === 'string' && gradientTypes.has(value.type)) return cleanGradient(value);
  return null;
}

const styleColorKeys = ['fill', 'stroke', 'textBackgroundColor', 'underlineColor', 'linethroughColor', 'overlineColor'];

/** Per-character style runs with their colours checked like the element's own. */
function cleanStyles(runs: unknown[]): unknown[] {
  return runs.map((run) => {
    const copy = plainCopy(run);
    if (!isRecord(copy) || !isRecord(copy.style)) return copy;
    const style = copy.style;
    for (const k of styleColorKeys) {
      if (k in style && (isRecord(style[k]) || cleanColor(style[k]) === undefined)) delete style[k];
    }
    return copy;
  });
}

/**
 * A cleaned copy of one element record, or null when it is to be left out
 * (a picture that is not inline, a group with a member of unknown type).
 * Throws UnknownTypeError for an unknown type when `topLevel`.
 */
export function cleanRecord(record: unknown, opts: CleanOptions, topLevel = true, outer = 1): ElementRecord | null {
  const type = isRecord(record) ? canonicalType(record.type) : null;
  if (!isRecord(record) || !type) {
    if (topLevel) throw new UnknownTypeError(isRecord(record) ? record.type : record);
    return null;
  }
  if (type === 'Image' && !isInlineImage(record.src)) return null;
  const reach = reachFor(record, outer);
  // Geometry a shape cannot be made from whole leaves the element out.
  let path: PathCommand[] | null = null;
  if (type === 'Path') {
    path = pathCommandsOf(record.path);
    if (!path) return null;
    checkPathBounds(path, reach.size * PLACE_SHARE);
  }
  if (type === 'Polygon' || type === 'Polyline') {
    if (!isPointList(record.points)) return null;
    checkPointBounds('points', record.points, reach.size * PLACE_SHARE);
  }

  const out = cleanKeys(record, type, opts, reach);
  // Path text is handed on as the commands read from it.
  if (out && path && path !== record.path) out.path = path;
  return out;
}

/** A group's cleaned members; null when one is not an element record, which leaves the group out. */
function cleanMembers(list: unknown[], opts: CleanOptions, groupReach: number): ElementRecord[] | null {
  const members: ElementRecord[] = [];
  for (const m of list) {
    if (!isRecord(m) || !canonicalType(m.type)) return null;
    const cm = cleanRecord(m, opts, false, groupReach);
    if (cm) members.push(cm);
  }
  return members;
}

/** The scale a group's members are drawn at, from the group's reach. */
const membersReach = (reach: Reach) => SCENE_LIMIT / reach.size;

/** What the record check does with a key of a type's records. */
const enum Rule {
  /** The key leaves the record. */
  Drop,
  Own,
  Number,
  Boolean,
  Text,
  FontWeight,
  Dash,
  Styles,
  /** Only a null shadow is taken. */
  NoShadow,
  Paint,
  Color,
  Members,
  Layout,
  PathCommands,
  Other,
}

function ruleOf(opts: CleanOptions, type: ElementType, key: string): Rule {
  if (blockedKeys.has(key)) return Rule.Drop;
  if (ownKeys.has(key)) return Rule.Own;
  if (opts.isMethodKey(type, key)) return Rule.Drop;
  if (key === 'fill' || key === 'stroke') return Rule.Paint;
  if (key === 'backgroundColor' || key === 'textBackgroundColor') return Rule.Color;
  if (numberKeys.has(key)) return Rule.Number;
  if (booleanKeys.has(key)) return Rule.Boolean;
  if (textKeys.has(key)) return Rule.Text;
  if (key === 'fontWeight') return Rule.FontWeight;
  if (key === 'strokeDashArray') return Rule.Dash;
  if (key === 'styles') return Rule.Styles;
  if (key === 'shadow') return Rule.NoShadow;
  if (key === 'objects' && type === 'Group') return Rule.Members;
  if (key === 'layoutManager') return Rule.Layout;
  if (key === 'path' && type === 'Path') return Rule.PathCommands;
  if (isLibraryMember(opts, type, key)) return Rule.Drop;
  return Rule.Other;
}

/** Rules by method test, type and key; a file of made-up keys adds no more than this many per type. */
const rules = new WeakMap<CleanOptions['isMethodKey'], Map<ElementType, Map<string, Rule>>>();
const MAX_RULES = 2000;

function rulesFor(opts: CleanOptions, type: ElementType): Map<string, Rule> {
  let byType = rules.get(opts.isMethodKey);
  if (!byType) rules.set(opts.isMethodKey, (byType = new Map()));
  let byKey = byType.get(type);
  if (!byKey) byType.set(type, (byKey = new Map()));
  return byKey;
}

/** A value kept as it stands. */
const SAME = Symbol('same');
/** A key left out of the record. */
const DROPPED = Symbol('dropped');
/** A group left out whole (a member that is no element record). */
const LEFT_OUT = Symbol('left out');

/**
 * A key whose value is of the wrong kind: null, the way JSON writes a number that is none, reads
 * as missing (the reader default applies); anything else refuses the record.
 */
function unreadable(key: string, value: unknown): typeof DROPPED {
  if (value === null) return DROPPED;
  throw new WrongKindError(key, value);
}

/**
 * What a key's value becomes under its rule: `SAME`, `DROPPED`, `LEFT_OUT`, or the value to
 * write instead. Throws when a number lies past its bound (see recordBounds) or when a value is
 * of another kind than its key holds (`unreadable`).
 */
function keptValue(rule: Rule, key: string, value: unknown, type: ElementType, opts: CleanOptions, reach: Reach): unknown {
  switch (rule) {
    case Rule.Drop:
      return DROPPED;
    case Rule.Own: {
      const own = rebuildOwnValue(key as SavedProperty, value, reach.size);
      return own === undefined ? DROPPED : new HeldValue(own);
    }
    case Rule.Number:
      if (!finite(value)) return typeof value === 'number' ? DROPPED : unreadable(key, value);
      checkBound(type, key, value, reach);
      return SAME;
    case Rule.Boolean:
      return typeof value === 'boolean' ? SAME : unreadable(key, value);
    case Rule.Text: {
      if (typeof value !== 'string') return unreadable(key, value);
      if (key !== 'text') return SAME;
      const safe = streamSafe(value);
      return safe === value ? SAME : safe;
    }
    case Rule.FontWeight:
      return typeof value === 'string' || finite(value) ? SAME : unreadable(key, value);
    case Rule.Dash:
      if (value === null) return SAME;
      if (!isNumberList(value)) throw new WrongKindError(key, value);
      for (const d of value as number[]) withinBound(key, d, reach.size);
      return (value as number[]).slice();
    case Rule.Styles:
      if (!Array.isArray(value)) return DROPPED;
      // No runs at all is handed on in the map form, which the canvas layer takes without
      // walking the whole text through its grapheme segmenter.
      return value.length ? cleanStyles(value) : {};
    case Rule.NoShadow:
      // The program never sets a shadow, and a shadow record's keys land on the shadow object itself.
      return value === null ? SAME : DROPPED;
    case Rule.Paint: {
      if (typeof value !== 'string' && value !== null && !isRecord(value)) throw new WrongKindError(key, value);
      // A colour the editor would not write falls back to the reader default.
      if (!isRecord(value)) return cleanColor(value) === undefined ? DROPPED : SAME;
      const paint = cleanPaint(value, opts);
      return paint === undefined ? DROPPED : paint;
    }
    case Rule.Color:
      if (typeof value !== 'string') return unreadable(key, value);
      return cleanColor(value) !== undefined ? SAME : DROPPED;
    case Rule.Members:
      if (!Array.isArray(value)) return DROPPED;
      return cleanMembers(value, opts, membersReach(reach)) ?? LEFT_OUT;
    case Rule.Layout:
      if (!isRecord(value) || value.type !== 'layoutManager' || !['fit-content', 'fixed'].includes(value.strategy as string)) return DROPPED;
      return { type: 'layoutManager', strategy: value.strategy };
    case Rule.PathCommands:
      // Checked before to be commands of a letter and numbers, which the canvas layer copies as
      // it reads them: a copy here would be the third of the largest part of a scene.
      return SAME;
    case Rule.Other:
      // Any other value with a `type` would be made into a canvas object (a picture, a filter...).
      if (isRecord(value) && 'type' in value) return DROPPED;
      return value !== null && typeof value === 'object' ? plainCopy(value) : SAME;
  }
}

/** The record's keys before `upTo` (all of them kept), `changes` in place of their values, built key by key after its type. */
function keptSoFar(record: Record<string, unknown>, type: ElementType, upTo: string, changes: [string, unknown][]): ElementRecord {
  const out: ElementRecord = { type };
  let next = 0;
  for (const key in record) {
    if (key === upTo) break;
    if (key === 'type' || !hasOwn.call(record, key)) continue;
    if (next < changes.length && changes[next][0] === key) out[key] = changes[next++][1];
    else out[key] = record[key];
  }
  return out;
}

/**
 * `cleanRecord`'s copy of a record whose type and geometry passed. While every key is kept, it
 * is a copy of the whole record, or the record itself when it is the caller's to change: either
 * keeps the record's fast layout, where a record built key by key is slow to read through. From
 * the first key dropped on, the copy is built key by key.
 */
function cleanKeys(record: Record<string, unknown>, type: ElementType, opts: CleanOptions, reach: Reach): ElementRecord | null {
  const table = rulesFor(opts, type);
  // Values put in place of the record's, written once every key has passed.
  const changes: [string, unknown][] = [];
  let built: ElementRecord | null = null;
  // The record's own keys in their order, as `Object.keys` gives them, read without making
  // their list: a walk of the keys reads each value by its place in the record's layout.
  for (const key in record) {
    if (key === 'type' || !hasOwn.call(record, key)) continue;
    let rule = table.get(key);
    if (rule === undefined) {
      rule = ruleOf(opts, type, key);
      if (table.size < MAX_RULES) table.set(key, rule);
    }
    const value = record[key];
    const kept = keptValue(rule, key, value, type, opts, reach);
    if (kept === LEFT_OUT) return null;
    if (built) {
      if (kept !== DROPPED) built[key] = kept === SAME ? value : kept;
    } else if (kept === DROPPED) {
      built = keptSoFar(record, type, key, changes);
    } else if (kept !== SAME) {
      changes.push([key, kept]);
    }
  }
  let out = built;
  if (!out) {
    out = (opts.inPlace ? record : { ...record }) as ElementRecord;
    out.type = type;
    for (const [key, value] of changes) out[key] = value;
  }
  // Keep "no dash key" distinct from a null dash so that a reloaded scene writes the same text.
  if (!('strokeDashArray' in record)) out.strokeDashArray = undefined;
  if (type === 'Image') out.filters = [];
  return out;
}

/** Parsed top-level element records of scene data: a missing list is empty. */
export function sceneRecords(data: unknown): unknown[] {
  if (!isRecord(data)) throw new Error('Scene data is not an object');
  const objects = data.objects;
  if (objects === undefined || objects === null) return [];
  if (!Array.isArray(objects)) throw new Error('Scene data objects is not a list');
  return objects;
}
