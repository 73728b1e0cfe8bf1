// The root of the editor: owns the one drawing engine, mirrors its state and
// hosts every view. Scene state lives in the scene controller (editor/scenes).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { FabricObject } from 'fabric';
import { lightBackgrounds, type EditorEngine, type ToolId } from '../engine';
import { HomeOverlay } from './sceneViews/HomeOverlay';
import { bridge } from '../scenes/bridge';
import { openDocument, openLaunchDocuments, saveDocument, type DocumentDeps } from '../scenes/documents';
import { copyShareLink } from '../scenes/shareLinks';
import { defaultPreferences, savePrefs } from '../scenes/store';
import { useAutosaveInterval, useScenes } from '../scenes/useScenes';
import { copyDrawingImage, printEngineDrawing } from '../export';
import { useChromeActions, usePrefsCell } from './actions';
import { commandRunner, type CommandContext } from './commands';
import type { KeyContext } from './keyboard';
import { useKeyboardShortcuts } from './keyboard';
import { ReadOnlyBanner, SplashOverlay } from './AppOverlays';
import { applyPanelColors } from './panelColors';
import { insertImage } from './pictureInsert';
import { releaseFocusAfterPointerClick } from './pointerFocus';
import { StatusBar } from './StatusBar';
import { ToastColumn, showToast } from './toasts';
import { Toolbar } from './Toolbar';
import { createCursorReadout } from './cursorReadout';
import { HoverLabel, type HoverDims } from './HoverLabel';
import { AppDialogs, useAppDialogs } from './app/AppDialogs';
import { CanvasArea } from './app/CanvasArea';
import { DocumentFileInput } from './app/DocumentFileInput';
import { useEngineMount } from './app/useEngineMount';
import { usePictureArrivals } from './app/usePictureArrivals';

export const SPLASH_GONE_MS = 1900;

export function App() {
  const hostRef = useRef<HTMLDivElement>(null);
  const bgCanvasRef = useRef<HTMLCanvasElement>(null);
  const fileInputRef = useRef<HTMLInputElement>(null);
  const lastTool = useRef<ToolId>('select');
  const lastTKeyTime = useRef(0);

  const [splashGone, setSplashGone] = useState(false);
  const [tool, setTool] = useState<ToolId>('select');
  const [hoverDims, setHoverDims] = useState<HoverDims | null>(null);
  const [scenePanelOpen, setScenePanelOpen] = useState(false);
  const dialogs = useAppDialogs();
  const { setSidesOpen, setCanvasMenu, setDeleteCandidate } = dialogs;

  const [cursor] = useState(createCursorReadout);
  const engineRef = useRef<EditorEngine | null>(null);
  const getEngine = useCallback(() => engineRef.current, []);
  const { currentPrefs, prefs, adopt } = usePrefsCell(defaultPreferences, savePrefs);
  const { scenes, view } = useScenes(getEngine, showToast);
  const desktop = bridge.isDesktop();

  const actions = useChromeActions({
    engine: getEngine,
    prefs,
    lastTool,
    setAppTool: setTool,
    openSidesDialog: () => setSidesOpen(true),
    showToast,
    scheduleSave: () => scenes.scheduleSave(),
    lightBackgrounds,
  });

  const mounted = useEngineMount({
    engineRef, host: hostRef, background: bgCanvasRef, adopt, scenes, cursor, actions, onContextMenu: setCanvasMenu, onHoverDims: setHoverDims,
  });
  const { ready, startedUp, startupDone, selection, setSelection, scaleActive, canUndo, canRedo } = mounted;

  const docDeps = useMemo<DocumentDeps<EditorEngine>>(() => ({
    scenes,
    engine: getEngine,
    bridge,
    showToast,
    pickFile: () => fileInputRef.current?.click(),
  }), [scenes, getEngine]);

  const pictureDeps = usePictureArrivals(hostRef, getEngine, scenes);

  const scenePanelActions = useMemo(() => ({
    onToggle: () => setScenePanelOpen((o) => !o),
    onSwitch: (id: string) => void scenes.switchScene(id),
    onNew: () => void scenes.newScene(),
    onDuplicate: (id: string) => void scenes.duplicateScene(id),
    onRename: (id: string, text: string) => scenes.renameScene(id, text),
    onDelete: setDeleteCandidate,
  }), [scenes]);

  useEffect(() => {
    if (!ready) return;
    const t = setTimeout(() => setSplashGone(true), SPLASH_GONE_MS);
    return () => clearTimeout(t);
  }, [ready]);

  useAutosaveInterval(scenes);

  useEffect(() => applyPanelColors(currentPrefs.background), [currentPrefs.background]);

  useEffect(() => (ready ? openLaunchDocuments(docDeps, startupDone.current) : undefined), [ready, docDeps]);

  useEffect(() => releaseFocusAfterPointerClick(document), []);

  const clearSelection = useCallback(() => {
    const engine = engineRef.current;
    // Letting go changes what the elements paint nowhere: the view is not drawn again.
    engine?.trackedChange(() => {
      engine.selectNone();
    });
    setSelection([]);
  }, []);

  // Every surface (toolbar, context menu, keys) runs the table's commands on this context.
  const commandContext = (): CommandContext | null => {
    const engine = engineRef.current;
    if (!engine) return null;
    return {
      engine, tool, hasSelection: selection.length > 0, scaleActive, canUndo, canRedo,
      pickTool: actions.pickTool,
      cycleGrid: actions.cycleGrid,
      toggleSmartSnap: actions.toggleSmartSnap,
      clearSelection,
      toggleHelp: () => dialogs.setHelpOpen((o) => !o),
      openClear: () => dialogs.setClearOpen(true),
      showToast,
      insertImage: () => void insertImage(pictureDeps),
      saveDocument: () => void saveDocument(docDeps),
      openDocument: () => void openDocument(docDeps),
      openExport: () => dialogs.setExportOpen(true),
      copyImageToClipboard: () => copyDrawingImage(engine),
      printDrawing: (mode) => printEngineDrawing(engine, mode),
      openScaleDialog: (target) => dialogs.setScaleTarget(target as FabricObject),
    };
  };
  const commandsNow = commandRunner(commandContext);

  useKeyboardShortcuts((): KeyContext | null => {
    const ctx = commandContext();
    return ctx && { ...ctx, lastTKeyTime, now: () => Date.now(), homeOpen: view.homeOpen };
  });

  const engine = engineRef.current;
  const hasSelection = selection.length > 0;

  // `data-startup` tells automation that the first scene (or the home screen) is in place.
  return (
    <div id="app" data-startup={startedUp ? 'done' : undefined} style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
      {!splashGone && <SplashOverlay ready={ready} />}
      <Toolbar
        tool={tool}
        commands={commandsNow}
        gridMode={currentPrefs.gridMode}
        gridSize={currentPrefs.gridSize}
        background={currentPrefs.background}
        snapEnabled={currentPrefs.smartSnap ?? true}
        theme={currentPrefs.theme ?? 'dark'}
        onGridSize={actions.changeGridSize}
        onBackground={actions.changeBackground}
        onToggleTheme={actions.toggleTheme}
        onShare={desktop ? undefined : (ro) => void copyShareLink(engineRef.current, ro, showToast)}
        onHome={view.readOnlyView ? undefined : () => scenes.goHome()}
        isDesktop={desktop}
      />
      {view.homeOpen && (
        <HomeOverlay
          scenes={view.scenes}
          activeId={view.activeId}
          canClose={view.currentListed}
          onOpen={(id) => void scenes.openSceneFromHome(id)}
          onNew={() => void scenes.newSceneFromHome()}
          onDuplicate={(id) => void scenes.duplicateSceneFromHome(id)}
          onRename={(id, text) => scenes.renameScene(id, text)}
          onDelete={setDeleteCandidate}
          onImport={() => void openDocument(docDeps)}
          onClose={() => scenes.setHomeOpen(false)}
        />
      )}
      {view.readOnlyView && <ReadOnlyBanner />}
      <CanvasArea
        hostRef={hostRef}
        bgCanvasRef={bgCanvasRef}
        engine={ready ? engine : null}
        tool={tool}
        selection={selection}
        tick={mounted.tick}
        recentColors={currentPrefs.recentColors}
        view={view}
        scenePanelOpen={scenePanelOpen}
        scenePanelActions={scenePanelActions}
        onCloseSelection={clearSelection}
      />
      <StatusBar
        tool={tool}
        gridMode={currentPrefs.gridMode}
        cursor={cursor}
        zoom={mounted.zoom}
        count={mounted.count}
        saveState={view.saveState}
        scaleActive={scaleActive}
        hasSelection={hasSelection}
        readOnly={view.readOnlyView}
      />
      <AppDialogs
        dialogs={dialogs}
        engine={engine}
        commands={commandsNow}
        hasSelection={hasSelection}
        sceneName={() => scenes.currentName}
        onDeleteScene={(id) => void scenes.deleteScene(id)}
      />
      {hoverDims && <HoverLabel dims={hoverDims} />}
      <DocumentFileInput inputRef={fileInputRef} docDeps={docDeps} />
      <ToastColumn />
    </div>
  );
}
