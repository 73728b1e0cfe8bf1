import { describe, expect, it } from 'vitest';
import { timeAgo, timeAgoOrDate } from './timeAgo';
import { pngThumb } from './sceneThumb';

const now = Date.UTC(2026, 5, 15, 12, 0, 0);
const sec = 1000;
const min = 60 * sec;
const hr = 60 * min;
const day = 24 * hr;

describe('timeAgo and timeAgoOrDate', () => {
  const cases: Array<[string, number, string, string | null]> = [
    ['30 s', 30 * sec, 'just now', 'Just now'],
    ['59.4 s', 59.4 * sec, 'just now', 'Just now'],
    ['59.6 s rounds to a minute', 59.6 * sec, '1 min ago', '1 min ago'],
    ['89.6 s', 89.6 * sec, '2 min ago', '2 min ago'],
    ['90 s', 90 * sec, '2 min ago', '2 min ago'],
    ['59 min 40 s rounds to an hour', 59 * min + 40 * sec, '1 hr ago', '1 hr ago'],
    ['23 h 29 min', 23 * hr + 29 * min, '23 hr ago', '23 hr ago'],
    ['23 h 31 min', 23 * hr + 31 * min, '1 day ago', 'Yesterday'],
    ['exactly 24 h', day, '1 day ago', 'Yesterday'],
    ['36 h', 36 * hr, '2 days ago', '2 days ago'],
    ['6 days', 6 * day, '6 days ago', '6 days ago'],
    ['10 days', 10 * day, '10 days ago', null],
    ['in the future', -5 * hr, 'just now', 'Just now'],
  ];
  it.each(cases)('%s', (_name, ago, panel, home) => {
    expect(timeAgo(now - ago, now)).toBe(panel);
    const expected = home ?? new Date(now - ago).toLocaleDateString();
    expect(timeAgoOrDate(now - ago, now)).toBe(expected);
  });

  it('a time that is no number reads as just now rather than "NaN days ago"', () => {
    expect(timeAgo(Number.NaN, now)).toBe('just now');
    expect(timeAgoOrDate(Number.NaN, now)).toBe('Just now');
  });
});

describe('pngThumb', () => {
  it.each([
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['', false],
    [undefined, false],
    ['data:image/svg+xml;base64,PHN2Zz4=', false],
    ['https://example.com/a.png', false],
    ['javascript:alert(1)', false],
    ['data:image/png;base64,iVBOR" onerror="x', false],
  ])('%s → %s', (thumb, ok) => {
    expect(pngThumb(thumb)).toBe(ok ? thumb : null);
  });
});
