import type { FabricObject } from 'fabric';
import type { AlignKind, ArrowCap, ArrowEnd, FrameOrder, ScreenBounds, Style } from '../../engine/core/types';
import type { ImageEngine } from './ImagePanel';

/** What the style editor and its hosts need of the engine. */
export interface StyleEngine extends ImageEngine {
  style: Style;
  setStyle(partial: Partial<Style>): void;
  setArrowCap(which: ArrowEnd, cap: ArrowCap): void;
  setFrameName(name: string): void;
  selectedFrameOrder(): FrameOrder | null;
  moveFrameOrder(direction: 'up' | 'down'): void;
  duplicateSelection(): unknown;
  deleteSelection(): void;
  align(kind: AlignKind): void;
  selectionScreenBounds(): ScreenBounds | null;
}

/** What every row is given: the engine, and the selected elements (empty in the tool strip). */
export interface RowProps {
  engine: StyleEngine;
  selection: readonly FabricObject[];
}
