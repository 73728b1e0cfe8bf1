// What the canvas library does with the events of the hidden text area a text is edited in.
import { IText } from 'fabric';
import { addMember, replaceMember } from './patch';

type Copying = { copy(): void };

/**
 * The library's key table sends the release of Ctrl+X to a `cut` method that texts do not have:
 * with only a caret (the browser then cuts nothing, so its cut event never stands in) every
 * release threw. The text's own cut event runs `copy`; the release does the same, which with
 * only a caret keeps nothing.
 */
export function cutTextsByCopying() {
  const proto = IText.prototype as unknown as Copying;
  addMember('IText.prototype', proto, 'cut', {
    value: function (this: Copying) {
      this.copy();
    },
    writable: true,
  });
}

type AreaMaking = { initHiddenTextarea(): void; hiddenTextarea?: HTMLTextAreaElement | null };

/**
 * Text of many lines put in at once (an input method's commit, dictation, an assistive tool) is
 * put into a text area by the browser line by line, each line break laying out the whole area
 * again and sending an input event on which the library lays out the whole text again: the cost
 * grew with the square of the lines. Such text goes into the area in one step instead, with one
 * input event, as text of one line does.
 */
function insertLinesAtOnce(e: InputEvent) {
  if (e.inputType !== 'insertText' || e.isComposing || !e.data || !/[\r\n]/.test(e.data)) return;
  const area = e.target;
  if (!(area instanceof HTMLTextAreaElement)) return;
  e.preventDefault();
  const data = e.data.replace(/\r\n?/g, '\n');
  area.setRangeText(data, area.selectionStart, area.selectionEnd, 'end');
  area.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data }));
}

export function insertLinesAtOnceWhileEditing() {
  const proto = IText.prototype as unknown as AreaMaking;
  replaceMember('IText.prototype', proto, 'initHiddenTextarea', (initHiddenTextarea) => function (this: AreaMaking) {
    initHiddenTextarea.call(this);
    this.hiddenTextarea?.addEventListener('beforeinput', insertLinesAtOnce);
  });
}
