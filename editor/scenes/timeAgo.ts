// Relative times of the scene views. Each step rounds the previous rounded
// value, so 89.6 s reads "2 min ago" and 23 h 31 min reads as one day.

interface Elapsed {
  s: number;
  m: number;
  h: number;
  d: number;
}

function elapsed(modified: number, now: number): Elapsed {
  const s = Math.round((now - modified) / 1000);
  const m = Math.round(s / 60);
  const h = Math.round(m / 60);
  const d = Math.round(h / 24);
  return { s, m, h, d };
}

/** Scenes panel: "just now", "5 min ago", "3 hr ago", "1 day ago", "4 days ago". */
export function timeAgo(modified: number, now: number = Date.now()): string {
  const { s, m, h, d } = elapsed(modified, now);
  if (!(s >= 60)) return 'just now';
  if (m < 60) return m + ' min ago';
  if (h < 24) return h + ' hr ago';
  return d + ' day' + (d === 1 ? '' : 's') + ' ago';
}

/** Home screen: like `timeAgo`, but "Yesterday", and a date from a week on. */
export function timeAgoOrDate(modified: number, now: number = Date.now()): string {
  const { s, m, h, d } = elapsed(modified, now);
  if (!(s >= 60)) return 'Just now';
  if (m < 60) return m + ' min ago';
  if (h < 24) return h + ' hr ago';
  if (d === 1) return 'Yesterday';
  if (d < 7) return d + ' days ago';
  return new Date(modified).toLocaleDateString();
}
