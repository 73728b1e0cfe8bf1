// The engine is the bottom layer of the editor: the interface, the scene store and the exports
// build on it, never the other way round. Its tests may still reach up, to check that what the
// engine draws comes out the same in an export.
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
