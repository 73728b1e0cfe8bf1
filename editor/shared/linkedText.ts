// Texts of millions of characters put together without copying them. `join` copies every piece
// into a new text; a concatenation of long texts only links them, and the one copy is made where
// the whole is first read (for a save, the storage write, which copies it anyway).

/** `parts.join(separator)`, linked rather than copied. */
export function linkedText(parts: readonly string[], separator: string): string {
  if (parts.length === 0) return '';
  let text = parts[0];
  for (let i = 1; i < parts.length; i++) text = text + separator + parts[i];
  return text;
}
