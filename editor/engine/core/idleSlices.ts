// Work done in the page's idle time, a few milliseconds at a time.
import type { IdleSlices } from '../history/historyRecords';

/** Main-thread time one idle slice may take. */
const SLICE_MS = 8;

export const inIdleSlices: IdleSlices = (work) => {
  const idle = (globalThis as { requestIdleCallback?: (cb: () => void) => unknown }).requestIdleCallback;
  const later = (run: () => void) => (idle ? idle(run) : setTimeout(run, 0));
  const slice = () => {
    const end = performance.now() + SLICE_MS;
    if (!work(() => performance.now() < end)) later(slice);
  };
  later(slice);
};
