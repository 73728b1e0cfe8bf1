// A scene name cut in the middle keeps its end in view: names that differ only at the end
// ("Untitled scene 1", "Untitled scene 2") stay apart in a narrow list.

/** The longest last word kept whole as the end; a longer one keeps this many graphemes. */
export const NAME_TAIL = 8;
const TAIL_CUT = 6;

function graphemes(text: string): string[] {
  if (typeof Intl !== 'undefined' && 'Segmenter' in Intl) {
    return Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text), (s) => s.segment);
  }
  return Array.from(text);
}

/**
 * The name as a head, which the line may cut with an ellipsis, and a tail that always shows:
 * the last word with the space before it when that word is short, else the last few graphemes.
 */
export function nameEnds(name: string): { head: string; tail: string } {
  const parts = graphemes(name);
  const space = parts.lastIndexOf(' ');
  const cut = space > 0 && parts.length - space - 1 <= NAME_TAIL ? space : parts.length - TAIL_CUT;
  if (cut <= 0 || cut >= parts.length) return { head: name, tail: '' };
  return { head: parts.slice(0, cut).join(''), tail: parts.slice(cut).join('') };
}
