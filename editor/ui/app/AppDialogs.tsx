// The dialogs and menus the editor opens over everything, with whether each is open.
import { useState } from 'react';
import type { FabricObject } from 'fabric';
import type { EditorEngine } from '../../engine';
import { countFrames, reportRefusal, runExport, runFrameExport } from '../../export';
import { ExportDialog } from '../dialogs/ExportDialog';
import type { SceneSummary } from '../../scenes/types';
import type { CommandRunner } from '../commands';
import { ContextMenu, ScaleReferenceDialog } from '../ContextMenu';
import { ClearDialog } from '../dialogs/ClearDialog';
import { DeleteSceneDialog } from '../dialogs/DeleteSceneDialog';
import { SidesDialog } from '../dialogs/SidesDialog';
import { Modal } from '../Modal';
import { ShortcutHelp } from '../ShortcutHelp';
import { showToast } from '../toasts';
import type { CanvasMenu } from './useEngineMount';

export function useAppDialogs() {
  const [sidesOpen, setSidesOpen] = useState(false);
  const [clearOpen, setClearOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [canvasMenu, setCanvasMenu] = useState<CanvasMenu | null>(null);
  const [scaleTarget, setScaleTarget] = useState<FabricObject | null>(null);
  const [deleteCandidate, setDeleteCandidate] = useState<SceneSummary | null>(null);
  return {
    sidesOpen, setSidesOpen, clearOpen, setClearOpen, helpOpen, setHelpOpen, exportOpen, setExportOpen,
    canvasMenu, setCanvasMenu, scaleTarget, setScaleTarget, deleteCandidate, setDeleteCandidate,
  };
}

export type AppDialogState = ReturnType<typeof useAppDialogs>;

interface AppDialogsProps {
  dialogs: AppDialogState;
  engine: EditorEngine | null;
  commands: CommandRunner;
  hasSelection: boolean;
  /** The name exports are given, read when one runs. */
  sceneName(): string;
  onDeleteScene(id: string): void;
}

export function AppDialogs({ dialogs: d, engine, commands, hasSelection, sceneName, onDeleteScene }: AppDialogsProps) {
  // A failed export passes its error on: the dialog stays open; only a refusal (too large) says why.
  const closeWhenDone = async (run: Promise<string | null>) => {
    const msg = await reportRefusal(run, showToast);
    if (msg === null) return;
    d.setExportOpen(false);
    showToast(msg);
  };

  return (
    <>
      {d.exportOpen && (
        <ExportDialog
          hasSelection={hasSelection}
          frameCount={countFrames(engine)}
          onExport={(format, area, resolution) => closeWhenDone(runExport(engine, format, area, resolution, sceneName()))}
          onExportFrames={(kind, resolution) => closeWhenDone(runFrameExport(engine, kind, resolution, sceneName()))}
          onClose={() => d.setExportOpen(false)}
        />
      )}
      {d.sidesOpen && engine && (
        <Modal title="Polygon — number of sides" width={300} onClose={() => d.setSidesOpen(false)}>
          <SidesDialog
            initial={engine.style.polygonSides}
            onConfirm={(n) => { engine.setStyle({ polygonSides: n }); d.setSidesOpen(false); }}
            onCancel={() => d.setSidesOpen(false)}
          />
        </Modal>
      )}
      {d.clearOpen && engine && <ClearDialog engine={engine} onClose={() => d.setClearOpen(false)} showToast={showToast} />}
      {d.helpOpen && <ShortcutHelp onClose={() => d.setHelpOpen(false)} />}
      {d.deleteCandidate && (
        <DeleteSceneDialog
          scene={d.deleteCandidate}
          onCancel={() => d.setDeleteCandidate(null)}
          onConfirm={(id) => { d.setDeleteCandidate(null); onDeleteScene(id); }}
        />
      )}
      {d.canvasMenu && engine && (
        <ContextMenu menu={d.canvasMenu} commands={commands} onClose={() => d.setCanvasMenu(null)} />
      )}
      {d.scaleTarget && engine && (
        <ScaleReferenceDialog engine={engine} target={d.scaleTarget} onClose={() => d.setScaleTarget(null)} showToast={showToast} />
      )}
    </>
  );
}
