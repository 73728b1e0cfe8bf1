import { describe, expect, it } from 'vitest';
import { steadyOrder } from './steadyOrder';

const items = (...ids: string[]) => ids.map((id) => ({ id }));
const ids = (list: Array<{ id: string }>) => list.map((it) => it.id);

describe('steadyOrder', () => {
  it.each<[string, string[], string[], string[]]>([
    ['a save moved the current scene to the top', ['c', 'a', 'b'], ['a', 'b', 'c'], ['a', 'b', 'c']],
    ['nothing moved', ['a', 'b', 'c'], ['a', 'b', 'c'], ['a', 'b', 'c']],
    ['a new scene comes first', ['n', 'b', 'a'], ['a', 'b'], ['n', 'a', 'b']],
    ['two new ones keep their own order', ['n', 'm', 'a'], ['a'], ['n', 'm', 'a']],
    ['a deleted scene drops out', ['b', 'c'], ['a', 'b', 'c'], ['b', 'c']],
    ['nothing shown yet', ['b', 'a'], [], ['b', 'a']],
  ])('%s', (_name, list, shown, expected) => {
    expect(ids(steadyOrder(items(...list), shown))).toEqual(expected);
  });

  it('hands back the same records', () => {
    const list = items('b', 'a');
    expect(steadyOrder(list, ['a', 'b'])[1]).toBe(list[0]);
  });
});
