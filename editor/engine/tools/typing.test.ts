import { describe, expect, it } from 'vitest';
import { isTyping, isTypingTarget } from './typing';

describe('isTyping', () => {
  it.each([
    [{ tagName: 'INPUT' }, null, true],
    [{ tagName: 'TEXTAREA' }, null, true],
    // A focused drop-down list takes letters to jump between its entries.
    [{ tagName: 'SELECT' }, null, true],
    [{ tagName: 'select' }, null, true],
    [{ tagName: 'DIV', isContentEditable: true }, null, true],
    [{ tagName: 'BUTTON' }, null, false],
    [{ tagName: 'CANVAS' }, { isEditing: false }, false],
    [{ tagName: 'CANVAS' }, { isEditing: true }, true],
    [null, null, false],
  ])('%o with active %o is %s', (target, active, want) => {
    expect(isTyping(target as unknown as EventTarget, active)).toBe(want);
    if (!active) expect(isTypingTarget(target as unknown as EventTarget)).toBe(want);
  });
});
