// Figures shared by the bench pages.

/** The value at quantile `q` (0..1) of the samples. */
export const quantile = (xs: number[], q: number) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};

/** The page's JS heap in MB (Chromium with precise memory info), or null. */
export const heapMB = () => {
  const mem = (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory;
  return mem ? mem.usedJSHeapSize / 2 ** 20 : null;
};
