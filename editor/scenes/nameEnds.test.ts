import { describe, expect, it } from 'vitest';
import { nameEnds } from './nameEnds';

describe('nameEnds', () => {
  it.each<[string, string, string]>([
    // A short last word is the end, with its space.
    ['Untitled scene 1', 'Untitled scene', ' 1'],
    ['Untitled scene 12', 'Untitled scene', ' 12'],
    ['Quarterly planning board, second draft', 'Quarterly planning board, second', ' draft'],
    // A long last word, or none, keeps its last six graphemes.
    ['Kitchen renovation', 'Kitchen reno', 'vation'],
    ['Floorplan-2024-03-15', 'Floorplan-2024', '-03-15'],
    // Short names have nothing to keep apart.
    ['Plan', 'Plan', ''],
    ['Sketch', 'Sketch', ''],
    [' lead', ' lead', ''],
    // Graphemes are never split: a flag and a family emoji count as one each.
    ['Trip👨‍👩‍👧🇫🇷2024', 'Trip', '👨‍👩‍👧🇫🇷2024'],
    ['Notes on e\u0301te\u0301', 'Notes on', ' e\u0301te\u0301'],
  ])('%j → %j + %j', (name, head, tail) => {
    expect(nameEnds(name)).toEqual({ head, tail });
    expect(head + tail).toBe(name);
  });
});
