import { expect, test } from 'vitest';
test('unit layer runs', () => { expect(1 + 1).toBe(2); });
