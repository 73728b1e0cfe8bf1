// Records of the scene store: what local storage and document files hold.
import type { BackgroundKey, GridMode, ScaleReference, SceneData, Style, ToolId } from '../engine/core/types';

/** One stored scene; as compact JSON text it is also the ".quarnplotch" document. */
export interface SceneRecord {
  id: string;
  name: string;
  created: number;
  modified: number;
  scene: SceneData | null;
  gridMode?: GridMode;
  gridSize?: number;
  background?: BackgroundKey;
  scale?: ScaleReference | null;
  thumb?: string;
  /** In the stored list only: the name of the save that wrote the record, and of the version it replaced. */
  revision?: string;
  replaced?: string | null;
  /** Imported documents keep members this program does not know until their first save. */
  [extra: string]: unknown;
}

export type SceneList = SceneRecord[];

export interface SceneSummary {
  id: string;
  name: string;
  created: number;
  modified: number;
  thumb?: string;
}

/** The style remembered for one tool: nine fields of the engine's `Style`. */
export type ToolStyle = Partial<Pick<Style,
  'stroke' | 'strokeWidth' | 'lineStyle' | 'opacity' | 'font' | 'fontSize' | 'sloppiness'
  | 'arrowStartCap' | 'arrowEndCap'>>;

export type Theme = 'dark' | 'light';

export interface Preferences {
  gridMode: GridMode;
  gridSize: number;
  background: BackgroundKey;
  toolPrefs: Partial<Record<ToolId, ToolStyle>>;
  recentColors: string[];
  smartSnap: boolean;
  theme: Theme;
}

export type SaveState = 'saved' | 'saving';
