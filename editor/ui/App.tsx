// The root of the editor: owns the one drawing engine, mirrors its state and
// hosts every view. Scene state lives in the scene controller (editor/scenes).
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import type { FabricObject } from 'fabric';
import { CanvasEngine, lightBackgrounds, type EditorEngine, type ToolId } from '../engine';
import { HomeOverlay } from '../scenes/HomeOverlay';
import { ScenePanel } from '../scenes/ScenePanel';
import { bridge } from '../scenes/bridge';
import {
  DOCUMENT_ACCEPT, importPickedFile, openDocument, openLaunchDocuments, saveDocument, type DocumentDeps,
} from '../scenes/documents';
import { copyShareLink } from '../scenes/shareLinks';
import { defaultPreferences, loadPrefs, savePrefs } from '../scenes/store';
import type { SceneSummary } from '../scenes/types';
import { useAutosaveInterval, useScenes } from '../scenes/useScenes';
import {
  ExportDialog, copyDrawingImage, countFrames, printEngineDrawing, reportRefusal, runExport, runFrameExport,
  type ExportAreaChoice, type ExportFormat, type ExportResolution, type FrameExportKind,
} from '../export';
import { useChromeActions, usePrefsCell } from './actions';
import { commandRunner, type CommandContext } from './commands';
import type { KeyContext } from './keyboard';
import { useKeyboardShortcuts } from './keyboard';
import { ReadOnlyBanner, SplashOverlay } from './AppOverlays';
import { Modal } from './Modal';
import { applyPanelColors } from './panelColors';
import { handleDragOver, handleDrop, handlePaste, insertImage, type PictureDeps } from './pictureInsert';
import { releaseFocusAfterPointerClick } from './pointerFocus';
import { ShortcutHelp } from './ShortcutHelp';
import { StatusBar } from './StatusBar';
import { ToastColumn, showToast } from './toasts';
import { Toolbar } from './Toolbar';
import { ContextMenu, ScaleReferenceDialog } from './ContextMenu';
import { createCursorReadout } from './cursorReadout';
import { HoverLabel, type HoverDims } from './HoverLabel';
import { PropertiesPanel, ToolStrip } from './properties/PropertiesPanel';
import { ClearDialog } from './dialogs/ClearDialog';
import { DeleteSceneDialog } from './dialogs/DeleteSceneDialog';
import { SidesDialog } from './dialogs/SidesDialog';

declare global {
  interface Window {
    __plotch?: { engine: CanvasEngine } & Record<string, unknown>;
  }
}

export const SPLASH_GONE_MS = 1900;
export const STARTUP_DELAY_MS = 50;

const fill: CSSProperties = { position: 'absolute', inset: 0 };

interface CanvasMenu { x: number; y: number; el: FabricObject; }

export function App() {
  const hostRef = useRef<HTMLDivElement>(null);
  const bgCanvasRef = useRef<HTMLCanvasElement>(null);
  const engineRef = useRef<EditorEngine | null>(null);
  const fileInputRef = useRef<HTMLInputElement>(null);
  const lastTool = useRef<ToolId>('select');
  const lastTKeyTime = useRef(0);
  const startupDone = useRef<Promise<void>>(Promise.resolve());

  const [ready, setReady] = useState(false);
  const [startedUp, setStartedUp] = useState(false);
  const [splashGone, setSplashGone] = useState(false);
  const [tool, setTool] = useState<ToolId>('select');
  const [zoom, setZoom] = useState(1);
  const [count, setCount] = useState(0);
  const [selection, setSelection] = useState<FabricObject[]>([]);
  const [tick, setTick] = useState(0);
  const [canUndo, setCanUndo] = useState(false);
  const [canRedo, setCanRedo] = useState(false);
  const [scaleActive, setScaleActive] = useState(false);
  const [sidesOpen, setSidesOpen] = useState(false);
  const [clearOpen, setClearOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [canvasMenu, setCanvasMenu] = useState<CanvasMenu | null>(null);
  const [scaleTarget, setScaleTarget] = useState<FabricObject | null>(null);
  const [hoverDims, setHoverDims] = useState<HoverDims | null>(null);
  const [scenePanelOpen, setScenePanelOpen] = useState(false);
  const [deleteCandidate, setDeleteCandidate] = useState<SceneSummary | null>(null);
  const [exportOpen, setExportOpen] = useState(false);

  const [cursor] = useState(createCursorReadout);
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

  const docDeps = useMemo<DocumentDeps<EditorEngine>>(() => ({
    scenes,
    engine: getEngine,
    bridge,
    showToast,
    pickFile: () => fileInputRef.current?.click(),
  }), [scenes, getEngine]);

  const pictureDeps = useMemo<PictureDeps>(() => ({
    engine: getEngine,
    isDesktop: bridge.isDesktop,
    pickImageFile: bridge.pickImageFile,
    showToast,
    drawingCovered: () => scenes.getView().homeOpen,
  }), [getEngine, scenes]);

  const scenePanelActions = useMemo(() => ({
    onToggle: () => setScenePanelOpen((o) => !o),
    onSwitch: (id: string) => void scenes.switchScene(id),
    onNew: () => void scenes.newScene(),
    onDuplicate: (id: string) => void scenes.duplicateScene(id),
    onRename: (id: string, text: string) => scenes.renameScene(id, text),
    onDelete: setDeleteCandidate,
  }), [scenes]);

  // Mount sequence. Written so that a second mount of the same App (a remount)
  // re-installs the listener and callbacks instead of leaving them dead.
  useEffect(() => {
    const host = hostRef.current;
    const bg = bgCanvasRef.current;
    if (!host || !bg) return;
    let engine = engineRef.current;
    if (!engine) {
      const made = new CanvasEngine(host, bg);
      engine = engineRef.current = made;
      const p = loadPrefs();
      adopt(p);
      // Each of these repaints the whole grid: only what differs from the engine's own start.
      if (p.gridMode !== engine.gridMode || p.gridSize !== engine.gridSize) engine.setGrid(p.gridMode, p.gridSize);
      if (p.background !== engine.background) engine.setBackground(p.background);
      engine.snapEnabled = p.smartSnap ?? true;
      scenes.begin();
      startupDone.current = new Promise<void>((resolve) => {
        setTimeout(() => { void scenes.startupLoad().finally(() => { setStartedUp(true); resolve(); }); }, STARTUP_DELAY_MS);
      });
      window.__plotch = { ...window.__plotch, engine: made, scenes, showToast };
    }
    const e = engine;
    e.onCursor = cursor.set;
    e.onContextMenu = (x, y, el) => setCanvasMenu({ x, y, el });
    e.onHoverDims = (label, x, y) => setHoverDims(label ? { label, x, y } : null);
    e.onColorUsed = (c) => actions.rememberRecentColor(c);
    const off = e.on(() => {
      setZoom(e.getZoom());
      setCount(e.count());
      setSelection(e.getSelection());
      setCanUndo(e.canUndo());
      setCanRedo(e.canRedo());
      setScaleActive(e.scale !== null);
      setTick((t) => t + 1);
      if (!scenes.loadingScene && !e.viewOnly) scenes.scheduleSave();
    });
    e.onGeom = () => setTick((t) => t + 1);
    setReady(true);
    const onResize = () => e.resize();
    window.addEventListener('resize', onResize);
    return () => {
      off();
      window.removeEventListener('resize', onResize);
    };
  }, [actions, adopt, scenes, cursor]);

  useEffect(() => {
    if (!ready) return;
    const t = setTimeout(() => setSplashGone(true), SPLASH_GONE_MS);
    return () => clearTimeout(t);
  }, [ready]);

  useAutosaveInterval(scenes);

  useEffect(() => applyPanelColors(currentPrefs.background), [currentPrefs.background]);

  useEffect(() => (ready ? openLaunchDocuments(docDeps, startupDone.current) : undefined), [ready, docDeps]);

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
  }, [pictureDeps]);

  useEffect(() => releaseFocusAfterPointerClick(document), []);

  useEffect(() => {
    const onPaste = (ev: ClipboardEvent) => void handlePaste(pictureDeps, ev);
    window.addEventListener('paste', onPaste);
    return () => window.removeEventListener('paste', onPaste);
  }, [pictureDeps]);

  const clearSelection = useCallback(() => {
    const engine = engineRef.current;
    // Letting go changes what the elements paint nowhere: the view is not drawn again.
    engine?.trackedChange(() => {
      engine.canvas.discardActiveObject();
      engine.canvas.requestRenderAll();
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
      toggleHelp: () => setHelpOpen((o) => !o),
      openClear: () => setClearOpen(true),
      showToast,
      insertImage: () => void insertImage(pictureDeps),
      saveDocument: () => void saveDocument(docDeps),
      openDocument: () => void openDocument(docDeps),
      openExport: () => setExportOpen(true),
      copyImageToClipboard: () => copyDrawingImage(engine),
      printDrawing: (mode) => printEngineDrawing(engine, mode),
      openScaleDialog: (target) => setScaleTarget(target as FabricObject),
    };
  };
  const commandsNow = commandRunner(commandContext);

  useKeyboardShortcuts((): KeyContext | null => {
    const ctx = commandContext();
    return ctx && { ...ctx, lastTKeyTime, now: () => Date.now(), homeOpen: view.homeOpen };
  });

  // A failed export passes its error on: the dialog stays open; only a refusal (too large) says why.
  const handleExport = async (format: ExportFormat, area: ExportAreaChoice, resolution: ExportResolution) => {
    const msg = await reportRefusal(runExport(engineRef.current, format, area, resolution, scenes.currentName), showToast);
    if (msg === null) return;
    setExportOpen(false);
    showToast(msg);
  };
  const handleExportFrames = async (kind: FrameExportKind, resolution: ExportResolution) => {
    const msg = await reportRefusal(runFrameExport(engineRef.current, kind, resolution, scenes.currentName), showToast);
    if (msg === null) return;
    setExportOpen(false);
    showToast(msg);
  };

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
      <div className="canvas-area" style={{ flex: 1, minHeight: 0, position: 'relative', overflow: 'hidden' }}>
        <canvas ref={bgCanvasRef} style={{ ...fill, zIndex: 0, pointerEvents: 'none' }} />
        <div ref={hostRef} style={{ ...fill, zIndex: 1 }} />
        {ready && engine && !view.homeOpen && (
          <PropertiesPanel
            engine={engine}
            tool={tool}
            selection={selection}
            tick={tick}
            recentColors={currentPrefs.recentColors}
            onClose={clearSelection}
          />
        )}
        {ready && engine && !view.homeOpen && (
          <ToolStrip
            engine={engine}
            tool={tool}
            active={tool !== 'select' && !hasSelection && !view.readOnlyView}
            tick={tick}
            recentColors={currentPrefs.recentColors}
          />
        )}
        {ready && engine && !view.readOnlyView && (
          <ScenePanel
            open={scenePanelOpen}
            scenes={view.scenes}
            activeId={view.activeId}
            {...scenePanelActions}
          />
        )}
      </div>
      <StatusBar
        tool={tool}
        gridMode={currentPrefs.gridMode}
        cursor={cursor}
        zoom={zoom}
        count={count}
        saveState={view.saveState}
        scaleActive={scaleActive}
        hasSelection={hasSelection}
        readOnly={view.readOnlyView}
      />
      {exportOpen && (
        <ExportDialog
          hasSelection={hasSelection}
          frameCount={countFrames(engine)}
          onExport={handleExport}
          onExportFrames={handleExportFrames}
          onClose={() => setExportOpen(false)}
        />
      )}
      {sidesOpen && engine && (
        <Modal title="Polygon — number of sides" width={300} onClose={() => setSidesOpen(false)}>
          <SidesDialog
            initial={engine.style.polygonSides}
            onConfirm={(n) => { engine.setStyle({ polygonSides: n }); setSidesOpen(false); }}
            onCancel={() => setSidesOpen(false)}
          />
        </Modal>
      )}
      {clearOpen && engine && <ClearDialog engine={engine} onClose={() => setClearOpen(false)} showToast={showToast} />}
      {helpOpen && <ShortcutHelp onClose={() => setHelpOpen(false)} />}
      {deleteCandidate && (
        <DeleteSceneDialog
          scene={deleteCandidate}
          onCancel={() => setDeleteCandidate(null)}
          onConfirm={(id) => { setDeleteCandidate(null); void scenes.deleteScene(id); }}
        />
      )}
      {canvasMenu && engine && (
        <ContextMenu menu={canvasMenu} commands={commandsNow} onClose={() => setCanvasMenu(null)} />
      )}
      {scaleTarget && engine && (
        <ScaleReferenceDialog engine={engine} target={scaleTarget} onClose={() => setScaleTarget(null)} showToast={showToast} />
      )}
      {hoverDims && <HoverLabel dims={hoverDims} />}
      <input
        ref={fileInputRef}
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
      <ToastColumn />
    </div>
  );
}
