import { describe, expect, it } from 'vitest';
import { panelColors } from './panelColors';

describe('panelColors', () => {
  it.each([
    ['quarn', 'rgb(36, 36, 38)', false],
    ['black', 'rgb(26, 26, 26)', false],
    ['grey', 'rgb(154, 154, 154)', false],
    ['blueprint', 'rgb(39, 69, 120)', false],
    ['white', 'rgb(233, 233, 233)', true],
    ['parchment', 'rgb(223, 208, 178)', true],
    ['legal', 'rgb(223, 218, 186)', true],
  ])('%s gives %s', (key, fill, light) => {
    expect(panelColors(key)).toEqual({
      fill,
      border: light ? 'rgba(0,0,0,0.18)' : 'rgba(255,255,255,0.14)',
      text: light ? '#1a1a1f' : '#f0f0f4',
    });
  });

  it.each(['neon', 'toString', ''])('falls back to the dark panels for the unknown key %j', (key) => {
    expect(panelColors(key)).toEqual(panelColors('quarn'));
  });
});
