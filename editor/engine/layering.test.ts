// The editor's folders are layers, each building only on its own and those below it (the README
// names them): the plain helpers in shared/, the pure kernels in engine/geom, the engine, the
// exports, the scene store, the interface on top. Tests may still reach up, to check that what
// the engine draws comes out the same in an export.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, test } from 'vitest';

const engine = dirname(fileURLToPath(import.meta.url));
const editor = dirname(engine);
const ABOVE = ['export', 'ui', 'scenes'];

/** Every module a file names: static and dynamic imports, re-exports, and worker addresses. */
function namedModules(source: string): string[] {
  const forms = [
    /\b(?:import|export)\s[^'"`;]*?\bfrom\s*['"]([^'"]+)['"]/g,
    /\bimport\s*['"]([^'"]+)['"]/g,
    /\bimport\s*\(\s*['"]([^'"]+)['"]/g,
    /\bnew\s+URL\s*\(\s*['"]([^'"]+)['"]\s*,\s*import\.meta\.url/g,
  ];
  return forms.flatMap((re) => [...source.matchAll(re)].map((m) => m[1]));
}

/** The folder of the editor above the engine that `spec`, named in `file`, lies in, if any. */
function layerAbove(file: string, spec: string): string | null {
  if (!spec.startsWith('.')) return null;
  const top = relative(editor, resolve(dirname(file), spec)).split(sep)[0];
  return ABOVE.includes(top) ? top : null;
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((d) => {
    const path = join(dir, d.name);
    if (d.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(d.name) && !/\.test\.tsx?$/.test(d.name) ? [path] : [];
  });
}

describe('the engine imports nothing from the layers above it', () => {
  const here = join(engine, 'render', 'sceneLayer.ts');
  test.each([
    ['a static import', "import { a } from '../../export/bandExport';", 'export'],
    ['a type import over lines', "import type {\n  A,\n  B,\n} from '../../ui/App';", 'ui'],
    ['a re-export', "export { a } from '../../scenes/store';", 'scenes'],
    ['a bare import', "import '../../export/side';", 'export'],
    ['a dynamic import', "const m = await import('../../export/pdfWriter');", 'export'],
    ['a worker address', "new Worker(new URL('../../export/bandPaint.worker.ts', import.meta.url))", 'export'],
    ['an engine folder', "import { a } from './bands/bandPool';", null],
    ['the engine from its root', "import { a } from '../index';", null],
    ['a package', "import { Rect } from 'fabric';", null],
  ])('%s', (_, source, above) => {
    const specs = namedModules(source);
    expect(specs).toHaveLength(1);
    expect(layerAbove(here, specs[0])).toBe(above);
  });

  test('in every source file of the engine', () => {
    const files = sourceFiles(engine);
    const upward = files.flatMap((f) => {
      const named = namedModules(readFileSync(f, 'utf8'));
      return named.filter((s) => layerAbove(f, s)).map((s) => `${relative(editor, f)} imports ${s}`);
    });
    expect(files).toContain(here);
    expect(namedModules(readFileSync(here, 'utf8'))).toContain('./bands/viewMirror');
    expect(upward).toEqual([]);
  });
});

/** The layers from the bottom up; a file's layer is the first whose folder holds it. */
const LAYERS: readonly { name: string; folders: readonly string[] }[] = [
  { name: 'shared', folders: ['shared'] },
  { name: 'geom', folders: ['engine/geom'] },
  { name: 'engine', folders: ['engine'] },
  { name: 'export', folders: ['export'] },
  { name: 'scenes', folders: ['scenes'] },
  { name: 'ui', folders: ['ui', 'main.tsx'] },
];

/** The index in `LAYERS` of `path` (relative to the editor, `/`-separated), or -1 outside them all. */
function layerOf(path: string): number {
  return LAYERS.findIndex((l) => l.folders.some((f) => path === f || path.startsWith(f + '/')));
}

const fromEditor = (path: string) => relative(editor, path).split(sep).join('/');

/** What `spec`, named in `file`, reaches in a layer above the file's own, if it does. */
function upwardImport(file: string, spec: string): string | null {
  if (!spec.startsWith('.')) return null;
  const from = layerOf(fromEditor(file));
  const to = layerOf(fromEditor(resolve(dirname(file), spec)));
  return to > from ? `${LAYERS[from]?.name ?? 'outside'} → ${LAYERS[to].name}` : null;
}

describe('every layer imports only from its own and the layers below it', () => {
  const at = (path: string) => join(editor, ...path.split('/'));
  test.each([
    ['the store from the interface', 'scenes/store.ts', '../ui/properties/styleValues', 'scenes → ui'],
    ['an export from the interface', 'export/exportCommands.ts', '../ui/Modal', 'export → ui'],
    ['an export from the store', 'export/render.ts', '../scenes/store', 'export → scenes'],
    ['a kernel from the engine', 'engine/geom/zoom.ts', '../core/tables', 'geom → engine'],
    ['a shared helper from the engine', 'shared/streamSafe.ts', '../engine/model/sceneRecords', 'shared → engine'],
    ['the entry point from the interface', 'main.tsx', './ui/App', null],
    ['the interface from the store', 'ui/App.tsx', '../scenes/store', null],
    ['the store from an export', 'scenes/thumbnail.ts', '../export/render', null],
    ['the engine from a kernel', 'engine/render/grid.ts', '../geom/grid', null],
    ['a kernel from a shared helper', 'engine/geom/zoom.ts', '../../shared/streamSafe', null],
    ['a kernel from its own folder', 'engine/geom/zoom.ts', './point', null],
  ])('%s', (_, file, spec, upward) => {
    expect(upwardImport(at(file), spec)).toBe(upward);
  });

  test('in every source file of the editor', () => {
    const files = sourceFiles(editor);
    const outside = files.map(fromEditor).filter((f) => layerOf(f) < 0);
    const upward = files.flatMap((f) => {
      const named = namedModules(readFileSync(f, 'utf8'));
      return named.flatMap((s) => {
        const reach = upwardImport(f, s);
        return reach ? [`${fromEditor(f)} imports ${s} (${reach})`] : [];
      });
    });
    expect(files.map(fromEditor)).toEqual(expect.arrayContaining(['main.tsx', 'shared/streamSafe.ts', 'engine/geom/zoom.ts', 'scenes/store.ts']));
    expect(outside).toEqual([]);
    expect(upward).toEqual([]);
  });
});
