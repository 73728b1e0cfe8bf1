// A canvas text being edited keeps the keyboard until its editing ends.
//
// The canvas library types into a hidden text area that it focuses when editing starts. The
// focus then gets lost without the editing ending: the press that placed the text moves the
// focus to the page as the browser's default, and only a click that lands on the canvas gave it
// back (not one that ends over a panel opened meanwhile); a button of the properties panel
// clicked while typing lets its focus go to the page. Each time, the letters typed next were lost.
import { IText, type Canvas } from 'fabric';

function editingText(canvas: Canvas): IText | null {
  const active = canvas.getActiveObject();
  return active instanceof IText && active.isEditing ? active : null;
}

/**
 * Gives the focus back to the editing text's area whenever it drops to the page itself. Focus
 * moved on to a field or a button (the hex colour field, a dialog) stays where it went.
 */
export function keepTypingFocus(canvas: Canvas, signal: AbortSignal): void {
  const doc = canvas.upperCanvasEl.ownerDocument;
  doc.addEventListener('focusout', (e) => {
    if (e.relatedTarget || !editingText(canvas)) return;
    // After the browser has finished moving the focus, and only if nothing took it meanwhile.
    setTimeout(() => {
      const text = editingText(canvas);
      const area = text?.hiddenTextarea;
      const focused = doc.activeElement;
      if (area && (!focused || focused === doc.body)) area.focus({ preventScroll: true });
    }, 0);
  }, { capture: true, signal });
}
