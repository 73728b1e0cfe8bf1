// Shared records of the drawing engine. Plain data only: no canvas imports but types.
import type { FabricObject } from 'fabric';
import type { Point } from '../geom/point';

export type ToolId =
  | 'select' | 'pencil' | 'line' | 'spline' | 'arrow' | 'rect' | 'circle' | 'triangle'
  | 'diamond' | 'polygon' | 'ngon' | 'frame' | 'text' | 'eraser';

export type ElementKind =
  | 'pencil' | 'line' | 'spline' | 'arrow' | 'rect' | 'circle' | 'triangle' | 'diamond'
  | 'frame' | 'polygon' | 'text' | 'image' | 'group';

/** Readers also meet "ngon", which they treat as "polygon"; the program never writes it. */
export type ReadElementKind = ElementKind | 'ngon';

export type GridMode = 'off' | 'dot' | 'line';
export type BackgroundKey = 'quarn' | 'black' | 'grey' | 'white' | 'parchment' | 'blueprint' | 'legal';
export type FontKey = 'hand' | 'code' | 'aptos';
export type LineStyle = 'solid' | 'dashed' | 'dotdash' | 'dotted';
export type FillHatch = 'none' | 'solid' | 'diagonal' | 'earth' | 'concrete' | 'crosshatch' | 'brick';
export type ArrowCap = 'none' | 'open' | 'closed' | 'dot';
export type PolygonMode = 'freedraw' | 'equilateral';
export type SloppinessLevel = 0 | 1 | 2;
export type AnchorPoint = 'center' | 'top' | 'right' | 'bottom' | 'left';
export type ArrowEnd = 'start' | 'end';
export type ZOrderDirection = 'front' | 'back' | 'forward' | 'backward';
export type AlignKind = 'left' | 'right' | 'top' | 'bottom' | 'centerH' | 'centerV';
export type FlipDirection = 'h' | 'v';
export type CursorName = 'default' | 'text' | 'crosshair' | 'grab' | 'grabbing' | 'move';

export interface Style {
  stroke: string;
  fill: string;
  fillHatch: FillHatch;
  strokeWidth: number;
  opacity: number;
  lineStyle: LineStyle;
  cornerRadius: number;
  font: FontKey;
  fontSize: number;
  polygonMode: PolygonMode;
  polygonSides: number;
  splineTension: number;
  sloppiness: SloppinessLevel;
  arrowStartCap: ArrowCap;
  arrowEndCap: ArrowCap;
}

export type { BBox, Point, PointPair } from '../geom/point';

export type { LinePoint } from '../geom/spline';
export type { DragBox } from '../geom/dragBox';

export interface FrameOrder { index: number; total: number; }

export interface Binding { id: string; point: AnchorPoint; }

export interface ArrowGeometry {
  x1: number; y1: number; x2: number; y2: number;
  startCap: ArrowCap; endCap: ArrowCap;
}

export interface ArrowSpec {
  x1: number; y1: number; x2: number; y2: number;
  stroke: string;
  strokeWidth: number;
  startCap?: ArrowCap;
  endCap?: ArrowCap;
  dash?: number[] | null;
  opacity?: number;
}

export interface ArrowEndpoints { p1: Point; p2: Point; }

export interface ConnectionSnap { pt: Point; bind: Binding; }

export interface NodeSnap { pt: Point; snapped: boolean; }

export type SloppyInfo =
  | { level: number; kind: 'poly'; pts: Point[]; seed: number }
  | { level: number; kind: 'ellipse'; w: number; h: number; seed: number };

export type ShapeOrigin =
  | { type: 'rect'; w: number; h: number; r: number }
  | { type: 'ellipse'; w: number; h: number }
  | { type: 'poly'; pts: Point[]; rounded: boolean };

/** Fractions of the natural size cut from each side of a picture, each 0 to 0.45. */
export interface CropInsets { top: number; right: number; bottom: number; left: number; }

/** A picture's displayed size in scene units, whole numbers. */
export interface ImageSize { w: number; h: number; }

/** Real units per scene unit, horizontally and vertically. */
export interface ScaleReference { rx: number; ry: number; }

/** Window client coordinates (CSS pixels). */
export interface ScreenBounds { left: number; right: number; top: number; bottom: number; }

export interface WorldDims { w: number; h: number; }

export interface SetBackgroundResult { strokeSwitched: boolean; }

/** One element record of the scene data: the canvas layer's object form plus the program's own properties. */
export type ElementRecord = Record<string, unknown> & { type: string };

export interface SceneData {
  version: string;
  objects: ElementRecord[];
  background: string;
}

export type ChangeListener = () => void;

export interface EngineCallbacks {
  onCursor?: (x: number, y: number) => void;
  onGeom?: () => void;
  onContextMenu?: (clientX: number, clientY: number, element: FabricObject) => void;
  onHoverDims?: (label: string | null, clientX: number, clientY: number) => void;
  onColorUsed?: (color: string) => void;
}

// The program's own element properties, carried on every canvas object.
declare module 'fabric' {
  interface FabricObject {
    qpId?: string;
    qpKind?: ReadElementKind;
    qpPoly?: Point[];
    qpRoundedPoly?: boolean;
    qpSloppy?: SloppyInfo;
    qpOrigin?: ShapeOrigin;
    qpArrow?: ArrowGeometry;
    qpStartBind?: Binding;
    qpEndBind?: Binding;
    qpFrameName?: string;
    qpFrameIndex?: number;
    qpCrop?: CropInsets;
    _isGuide?: boolean;
  }
}
