import { describe, expect, it } from 'vitest';
import { storedTheme, wantsServiceWorker } from './bootstrap';

describe('storedTheme', () => {
  it.each([
    ['absent', null, 'dark'],
    ['light', '{"theme":"light"}', 'light'],
    ['dark', '{"theme":"dark","background":"white"}', 'dark'],
    ['null', 'null', 'dark'],
    ['not JSON', '{theme', 'dark'],
    ['a number', '42', 'dark'],
    ['an unknown theme', '{"theme":"sepia"}', 'dark'],
  ])('%s gives %s', (_, text, want) => {
    expect(storedTheme((key) => (key === 'quarnplotch:prefs' ? text : null))).toBe(want);
  });

  it('keeps the dark theme when storage cannot be read', () => {
    expect(
      storedTheme(() => {
        throw new Error('SecurityError');
      }),
    ).toBe('dark');
  });
});

describe('wantsServiceWorker', () => {
  it.each([
    [true, false, 'https:', true],
    [true, false, 'http:', false],
    [true, true, 'https:', false],
    [true, true, 'plotch:', false],
    [false, false, 'https:', false],
  ])('offered %s, desktop %s, %s: %s', (hasServiceWorker, desktop, protocol, want) => {
    expect(wantsServiceWorker({ hasServiceWorker, desktop, protocol })).toBe(want);
  });
});
