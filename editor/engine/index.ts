// The engine's public face: the class with every operation file loaded, its records and tables.
import './core';
import './history';
import './sceneData';
import './viewport';
import './grid';
import './input';
import './shapes';
import './frames';
import './freehand';
import './lines';
import './text';
import './images';
import './sloppy';
import './hatch';
import './arrows';
import './snapping';
import './selection';
import './scale';

export { CanvasEngine } from './CanvasEngine';
export type { CommonOptions } from './core';
export * from './types';
export * from './tables';
export { randomId, elementId, sceneId, toastId, ID_ALPHABET } from './ids';
