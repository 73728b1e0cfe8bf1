// Buttons of the toolbar and the floating panels keep no focus from a pointer
// click: Space (the pan key) and Enter would otherwise press the last clicked
// button again, undoing, duplicating or toggling once more.

/**
 * Listens on the document: after a pointer click that lands in the focused
 * button, the button gives its focus up. Keyboard presses (click detail 0)
 * and buttons inside dialogs keep their focus, so keyboard use is unchanged.
 */
export function releaseFocusAfterPointerClick(doc: Document): () => void {
  const onClick = (e: MouseEvent) => {
    if (e.detail === 0) return;
    const focused = doc.activeElement;
    if (!focused || focused.tagName !== 'BUTTON') return;
    if (!(e.target instanceof Node) || !focused.contains(e.target)) return;
    if (focused.closest('[role="dialog"]')) return;
    (focused as HTMLButtonElement).blur();
  };
  doc.addEventListener('click', onClick);
  return () => doc.removeEventListener('click', onClick);
}
