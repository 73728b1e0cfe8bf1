// The desktop bridge as the editor's flows call it. In a build without the
// shell's bridge module every operation answers its neutral result.
import type { DocumentBridge } from './documents';

interface BridgeModule extends Partial<DocumentBridge> {
  pickImageFile?: () => Promise<string | null>;
}

const found = import.meta.glob<BridgeModule>('./desktopBridge.ts', { eager: true });
const mod: BridgeModule = Object.values(found)[0] ?? {};

const noop = () => {};

export const bridge: DocumentBridge & { pickImageFile(): Promise<string | null> } = {
  isDesktop: () => mod.isDesktop?.() ?? false,
  saveDocumentFile: (text, name) => mod.saveDocumentFile?.(text, name) ?? Promise.resolve(false),
  openDocumentFile: () => mod.openDocumentFile?.() ?? Promise.resolve(null),
  takeLaunchFile: () => mod.takeLaunchFile?.() ?? Promise.resolve(null),
  listenOpenFile: (cb) => mod.listenOpenFile?.(cb) ?? noop,
  pickImageFile: () => mod.pickImageFile?.() ?? Promise.resolve(null),
};
