// The canvas library's key table for a text being edited sends the release of Ctrl+X to a
// `cut` method that texts do not have: with only a caret (the browser then cuts nothing, so its
// cut event never stands in), every release threw. The text's own cut event runs `copy`; the
// release does the same, which with only a caret keeps nothing.
import { IText } from 'fabric';
import { addMember } from './patch';

type Copying = { copy(): void };

/** Gives texts the `cut` their key table names. */
export function cutTextsByCopying() {
  const proto = IText.prototype as unknown as Copying;
  addMember('IText.prototype', proto, 'cut', {
    value: function (this: Copying) {
      this.copy();
    },
    writable: true,
  });
}
