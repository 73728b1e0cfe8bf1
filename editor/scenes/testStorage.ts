// An in-memory stand-in for local storage, for node tests; `failWrites` makes every write throw.
export class MemoryStorage implements Storage {
  private items = new Map<string, string>();
  failWrites = false;
  /** Keys whose writes throw, as a full storage does for a large value. */
  failKeys = new Set<string>();
  writes: string[] = [];
  /** Most characters all keys and values may hold together, as a browser's storage quota. */
  quota = Infinity;
  get length(): number { return this.items.size; }
  clear(): void { this.items.clear(); }
  getItem(key: string): string | null { return this.items.get(key) ?? null; }
  key(i: number): string | null { return [...this.items.keys()][i] ?? null; }
  removeItem(key: string): void { this.items.delete(key); }
  setItem(key: string, value: string): void {
    if (this.failWrites || this.failKeys.has(key)) throw new DOMException('full', 'QuotaExceededError');
    let used = key.length + String(value).length;
    for (const [k, v] of this.items) if (k !== key) used += k.length + v.length;
    if (used > this.quota) throw new DOMException('full', 'QuotaExceededError');
    this.writes.push(key);
    this.items.set(key, String(value));
  }
}

export function installMemoryStorage(): MemoryStorage {
  const s = new MemoryStorage();
  Object.defineProperty(globalThis, 'localStorage', { value: s, configurable: true, writable: true });
  return s;
}
