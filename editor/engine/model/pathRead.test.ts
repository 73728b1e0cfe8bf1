import { describe, expect, test } from 'vitest';
import { util } from 'fabric';
import { isCommandList, MAX_PATH_COMMANDS, readPathText } from './pathRead';

describe('path text', () => {
  test.each([
    ['M 0 0 L 5 5', [['M', 0, 0], ['L', 5, 5]]],
    ['M1,2l3-4.5e1 .5.5z', [['M', 1, 2], ['l', 3, -45], ['l', 0.5, 0.5], ['z']]],
    ['m 1 1 2 2 3 3', [['m', 1, 1], ['l', 2, 2], ['l', 3, 3]]],
    ['M0 0C1 2 3 4 5 6 7 8 9 10 11 12', [['M', 0, 0], ['C', 1, 2, 3, 4, 5, 6], ['C', 7, 8, 9, 10, 11, 12]]],
    ['M0 0H5V6h-1v-1Q1 2 3 4T5 6S1 2 3 4', [['M', 0, 0], ['H', 5], ['V', 6], ['h', -1], ['v', -1], ['Q', 1, 2, 3, 4], ['T', 5, 6], ['S', 1, 2, 3, 4]]],
    // An arc's flags may stand without separators.
    ['M0 0a5 5 0 1010 0', [['M', 0, 0], ['a', 5, 5, 0, 1, 0, 10, 0]]],
    ['  ', []],
  ])('%s reads whole', (text, commands) => {
    expect(readPathText(text)).toEqual(commands);
  });

  test.each([
    ['a command short of numbers', 'M 0 0 L 5'],
    ['a curve short of numbers', 'M 0 0 C 1 2 3 4 5'],
    ['a move without numbers', 'M'],
    ['numbers after a close', 'M 0 0 Z 5'],
    ['an unknown letter', 'M 0 0 X 5 5'],
    ['numbers before any letter', '5 5 L 1 1'],
    ['a stray character', 'M 0 0 L 5 # 5'],
    ['a number that is none', 'M 0 0 L 5 1e'],
    ['an arc flag that is no flag', 'M0 0 A 5 5 0 2 0 10 0'],
    ['more commands than a stroke reaches', 'M0 0' + 'l1 0'.repeat(MAX_PATH_COMMANDS)],
  ])('%s: not read', (_n, text) => {
    expect(readPathText(text)).toBeNull();
  });

  test('gives the commands the canvas layer reads from the same text', () => {
    const text = 'M10 20 l5 5 5 -5 H40 v10 c1 2 3 4 5 6 s7 8 9 10 Q 1 2 3 4 t 5 6 A 5 5 30 0 1 50 50 z m1 1 2 2';
    expect(util.makePathSimpler(readPathText(text)! as never)).toEqual(util.makePathSimpler(util.parsePath(text)));
  });
});

describe('path command lists', () => {
  test.each([
    [[['M', 0, 0], ['L', 1, 2], ['C', 1, 2, 3, 4, 5, 6], ['Q', 1, 2, 3, 4], ['Z']], true],
    [[], true],
    [[['M', 0, 0], ['C', 1]], false],
    [[['M']], false],
    [[['L', 1, 2, 3]], false],
    [[['Z', 1]], false],
    [[['X', 1, 2]], false],
    [[['L', 1, null]], false],
    [[['L', 1, '2']], false],
    [[[7, 1, 2]], false],
    [['M 0 0'], false],
    [Array.from({ length: MAX_PATH_COMMANDS + 1 }, () => ['L', 0, 0]), false],
  ])('%j is read whole: %s', (list, whole) => {
    expect(isCommandList(list)).toBe(whole);
  });
});
