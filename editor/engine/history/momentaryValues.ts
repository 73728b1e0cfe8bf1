// A recorded value held for the length of one call, written past `set()` and put back before the
// call returns: nothing can write a record text in between, so the history need not learn of it
// (through `set()` it would write the elements again, and the kept drawing would paint them again).
// Every other write of a recorded value goes through `set()` (see recordedWrites.test.ts).
import type { FabricObject } from 'fabric';

/** Runs `run` with `key` of each element at `value`, and gives each its own value back as it returns. */
export function withMomentaryValue<T>(els: readonly FabricObject[], key: string, value: unknown, run: () => T): T {
  const bags = els as unknown as Record<string, unknown>[];
  const own = bags.map((bag) => bag[key]);
  for (const bag of bags) bag[key] = value;
  try {
    return run();
  } finally {
    bags.forEach((bag, i) => {
      bag[key] = own[i];
    });
  }
}
