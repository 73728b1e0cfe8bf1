// Colour tests on hexadecimal colour texts.

/** Whether a colour is close enough to white that strokes of it vanish on a light background. */
export function isNearWhite(c: string): boolean {
  const t = c.replace('#', '');
  if (t.length < 6) return c === '#fff';
  if (!/^[0-9a-f]{6}/i.test(t)) return false;
  const r = parseInt(t.slice(0, 2), 16);
  const g = parseInt(t.slice(2, 4), 16);
  const b = parseInt(t.slice(4, 6), 16);
  return r + g + b > 660;
}
