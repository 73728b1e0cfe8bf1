import { describe, expect, test } from 'vitest';
import { isColorText } from './colorText';

describe('isColorText', () => {
  test.each([
    ['#fff', true], ['#FFFFFF', true], ['#11223344', true], ['#1234', true],
    ['rgb(0,0,0)', true], ['rgba(139,92,246,0.55)', true], ['rgb( 10 , 20 , 30 )', true], ['rgba(1,2,3,.5)', true],
    ['transparent', true], ['Transparent', true],
    ['url(http://example.com/x)', false], ['red', false], ['#ggg', false], ['#12345', false],
    ['rgb(0,0)', false], ['rgb(0,0,0);background:url(x)', false], ['hsl(0,0%,0%)', false], ['nope', false],
    ['', false], [null, false], [3, false], [`#${'f'.repeat(100)}`, false],
  ])('%s -> %s', (v, ok) => {
    expect(isColorText(v)).toBe(ok);
  });
});
