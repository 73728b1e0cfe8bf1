import { afterEach, expect, test } from 'vitest';
import { libraryChanges } from './index';
import kept from './installedChanges.json';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

// A release of the canvas library that renames, removes or changes the kind of a member the
// program replaces fails its install; one that changes which members there are fails here.
test('the changes made to the canvas library are the kept list, in order, once an engine is built', () => {
  mounted = mountEngine();
  expect([...libraryChanges()]).toEqual(kept);
});
