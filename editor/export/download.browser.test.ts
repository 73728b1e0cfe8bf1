import { afterEach, expect, test, vi } from 'vitest';
import { downloadFile, REVOKE_DELAY_MS } from './download';
import { captureDownloads } from './testing/fixtures';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

test('a blob gets an object URL that is revoked 1000 ms after the click', () => {
  vi.useFakeTimers();
  const cap = captureDownloads();
  const revoke = vi.spyOn(URL, 'revokeObjectURL');
  downloadFile(new Blob(['x'], { type: 'text/plain' }), 'a b/c.txt');
  expect(cap.list).toHaveLength(1);
  expect(cap.list[0].name).toBe('a b/c.txt');
  expect(cap.list[0].href).toMatch(/^blob:/);
  vi.advanceTimersByTime(REVOKE_DELAY_MS - 1);
  expect(revoke).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(revoke).toHaveBeenCalledWith(cap.list[0].href);
  expect(document.querySelectorAll('a[download]')).toHaveLength(0);
  cap.restore();
});

test('a data URL is the link target itself and nothing is revoked', () => {
  vi.useFakeTimers();
  const cap = captureDownloads();
  const revoke = vi.spyOn(URL, 'revokeObjectURL');
  downloadFile('data:image/png;base64,AAAA', 'p.png');
  vi.advanceTimersByTime(5000);
  expect(cap.list[0].href).toBe('data:image/png;base64,AAAA');
  expect(revoke).not.toHaveBeenCalled();
  cap.restore();
});
