import { describe, expect, it } from 'vitest';
import { nameEnds } from './nameEnds';

describe('nameEnds', () => {
  it.each<[string, string, string]>([
    ['Untitled scene 1', 'Untitled s', 'cene 1'],
    ['Plan', 'Plan', ''],
    ['Sketch', 'Sketch', ''],
    // A space at the cut stays with its side; the two parts give the name back.
    ['Floor plan 2', 'Floor ', 'plan 2'],
    // Graphemes are never split: a flag and a family emoji count as one each.
    ['Trip 🇫🇷 👨‍👩‍👧 ok', 'Trip ', '🇫🇷 👨‍👩‍👧 ok'],
    ['Café noir é', 'Café ', 'noir é'],
  ])('%j → %j + %j', (name, head, tail) => {
    expect(nameEnds(name)).toEqual({ head, tail });
    expect(head + tail).toBe(name);
  });
});
