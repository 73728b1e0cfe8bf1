// Texts and names read from outside keep at most 30 joining marks in a row, the run of
// non-starters that Unicode's stream-safe text format allows (UAX #15). The browser measures a
// character with all its marks as one, in time that grows with the square of their number: one
// letter under 100,000 marks holds the page for a minute at every start.
//
// Every mark counts here (general category M), with the joiners and the emoji modifiers and tag
// characters that also extend a character: a superset of the format's non-starters, which needs
// no table of combining classes. No written language stacks more than a handful.

export const MAX_MARKS_IN_A_ROW = 30;

const run = /[\p{M}\u200c\u200d\u{1f3fb}-\u{1f3ff}\u{e0020}-\u{e007f}]{31,}/gu;

/** The text with every run of more than 30 marks cut to its first 30. */
export function streamSafe(text: string): string {
  run.lastIndex = 0;
  if (!run.test(text)) return text;
  run.lastIndex = 0;
  return text.replace(run, (marks) => [...marks].slice(0, MAX_MARKS_IN_A_ROW).join(''));
}
