// The hidden file input behind "open a document" where the page has no dialog of the shell's.
import type { RefObject } from 'react';
import type { EditorEngine } from '../../engine';
import { DOCUMENT_ACCEPT, importPickedFile, type DocumentDeps } from '../../scenes/documents';

export function DocumentFileInput({ inputRef, docDeps }: { inputRef: RefObject<HTMLInputElement | null>; docDeps: DocumentDeps<EditorEngine> }) {
  return (
    <input
      ref={inputRef}
      type="file"
      accept={DOCUMENT_ACCEPT}
      style={{ display: 'none' }}
      onChange={(ev) => {
        const input = ev.currentTarget;
        const file = input.files?.[0];
        if (file) void importPickedFile(docDeps, file);
        input.value = '';
      }}
    />
  );
}
