import { describe, expect, it } from 'vitest';
import { clampSides, parseScaleValue } from './dialogValues';

describe('clampSides', () => {
  it.each<[number | string, number]>([
    [0, 3],
    ['', 3],
    ['  ', 3],
    [1, 3],
    [-7, 3],
    [4.6, 5],
    [4.5, 5],
    [12, 12],
    [24, 24],
    [30, 24],
    ['32', 24],
    ['abc', 3],
    [Number.POSITIVE_INFINITY, 24],
  ])('%s → %s', (input, expected) => {
    expect(clampSides(input)).toBe(expected);
  });
});

describe('parseScaleValue', () => {
  it.each<[string, number | null]>([
    ['2', 2],
    ['1.5', 1.5],
    [' 0.25 ', 0.25],
    ['0', null],
    ['', null],
    ['-3', null],
    ['abc', null],
    ['1e400', null],
    ['Infinity', null],
    ['NaN', null],
  ])('%j → %s', (input, expected) => {
    expect(parseScaleValue(input)).toBe(expected);
  });
});
