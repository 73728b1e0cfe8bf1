// The drawing area: the background canvas, the engine's host and the panels that float over them.
import type { CSSProperties, RefObject } from 'react';
import type { FabricObject } from 'fabric';
import type { EditorEngine, ToolId } from '../../engine';
import type { SceneView } from '../../scenes/sceneController';
import { ScenePanel } from '../sceneViews/ScenePanel';
import type { SceneSummary } from '../../scenes/types';
import { PropertiesPanel, ToolStrip } from '../properties/PropertiesPanel';

const fill: CSSProperties = { position: 'absolute', inset: 0 };

export interface ScenePanelActions {
  onToggle(): void;
  onSwitch(id: string): void;
  onNew(): void;
  onDuplicate(id: string): void;
  onRename(id: string, text: string): void;
  onDelete(scene: SceneSummary): void;
}

interface CanvasAreaProps {
  hostRef: RefObject<HTMLDivElement | null>;
  bgCanvasRef: RefObject<HTMLCanvasElement | null>;
  /** The engine once mounted: the panels wait for it. */
  engine: EditorEngine | null;
  tool: ToolId;
  selection: FabricObject[];
  tick: number;
  recentColors: string[];
  view: Pick<SceneView, 'homeOpen' | 'readOnlyView' | 'scenes' | 'activeId'>;
  scenePanelOpen: boolean;
  scenePanelActions: ScenePanelActions;
  onCloseSelection(): void;
}

export function CanvasArea(props: CanvasAreaProps) {
  const { engine, tool, selection, tick, recentColors, view } = props;
  return (
    <div className="canvas-area" style={{ flex: 1, minHeight: 0, position: 'relative', overflow: 'hidden' }}>
      <canvas ref={props.bgCanvasRef} style={{ ...fill, zIndex: 0, pointerEvents: 'none' }} />
      <div ref={props.hostRef} style={{ ...fill, zIndex: 1 }} />
      {engine && !view.homeOpen && (
        <PropertiesPanel
          engine={engine}
          tool={tool}
          selection={selection}
          tick={tick}
          recentColors={recentColors}
          onClose={props.onCloseSelection}
        />
      )}
      {engine && !view.homeOpen && (
        <ToolStrip
          engine={engine}
          tool={tool}
          active={tool !== 'select' && selection.length === 0 && !view.readOnlyView}
          tick={tick}
          recentColors={recentColors}
        />
      )}
      {engine && !view.readOnlyView && (
        <ScenePanel
          open={props.scenePanelOpen}
          scenes={view.scenes}
          activeId={view.activeId}
          {...props.scenePanelActions}
        />
      )}
    </div>
  );
}
