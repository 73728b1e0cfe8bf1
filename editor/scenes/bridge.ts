// The desktop bridge as the editor's flows call it; outside the shell every
// operation answers its neutral result.
import {
  isDesktop, listenOpenFile, openDocumentFile, pickImageFile, saveDocumentFile, takeLaunchFile,
} from './desktopBridge';
import type { DocumentBridge } from './documents';

export const bridge: DocumentBridge & { pickImageFile(): Promise<string | null> } = {
  isDesktop,
  saveDocumentFile,
  openDocumentFile,
  takeLaunchFile,
  listenOpenFile,
  pickImageFile,
};
