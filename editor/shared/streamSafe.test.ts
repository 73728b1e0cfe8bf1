import { expect, test } from 'vitest';
import { MAX_MARKS_IN_A_ROW, streamSafe } from './streamSafe';

const acute = '\u0301';
test.each([
  ['plain text', 'Hello, world', 'Hello, world'],
  ['marks as languages use them', 'e\u0301\u0323 ấ हिन्दी 👩🏽‍💻 🏴󠁧󠁢󠁥󠁮󠁧󠁿', 'e\u0301\u0323 ấ हिन्दी 👩🏽‍💻 🏴󠁧󠁢󠁥󠁮󠁧󠁿'],
  ['30 marks in a row', 'a' + acute.repeat(30), 'a' + acute.repeat(30)],
  ['31 marks in a row', 'a' + acute.repeat(31) + 'b', 'a' + acute.repeat(30) + 'b'],
  ['100,000 marks', 'a' + acute.repeat(100_000), 'a' + acute.repeat(30)],
  ['runs cut one by one', 'a' + acute.repeat(40) + 'b' + '\u20dd'.repeat(35), 'a' + acute.repeat(30) + 'b' + '\u20dd'.repeat(30)],
  ['joiners and variation selectors', 'x' + '\u200d\ufe0f'.repeat(20), 'x' + '\u200d\ufe0f'.repeat(15)],
  ['marks of the astral planes', 'a' + '\u{1d167}'.repeat(40), 'a' + '\u{1d167}'.repeat(30)],
])('%s', (_n, text, expected) => {
  expect(streamSafe(text)).toBe(expected);
  expect(MAX_MARKS_IN_A_ROW).toBe(30);
});
