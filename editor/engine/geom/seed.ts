/**
 * One step of the hand-drawn seed generator. The multiply and add are done in
 * double precision on purpose (not Math.imul): stored seeds of existing
 * drawings came from this exact rounding, so it must not be "fixed".
 */
export function nextSeedValue(counter: number): number {
  const v = counter * 1103515245 + 12345;
  // `| 0` reduces the double modulo 2^32 to a two's-complement int32.
  return (v | 0) & 0x7fffffff;
}
