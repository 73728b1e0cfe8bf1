import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { currentToasts, showToast } from './toasts';

describe('showToast', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('stands several toasts together, oldest first, each leaving 2.6 s after it came', () => {
    showToast('one');
    vi.advanceTimersByTime(400);
    showToast('two');
    showToast('two');
    expect(currentToasts().map((t) => t.msg)).toEqual(['one', 'two', 'two']);
    const ids = currentToasts().map((t) => t.id);
    expect(new Set(ids).size).toBe(3);
    ids.forEach((id) => expect(id).toMatch(/^[A-Za-z0-9_-]{6}$/));
    vi.advanceTimersByTime(2199);
    expect(currentToasts()).toHaveLength(3);
    vi.advanceTimersByTime(1);
    expect(currentToasts().map((t) => t.msg)).toEqual(['two', 'two']);
    vi.advanceTimersByTime(400);
    expect(currentToasts()).toEqual([]);
  });
});
