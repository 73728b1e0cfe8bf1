// Pictures that arrive from outside: dropped on the canvas or pasted anywhere on the page.
import { useEffect, useMemo, type RefObject } from 'react';
import type { EditorEngine } from '../../engine';
import { bridge } from '../../scenes/bridge';
import type { SceneController } from '../../scenes/sceneController';
import { handleDragOver, handleDrop, handlePaste, type PictureDeps } from '../pictureInsert';
import { showToast } from '../toasts';

/** Listens for pictures dropped or pasted; gives what inserting one needs, for the insert command too. */
export function usePictureArrivals(
  hostRef: RefObject<HTMLDivElement | null>, getEngine: () => EditorEngine | null, scenes: SceneController<EditorEngine>,
): PictureDeps {
  const pictureDeps = useMemo<PictureDeps>(() => ({
    engine: getEngine,
    isDesktop: bridge.isDesktop,
    pickImageFile: bridge.pickImageFile,
    showToast,
    drawingCovered: () => scenes.getView().homeOpen,
  }), [getEngine, scenes]);

  useEffect(() => {
    const host = hostRef.current;
    if (!host) return;
    const onDrop = (ev: DragEvent) => void handleDrop(pictureDeps, ev);
    host.addEventListener('dragover', handleDragOver);
    host.addEventListener('drop', onDrop);
    return () => {
      host.removeEventListener('dragover', handleDragOver);
      host.removeEventListener('drop', onDrop);
    };
  }, [hostRef, pictureDeps]);

  useEffect(() => {
    const onPaste = (ev: ClipboardEvent) => void handlePaste(pictureDeps, ev);
    window.addEventListener('paste', onPaste);
    return () => window.removeEventListener('paste', onPaste);
  }, [pictureDeps]);

  return pictureDeps;
}
