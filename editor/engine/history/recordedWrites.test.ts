// The history's kept record texts learn of a change through `set()` alone (the hook on the canvas
// library's property write): a recorded value written any other way leaves an element's kept text
// stale, and the next snapshot or duplicate takes the stale value. This reads the program's own
// sources with the type checker and finds every write of a recorded property on an element that
// does not go through `set()`: an assignment, a compound assignment, `++`/`--`, `delete`, a write
// into a recorded value (`el.qpSloppy.level = 2`, `el.points[0] = p`), a changing array method
// called on one (`el.points.push(p)`) and `Object.assign(el, ...)`. A value the program holds for
// one call and puts back goes through `withMomentaryValue`, which writes through a plain bag.
import { readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import ts from 'typescript';
import { describe, expect, test } from 'vitest';
import { savedProperties } from '../core/tables';
import everyForm from '../testing/everyForm.records.json';

const root = join(import.meta.dirname, '../../..');

/** Every key a stored element record holds: those of one element of every stored form, with their members', and the program's own. */
function recordedKeys(): Set<string> {
  const keys = new Set<string>(savedProperties);
  const walk = (r: Record<string, unknown>) => {
    for (const k of Object.keys(r)) keys.add(k);
    if (Array.isArray(r.objects)) for (const m of r.objects) walk(m as Record<string, unknown>);
  };
  for (const r of everyForm.objects) walk(r as Record<string, unknown>);
  return keys;
}

function productSources(dir: string, out: string[] = []): string[] {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'testing' && entry.name !== 'node_modules') productSources(path, out);
    } else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) && !entry.name.endsWith('.d.ts')) out.push(path);
  }
  return out;
}

/** Writes the scanner must find (`hit`) and must leave alone; read as a source of the program. */
const sample = `
import { FabricObject, Path, Rect } from 'fabric';
declare const el: FabricObject;
declare const rect: Rect | undefined;
declare const path: Path;
declare const record: { left: number; qpFrameName?: string };
declare const surface: HTMLCanvasElement;
export function writes(key: string) {
  el.left += 7; // hit
  el.qpFrameName = ''; // hit
  rect!.top = 3; // hit
  el['angle'] = 90; // hit
  el.top++; // hit
  --el.top; // hit
  delete el.qpId; // hit
  el.qpSloppy!.level = 2; // hit
  path.path[0] = ['M', 0, 0]; // hit
  path.path.push(['L', 1, 1]); // hit
  Object.assign(el, { left: 1 }); // hit
  el.set('left', 1);
  el.selectable = false;
  record.left = 1;
  record.qpFrameName = '';
  surface.width = 10;
  (el as unknown as Record<string, number>)[key] = 1;
  return el.left + el.points!.length;
}
`;
const samplePath = join(root, 'editor/engine/history/recordedWrites.sample.ts');

interface Write {
  file: string;
  line: number;
  text: string;
}

const changingMethods = new Set(['push', 'pop', 'shift', 'unshift', 'splice', 'sort', 'reverse', 'fill', 'copyWithin']);
const assignments = new Set([
  ts.SyntaxKind.EqualsToken, ts.SyntaxKind.PlusEqualsToken, ts.SyntaxKind.MinusEqualsToken, ts.SyntaxKind.AsteriskEqualsToken,
  ts.SyntaxKind.SlashEqualsToken, ts.SyntaxKind.PercentEqualsToken, ts.SyntaxKind.BarBarEqualsToken,
  ts.SyntaxKind.AmpersandAmpersandEqualsToken, ts.SyntaxKind.QuestionQuestionEqualsToken,
]);

/** The writes past `set()` of recorded properties on elements, in each of `files` (the sample's too). */
function unmarkedWrites(files: string[], keys: Set<string>): Write[] {
  const config = ts.getParsedCommandLineOfConfigFile(join(root, 'tsconfig.json'), {}, { ...ts.sys, onUnRecoverableConfigFileDiagnostic() {} })!;
  const host = ts.createCompilerHost(config.options);
  const readFile = host.readFile.bind(host);
  const fileExists = host.fileExists.bind(host);
  host.readFile = (f) => (f === samplePath ? sample : readFile(f));
  host.fileExists = (f) => f === samplePath || fileExists(f);
  const program = ts.createProgram([...files, samplePath], config.options, host);
  const checker = program.getTypeChecker();
  const sampleFile = program.getSourceFile(samplePath)!;
  const elementDecl = sampleFile.statements.find(ts.isVariableStatement)!.declarationList.declarations[0];
  const elementType = checker.getTypeAtLocation(elementDecl.name);

  const isElement = (t: ts.Type): boolean => {
    if (t.flags & (ts.TypeFlags.Any | ts.TypeFlags.Unknown)) return false;
    const own = checker.getNonNullableType(t);
    if (own.isUnion()) return own.types.some(isElement);
    return checker.isTypeAssignableTo(own, elementType);
  };
  /** Whether `e`, or any object it reaches into, is a recorded property of an element. */
  const reachesRecorded = (e: ts.Expression): boolean => {
    for (let at = e; ; ) {
      if (ts.isParenthesizedExpression(at) || ts.isNonNullExpression(at)) {
        at = at.expression;
        continue;
      }
      let key: string | undefined;
      if (ts.isPropertyAccessExpression(at)) key = at.name.text;
      else if (ts.isElementAccessExpression(at)) key = ts.isStringLiteralLike(at.argumentExpression) ? at.argumentExpression.text : undefined;
      else return false;
      if (key !== undefined && keys.has(key) && isElement(checker.getTypeAtLocation(at.expression))) return true;
      at = at.expression;
    }
  };
  const isWrite = (n: ts.Node): boolean => {
    if (ts.isBinaryExpression(n) && assignments.has(n.operatorToken.kind)) return reachesRecorded(n.left);
    if ((ts.isPrefixUnaryExpression(n) || ts.isPostfixUnaryExpression(n)) && (n.operator === ts.SyntaxKind.PlusPlusToken || n.operator === ts.SyntaxKind.MinusMinusToken)) {
      return reachesRecorded(n.operand);
    }
    if (ts.isDeleteExpression(n)) return reachesRecorded(n.expression);
    if (ts.isCallExpression(n) && ts.isPropertyAccessExpression(n.expression)) {
      const { expression: owner, name } = n.expression;
      if (changingMethods.has(name.text)) return reachesRecorded(owner);
      if (name.text === 'assign' && ts.isIdentifier(owner) && owner.text === 'Object' && n.arguments.length > 0) {
        return isElement(checker.getTypeAtLocation(n.arguments[0]));
      }
    }
    return false;
  };

  const found: Write[] = [];
  for (const source of program.getSourceFiles()) {
    if (source !== sampleFile && !files.includes(source.fileName)) continue;
    const visit = (n: ts.Node) => {
      if (isWrite(n)) {
        const { line } = source.getLineAndCharacterOfPosition(n.getStart());
        found.push({ file: relative(root, source.fileName), line: line + 1, text: n.getText() });
      }
      ts.forEachChild(n, visit);
    };
    visit(source);
  }
  return found;
}

describe('recorded values are written through set()', () => {
  const keys = recordedKeys();
  let writes: Write[] | undefined;
  const scanned = () => (writes ??= unmarkedWrites(productSources(join(root, 'editor')), keys));

  test('the recorded keys are those of the stored records', () => {
    for (const k of ['left', 'top', 'scaleX', 'path', 'points', 'text', 'objects', 'qpFrameName', 'qpId', 'qpCrop']) expect(keys).toContain(k);
  });

  test('the scanner finds each kind of write past set(), and nothing else', { timeout: 300000 }, () => {
    const lines = sample.split('\n');
    const expected = lines.flatMap((l, i) => (l.includes('// hit') ? [i + 1] : []));
    const found = scanned().filter((w) => w.file.endsWith('recordedWrites.sample.ts')).map((w) => w.line);
    expect(found).toEqual(expected);
  });

  test('the program writes no recorded value of an element past set()', { timeout: 300000 }, () => {
    const inProgram = scanned().filter((w) => !w.file.endsWith('recordedWrites.sample.ts'));
    expect(inProgram.map((w) => `${w.file}:${w.line}: ${w.text}`)).toEqual([]);
  });
});
