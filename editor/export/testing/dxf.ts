// Reads the entities and layers out of a DXF text for tests.

export interface DxfEntity {
  type: string;
  codes: Array<[number, string]>;
  get(code: number): string | undefined;
  all(code: number): string[];
}

function pairs(text: string): Array<[number, string]> {
  const lines = text.split('\n');
  const out: Array<[number, string]> = [];
  for (let i = 0; i + 1 < lines.length; i += 2) out.push([Number(lines[i].trim()), lines[i + 1].trim()]);
  return out;
}

function section(text: string, name: string): Array<[number, string]> {
  const all = pairs(text);
  const start = all.findIndex(([c, v], i) => c === 0 && v === 'SECTION' && all[i + 1]?.[0] === 2 && all[i + 1][1] === name);
  if (start < 0) return [];
  const end = all.findIndex(([c, v], i) => i > start && c === 0 && v === 'ENDSEC');
  return all.slice(start + 2, end);
}

function split(codes: Array<[number, string]>): DxfEntity[] {
  const out: DxfEntity[] = [];
  let cur: Array<[number, string]> | null = null;
  for (const p of codes) {
    if (p[0] === 0) {
      cur = [];
      const own = cur;
      out.push({ type: p[1], codes: own, get: (c) => own.find(([k]) => k === c)?.[1], all: (c) => own.filter(([k]) => k === c).map(([, v]) => v) });
    } else cur?.push(p);
  }
  return out;
}

export const dxfEntities = (text: string): DxfEntity[] => split(section(text, 'ENTITIES'));

/** Layer records of the tables section, in file order. */
export function dxfLayers(text: string): Array<{ name: string; color: number; lineType: string }> {
  return split(section(text, 'TABLES'))
    .filter((e) => e.type === 'LAYER')
    .map((e) => ({ name: e.get(2) ?? '', color: Number(e.get(62)), lineType: e.get(6) ?? '' }));
}

export const vertices = (e: DxfEntity): number[][] => {
  const xs = e.all(10).map(Number);
  const ys = e.all(20).map(Number);
  return xs.map((x, i) => [x, ys[i]]);
};

export function header(text: string, name: string): string | undefined {
  const h = section(text, 'HEADER');
  const i = h.findIndex(([c, v]) => c === 9 && v === `$${name}`);
  return i >= 0 ? h[i + 1]?.[1] : undefined;
}
