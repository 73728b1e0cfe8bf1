// Random ids from a 64-character URL-safe alphabet.
export const ID_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-';

/** `length` characters, each from a cryptographically strong byte masked to its low 6 bits. */
export function randomId(length: number): string {
  const bytes = crypto.getRandomValues(new Uint8Array(length));
  let id = '';
  for (const b of bytes) id += ID_ALPHABET[b & 63];
  return id;
}

export const elementId = (): string => randomId(8);
export const sceneId = (): string => randomId(10);
export const toastId = (): string => randomId(6);
