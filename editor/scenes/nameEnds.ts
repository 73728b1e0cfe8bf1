// A scene name cut in the middle keeps its end in view: names that differ only at the end
// ("Untitled scene 1", "Untitled scene 2") stay apart in a narrow list.

/** How many graphemes of the end always show. */
export const NAME_TAIL = 6;

function graphemes(text: string): string[] {
  if (typeof Intl !== 'undefined' && 'Segmenter' in Intl) {
    return Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text), (s) => s.segment);
  }
  return Array.from(text);
}

/** The name as a head, which the line may cut with an ellipsis, and a tail that always shows. */
export function nameEnds(name: string, tail = NAME_TAIL): { head: string; tail: string } {
  const parts = graphemes(name);
  if (parts.length <= tail) return { head: name, tail: '' };
  return { head: parts.slice(0, -tail).join(''), tail: parts.slice(-tail).join('') };
}
