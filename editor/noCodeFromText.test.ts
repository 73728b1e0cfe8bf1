// The editor never turns text into code: a page under a strict content policy (no
// 'unsafe-eval') runs all of it, and nothing read from a document can become a function.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, test } from 'vitest';

const editorDir = fileURLToPath(new URL('.', import.meta.url));
const scriptKinds: Record<string, ts.ScriptKind> = { ts: ts.ScriptKind.TS, tsx: ts.ScriptKind.TSX, js: ts.ScriptKind.JS, mjs: ts.ScriptKind.JS, cjs: ts.ScriptKind.JS };

function scriptFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return scriptFiles(path);
    return (entry.name.split('.').pop() ?? '') in scriptKinds ? [path] : [];
  });
}

/** The globals that build code from text. */
const builders = new Set(['eval', 'Function']);

/** Whether an identifier names the global itself, not a type, a member or a key of the same name. */
function isValueReference(id: ts.Identifier): boolean {
  const parent = id.parent;
  if (ts.isTypeReferenceNode(parent) || ts.isExpressionWithTypeArguments(parent)) return false;
  if ((ts.isPropertyAccessExpression(parent) && parent.name === id) || (ts.isQualifiedName(parent) && parent.right === id)) return false;
  // Its prototype, as the end of a class chain, builds nothing.
  if (id.text === 'Function' && ts.isPropertyAccessExpression(parent) && parent.expression === id && parent.name.text === 'prototype') return false;
  if ((ts.isPropertyAssignment(parent) || ts.isMethodDeclaration(parent) || ts.isPropertyDeclaration(parent)
    || ts.isPropertySignature(parent) || ts.isMethodSignature(parent)) && parent.name === id) return false;
  return true;
}

/** Each place of a source that reaches a code builder: `eval(...)`, `new Function(...)`, `globalThis['eval']`... */
function codeBuilders(text: string, kind: ts.ScriptKind, name = 'source.ts'): string[] {
  const source = ts.createSourceFile(name, text, ts.ScriptTarget.Latest, true, kind);
  const found: string[] = [];
  const note = (node: ts.Node) => {
    const { line } = source.getLineAndCharacterOfPosition(node.getStart(source));
    found.push(`${name}:${line + 1}: ${node.getText(source)}`);
  };
  const visit = (node: ts.Node) => {
    if (ts.isIdentifier(node) && builders.has(node.text) && isValueReference(node)) note(node.parent);
    // A global reached as a member: `window.eval`, `globalThis['Function']`.
    if (ts.isPropertyAccessExpression(node) && builders.has(node.name.text) && ts.isIdentifier(node.expression)
      && ['window', 'self', 'globalThis'].includes(node.expression.text)) note(node);
    if (ts.isElementAccessExpression(node) && ts.isStringLiteralLike(node.argumentExpression) && builders.has(node.argumentExpression.text)) note(node);
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

describe('code built from text', () => {
  test.each([
    ['new Function(\'a\', \'return a\')', 1],
    ['const f = Function(\'return 1\');', 1],
    ['eval(\'1 + 1\');', 1],
    ['(0, eval)(text);', 1],
    ['globalThis[\'eval\'](text);', 1],
    ['window.Function(\'x\');', 1],
    ['const F = Function; new F(\'x\');', 1],
    // Names that only look alike.
    ['// new Function(\'x\') and eval(x) in a comment', 0],
    ['const text = \'new Function() and eval()\';', 0],
    ['let f: Function; type T = Function;', 0],
    ['c !== Function.prototype', 0],
    ['const o = { eval: 1, Function: 2 }; o.eval; o.Function;', 0],
    ['class A { eval() {} }', 0],
    ['const evaluate = (x: number) => x; evaluate(1);', 0],
  ])('%s: %i found', (text, count) => {
    expect(codeBuilders(text, ts.ScriptKind.TS)).toHaveLength(count);
  });

  test('no file of the editor builds code from text', () => {
    const files = scriptFiles(editorDir);
    // The walk reached the editor's sources (an empty walk would find nothing anywhere).
    expect(files.length).toBeGreaterThan(100);
    const found = files.flatMap((path) => {
      const name = relative(editorDir, path);
      return codeBuilders(readFileSync(path, 'utf8'), scriptKinds[path.split('.').pop()!], name);
    });
    expect(found).toEqual([]);
  });
});
