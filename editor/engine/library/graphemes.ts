// Text elements split every line into graphemes through the browser's segmenter, one of the
// costlier steps of loading a scene with many texts; in printable ASCII each character is a
// grapheme of its own, so those lines skip the segmenter.
import { FabricText } from 'fabric';
import { replaceMember } from './patch';

const printableAscii = /^[\x20-\x7e]*$/;

export function splitAsciiPlainly() {
  replaceMember('FabricText.prototype', FabricText.prototype, 'graphemeSplit', (segment) => function (this: FabricText, text: string): string[] {
    return printableAscii.test(text) ? text.split('') : segment.call(this, text);
  });
}
