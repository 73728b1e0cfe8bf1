// The scene controller as React state: one controller per App, its view re-rendered.
import { useEffect, useRef, useSyncExternalStore } from 'react';
import type { EditorEngine } from '../engine';
import { AUTOSAVE_INTERVAL_MS, SceneController, type SceneView } from './sceneController';
import { isDesktop, keepScenes, takeStoredScenes } from './desktopBridge';
import { clearShareAddress, readShareLink } from './shareLinks';
import { storageKeys } from './store';
import { SlicedThumbnail } from './thumbnail';

export function useScenes(
  engine: () => EditorEngine | null, showToast: (msg: string) => void,
): { scenes: SceneController<EditorEngine>; view: SceneView } {
  const ref = useRef<SceneController<EditorEngine> | null>(null);
  // A record saved before its thumbnail is ready is saved again with it.
  const thumbs = useRef<SlicedThumbnail | null>(null);
  thumbs.current ??= new SlicedThumbnail(() => ref.current?.saveSoon());
  const thumb = thumbs.current;
  // Each change starts the thumbnail of the new content, so the save 800 ms later finds it made.
  const watched = useRef<EditorEngine | null>(null);
  const engineWatched = () => {
    const e = engine();
    if (e && watched.current !== e) {
      watched.current = e;
      e.on(() => thumb.prepare(e.exportSource(), e.sceneVersion()));
    }
    return e;
  };
  ref.current ??= new SceneController<EditorEngine>({
    engine: engineWatched,
    makeThumbnail: (e) => thumb.take(e.exportSource(), e.sceneVersion()),
    showToast,
    readShareLink,
    clearAddress: clearShareAddress,
    ...(isDesktop() ? { keeper: { take: takeStoredScenes, keep: keepScenes } } : {}),
  });
  const scenes = ref.current;
  const view = useSyncExternalStore(scenes.subscribe, scenes.getView);
  useEffect(() => {
    // Another tab or window on the same storage changed the list (null: storage was cleared).
    const onStorage = (ev: StorageEvent) => {
      if (ev.key === storageKeys.scenes || ev.key === null) scenes.refreshFromStorage();
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [scenes]);
  return { scenes, view };
}

/**
 * From mount to unmount, the 30 s save (which writes only what changed); and the
 * edit still waiting for its 800 ms timer is written when the page goes away.
 */
export function useAutosaveInterval(scenes: SceneController<EditorEngine>): void {
  useEffect(() => {
    const timer = setInterval(() => scenes.autosaveTick(), AUTOSAVE_INTERVAL_MS);
    const flush = () => scenes.flushPendingSave();
    window.addEventListener('pagehide', flush);
    return () => {
      clearInterval(timer);
      window.removeEventListener('pagehide', flush);
    };
  }, [scenes]);
}
