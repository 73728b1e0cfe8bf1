// Whether a key press or paste belongs to a field of the interface rather
// than to the drawing. The engine's keys, the editor's shortcuts and the
// paste handler all ask this one test, so they cannot disagree about a field.

interface EditableTarget {
  tagName?: unknown;
  isContentEditable?: boolean;
}

const FIELD_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

/** The target is a text field, a text area, a drop-down list or editable content. */
export function isTypingTarget(target: EventTarget | null): boolean {
  const el = target as EditableTarget | null;
  if (!el || typeof el.tagName !== 'string') return false;
  return FIELD_TAGS.has(el.tagName.toUpperCase()) || el.isContentEditable === true;
}

/** Typing: in a field, or in a canvas text that is being edited. */
export function isTyping(target: EventTarget | null, activeObject: unknown): boolean {
  return isTypingTarget(target) || (activeObject as { isEditing?: boolean } | null | undefined)?.isEditing === true;
}
