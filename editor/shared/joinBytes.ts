// One byte array of pieces made one after another (file parts, inflated chunks).

/** The pieces in order in one array; `total` is their summed length when the caller has it. */
export function joinBytes(parts: readonly Uint8Array[], total = parts.reduce((n, p) => n + p.length, 0)): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
