// A text typed into changes its characters directly, not through its setters: the place it
// was drawn in is noted before each key, and the key's redraw is limited to what it changed.
import { IText } from 'fabric';
import { replaceMember } from '../library/patch';
import { layerOf } from './sceneLayer';

type KeyHandler = (this: IText, e: Event) => void;
const typingSteps = IText.prototype as unknown as Record<'onInput' | 'onKeyDown' | 'onKeyUp', KeyHandler>;
function keyHandler(own: KeyHandler): KeyHandler {
  return function (this: IText, e: Event) {
    const layer = this.isEditing ? layerOf(this.canvas) : undefined;
    if (!layer) return own.call(this, e);
    layer.touched(this);
    return layer.tracked(() => own.call(this, e));
  };
}

/** A text typed into redraws only what each key changes. */
export function followTyping() {
  for (const name of ['onInput', 'onKeyDown', 'onKeyUp'] as const) replaceMember('IText.prototype', typingSteps, name, keyHandler);
}
