import { describe, expect, test } from 'vitest';
import { addMember, libraryChanges, replaceMember } from './patch';

class Base {
  draw() {
    return 'base';
  }
}
class Shape extends Base {
  size = 1;
}

describe('a change to a member of the library', () => {
  test('wraps the member in place, with the one it replaces, each change noted by name', () => {
    const target = Shape.prototype as Shape & Record<string, unknown>;
    replaceMember('Shape.prototype', target, 'draw', (plain) => function (this: Shape) {
      return `wrapped ${plain.call(this)}`;
    });
    replaceMember('Shape.prototype', target, 'draw', (plain) => function (this: Shape) {
      return `again ${plain.call(this)}`;
    });
    expect(new Shape().draw()).toBe('again wrapped base');
    expect(libraryChanges().filter((c) => c === 'Shape.prototype.draw')).toHaveLength(2);
  });

  test('a change made on each new object of a kind is noted once', () => {
    for (let i = 0; i < 3; i++) replaceMember('shape', new Shape() as Shape & Record<string, unknown>, 'draw', (plain) => plain);
    expect(libraryChanges().filter((c) => c === 'shape.draw')).toHaveLength(1);
  });

  test.each([
    ['a missing member', { paint: undefined }, 'paint', {}, 'has no Thing.paint to change'],
    ['a member that is not a function', { paint: 3 }, 'paint', {}, "Thing.paint is a number, not a function"],
    ['a function where a table is expected', { paint() {} }, 'paint', { kind: 'object' as const }, 'Thing.paint is a function, not a object'],
    ['an inherited member where an own one is expected', Object.create({ paint() {} }) as { paint(): void }, 'paint', { own: true }, 'has no Thing.paint to change'],
  ])('fails loudly, naming the member, on %s', (_, target, name, expected, message) => {
    const before = libraryChanges().length;
    expect(() => replaceMember('Thing', target as Record<string, unknown>, name, (plain) => plain, expected)).toThrow(message);
    expect(libraryChanges()).toHaveLength(before);
  });

  test('adds a member the library does not define, and refuses one it does', () => {
    const target = Object.create({ get inherited() { return 1; } }) as object;
    addMember('Thing', target, 'shared', { value: 7, writable: true });
    expect((target as { shared: number }).shared).toBe(7);
    expect(libraryChanges()).toContain('Thing.shared');
    expect(() => addMember('Thing', target, 'shared', { value: 8 })).toThrow('already defines Thing.shared');
    expect(() => addMember('Thing', target, 'inherited', { value: 8 })).toThrow('already defines Thing.inherited');
  });
});
