// Reading and rewriting single values of a record's JSON text in place, without parsing it:
// an element moved as a whole writes a record that differs from its last one only in its
// `left` and `top`.

/** Where the value of a key of the outermost object starts and ends in the text. */
export interface Span {
  start: number;
  end: number;
}

const QUOTE = 34;
const BACKSLASH = 92;
const COLON = 58;
const COMMA = 44;
const OPEN_BRACE = 123;
const CLOSE_BRACE = 125;
const OPEN_BRACKET = 91;
const CLOSE_BRACKET = 93;

const JSON_NUMBER_OR_FLAG = /^(-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?|true|false)$/;

/** The index just past the string that opens at `at` (a quote), or -1 when it does not close. */
function stringEnd(text: string, at: number): number {
  let from = at + 1;
  for (;;) {
    const q = text.indexOf('"', from);
    if (q < 0) return -1;
    // The quote ends the string unless an odd run of backslashes escapes it.
    let b = q - 1;
    while (b > at && text.charCodeAt(b) === BACKSLASH) b--;
    if ((q - 1 - b) % 2 === 0) return q + 1;
    from = q + 1;
  }
}

/**
 * A reader of the spans of the values of `keys` in the outermost object of a JSON text as
 * `JSON.stringify` writes it (no spaces, no key twice), in the order of `keys`. It answers null
 * when the text is no such object or any of the keys is missing or holds anything but a number or
 * a boolean.
 */
export function valueSpans(keys: readonly string[]): (text: string) => Span[] | null {
  const at = new Map(keys.map((k, i) => [k, i]));
  // Only a key of one of these lengths is looked up: most keys of a record are not wanted.
  const lengths = new Set(keys.map((k) => k.length));
  return (text) => {
    if (text.charCodeAt(0) !== OPEN_BRACE) return null;
    const found: Span[] = new Array<Span>(keys.length);
    let depth = 0;
    let count = 0;
    let i = 0;
    while (i < text.length) {
      const c = text.charCodeAt(i);
      if (c === QUOTE) {
        const end = stringEnd(text, i);
        if (end < 0) return null;
        const k = depth === 1 && lengths.has(end - i - 2) && text.charCodeAt(end) === COLON ? at.get(text.slice(i + 1, end - 1)) : undefined;
        if (k === undefined) {
          i = end;
          continue;
        }
        const start = end + 1;
        let stop = start;
        while (stop < text.length) {
          const d = text.charCodeAt(stop);
          if (d === COMMA || d === CLOSE_BRACE) break;
          stop++;
        }
        if (found[k] !== undefined || !JSON_NUMBER_OR_FLAG.test(text.slice(start, stop))) return null;
        found[k] = { start, end: stop };
        if (++count === keys.length) return found;
        i = stop;
        continue;
      }
      if (c === OPEN_BRACE || c === OPEN_BRACKET) depth++;
      else if (c === CLOSE_BRACE || c === CLOSE_BRACKET) {
        depth--;
        if (depth === 0) break;
      }
      i++;
    }
    return null;
  };
}

/**
 * `text` with the values at the spans numbered in `changed` (of `spans`, apart from each other)
 * replaced by `values`, in that order, written as JSON writes them; with where every span stands
 * in the new text.
 */
export function withSpanValues(text: string, spans: readonly Span[], changed: readonly number[], values: readonly (number | boolean)[]): { text: string; spans: Span[] } {
  const order = spans.map((_, i) => i).sort((a, b) => spans[a].start - spans[b].start);
  const parts: string[] = [];
  const moved: Span[] = new Array<Span>(spans.length);
  let at = 0;
  let length = 0;
  for (const i of order) {
    const before = text.slice(at, spans[i].start);
    const k = changed.indexOf(i);
    const value = k < 0 ? text.slice(spans[i].start, spans[i].end) : JSON.stringify(values[k]);
    parts.push(before, value);
    length += before.length;
    moved[i] = { start: length, end: length + value.length };
    length += value.length;
    at = spans[i].end;
  }
  parts.push(text.slice(at));
  return { text: parts.join(''), spans: moved };
}

/** `text` with the value at each of `spans` (apart from each other) replaced by the value of `values` at its place, written as JSON writes it. */
export function withValues(text: string, spans: readonly Span[], values: readonly (number | boolean)[]): string {
  return withSpanValues(text, spans, spans.map((_, i) => i), values).text;
}

/** The index just past the JSON value that starts at `at`, or -1 when it does not end. */
function valueEnd(text: string, at: number): number {
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      i = stringEnd(text, i) - 1;
      if (i < 0) return -1;
      if (depth === 0) return i + 1;
    } else if (c === OPEN_BRACE || c === OPEN_BRACKET) depth++;
    else if (c === CLOSE_BRACE || c === CLOSE_BRACKET) {
      if (depth === 0) return i;
      if (--depth === 0) return i + 1;
    } else if (c === COMMA && depth === 0) return i;
  }
  return -1;
}

/**
 * `text`, a JSON object as `JSON.stringify` writes it, with the values of keys of its outermost
 * object replaced by `values`, each written as JSON writes it; null when a key is missing or the
 * text is no such object.
 */
export function withKeyValues(text: string, values: ReadonlyMap<string, unknown>): string | null {
  if (text.charCodeAt(0) !== OPEN_BRACE) return null;
  const spans: Span[] = [];
  const replacements: string[] = [];
  let i = 1;
  while (i < text.length && spans.length < values.size) {
    if (text.charCodeAt(i) !== QUOTE) return null;
    const keyEnd = stringEnd(text, i);
    if (keyEnd < 0 || text.charCodeAt(keyEnd) !== COLON) return null;
    const key = JSON.parse(text.slice(i, keyEnd)) as string;
    const start = keyEnd + 1;
    const end = valueEnd(text, start);
    if (end < 0) return null;
    if (values.has(key)) {
      spans.push({ start, end });
      replacements.push(JSON.stringify(values.get(key)));
    }
    const after = text.charCodeAt(end);
    if (after === CLOSE_BRACE) break;
    if (after !== COMMA) return null;
    i = end + 1;
  }
  if (spans.length < values.size) return null;
  const parts: string[] = [];
  let at = 0;
  spans.forEach((s, k) => {
    parts.push(text.slice(at, s.start), replacements[k]);
    at = s.end;
  });
  parts.push(text.slice(at));
  return parts.join('');
}

/** Whether texts `a` and `b` are the same but for the values at their spans (as many in each, apart from each other). */
export function sameBesides(a: string, spansA: readonly Span[], b: string, spansB: readonly Span[]): boolean {
  if (spansA.length !== spansB.length) return false;
  const inA = [...spansA].sort((x, y) => x.start - y.start);
  const inB = [...spansB].sort((x, y) => x.start - y.start);
  let atA = 0;
  let atB = 0;
  for (let i = 0; i < inA.length; i++) {
    const gap = inA[i].start - atA;
    if (gap !== inB[i].start - atB || a.slice(atA, inA[i].start) !== b.slice(atB, inB[i].start)) return false;
    atA = inA[i].end;
    atB = inB[i].end;
  }
  return a.length - atA === b.length - atB && a.slice(atA) === b.slice(atB);
}

/** Where a key of the outermost object stands: its opening quote, and its value's start and end. */
export interface KeySpan extends Span {
  key: number;
}

/**
 * Where the values of `keys` stand in the outermost object of `text` (a JSON object as
 * `JSON.stringify` writes it), whatever they hold: for each key, its span or undefined when the
 * key is missing (or comes only after the key `until`, where the reading stops); null when the
 * text is no such object.
 */
export function keySpans(text: string, keys: readonly string[], until?: string): (KeySpan | undefined)[] | null {
  if (text.charCodeAt(0) !== OPEN_BRACE) return null;
  const quoted = keys.map((k) => JSON.stringify(k));
  const last = until === undefined ? undefined : JSON.stringify(until);
  const found = new Array<KeySpan | undefined>(keys.length);
  let count = 0;
  let i = 1;
  if (text.charCodeAt(i) === CLOSE_BRACE) return found;
  while (i < text.length && count < keys.length) {
    if (text.charCodeAt(i) !== QUOTE) return null;
    const keyEnd = stringEnd(text, i);
    if (keyEnd < 0 || text.charCodeAt(keyEnd) !== COLON) return null;
    const start = keyEnd + 1;
    const end = valueEnd(text, start);
    if (end < 0) return null;
    const name = text.slice(i, keyEnd);
    const k = quoted.indexOf(name);
    if (k >= 0) {
      if (found[k] !== undefined) return null;
      found[k] = { key: i, start, end };
      count++;
    }
    const after = text.charCodeAt(end);
    if (after === CLOSE_BRACE || name === last) break;
    if (after !== COMMA) return null;
    i = end + 1;
  }
  return found;
}

/**
 * `text` with the value of each key of `values` replaced by the given JSON text, or the key left
 * out where that is undefined; `spans`: where `keys` stand in it (see `keySpans`), the keys of
 * `values` among them. A key the text lacks is put in just after the key `after` names for it;
 * null when that key is missing too.
 */
export function withValueTextsAt(
  text: string,
  keys: readonly string[],
  spans: readonly (KeySpan | undefined)[],
  values: ReadonlyMap<string, string | undefined>,
  after: Readonly<Record<string, string>> = {},
): string | null {
  const edits: { from: number; to: number; put: string }[] = [];
  for (const [key, value] of values) {
    const s = spans[keys.indexOf(key)];
    if (s && value !== undefined) edits.push({ from: s.start, to: s.end, put: value });
    // A key left out takes its comma with it: the one before, or for the first key the one after.
    else if (s) edits.push(s.key > 1 ? { from: s.key - 1, to: s.end, put: '' } : { from: s.key, to: Math.min(s.end + 1, text.length - 1), put: '' });
    else if (value !== undefined) {
      const anchor = after[key];
      const a = anchor === undefined ? undefined : spans[keys.indexOf(anchor)];
      if (!a) return null;
      edits.push({ from: a.end, to: a.end, put: `,${JSON.stringify(key)}:${value}` });
    }
  }
  edits.sort((x, y) => x.from - y.from || x.to - y.to);
  const parts: string[] = [];
  let at = 0;
  for (const e of edits) {
    parts.push(text.slice(at, e.from), e.put);
    at = e.to;
  }
  parts.push(text.slice(at));
  return parts.join('');
}

/** `withValueTextsAt`, finding the keys first. */
export function withValueTexts(
  text: string,
  values: ReadonlyMap<string, string | undefined>,
  after: Readonly<Record<string, string>> = {},
): string | null {
  const keys = [...values.keys()];
  for (const k of values.keys()) if (after[k] !== undefined && !values.has(after[k])) keys.push(after[k]);
  const spans = keySpans(text, keys);
  return spans && withValueTextsAt(text, keys, spans, values, after);
}

/** Where each item of the JSON list at `span` of `text` stands; null when the value there is no list. */
export function itemSpans(text: string, span: Span): Span[] | null {
  if (text.charCodeAt(span.start) !== OPEN_BRACKET) return null;
  const items: Span[] = [];
  let i = span.start + 1;
  if (text.charCodeAt(i) === CLOSE_BRACKET) return items;
  while (i < span.end) {
    const end = valueEnd(text, i);
    if (end < 0) return null;
    items.push({ start: i, end });
    const after = text.charCodeAt(end);
    if (after === CLOSE_BRACKET) return items;
    if (after !== COMMA) return null;
    i = end + 1;
  }
  return null;
}
