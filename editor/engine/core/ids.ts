// Random ids from a 64-character URL-safe alphabet.
export const ID_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-';

/** `length` characters, each from a cryptographically strong byte masked to its low 6 bits. */
export function randomId(length: number): string {
  const bytes = crypto.getRandomValues(new Uint8Array(length));
  let id = '';
  for (const b of bytes) id += ID_ALPHABET[b & 63];
  return id;
}

/** Most bytes one call of `getRandomValues` gives. */
const MAX_RANDOM_BYTES = 65536;

/** `count` ids of `length` characters, as `randomId` makes them, from few calls for random bytes: one per id costs more than the id. */
export function randomIds(count: number, length: number): string[] {
  const ids: string[] = [];
  const perCall = Math.max(1, Math.floor(MAX_RANDOM_BYTES / length));
  for (let done = 0; done < count; ) {
    const n = Math.min(perCall, count - done);
    const bytes = crypto.getRandomValues(new Uint8Array(n * length));
    for (let i = 0; i < n; i++) {
      let id = '';
      for (let j = i * length; j < (i + 1) * length; j++) id += ID_ALPHABET[bytes[j] & 63];
      ids.push(id);
    }
    done += n;
  }
  return ids;
}

const ELEMENT_ID_LENGTH = 8;
export const elementId = (): string => randomId(ELEMENT_ID_LENGTH);
export const elementIds = (count: number): string[] => randomIds(count, ELEMENT_ID_LENGTH);
export const sceneId = (): string => randomId(10);
export const toastId = (): string => randomId(6);
