import { describe, expect, test } from 'vitest';
import { FabricText } from 'fabric';
import { installLibraryChanges } from './index';

installLibraryChanges();

const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
const bySegmenter = (s: string) => Array.from(segmenter.segment(s), (g) => g.segment);

describe('grapheme split of text lines', () => {
  test.each([
    ['empty', ''],
    ['printable ASCII', 'note 12 ~{}|'],
    ['tab', 'a\tb'],
    ['CR LF is one grapheme', 'a\r\nb'],
    ['combining accent', 'e\u0301te\u0301'],
    ['family emoji joined by ZWJ', 'hi \u{1F468}\u200D\u{1F469}\u200D\u{1F467}'],
    ['flag of two regional indicators', '\u{1F1E9}\u{1F1EA}!'],
    ['ASCII then a combining mark on its last letter', 'cafe\u0301'],
  ])('%s', (_name, text) => {
    expect(new FabricText('').graphemeSplit(text)).toEqual(bySegmenter(text));
  });
});
