// The pointer position for the status bar. It changes on every pointer move, so it is
// kept out of the editor's root state: only the status bar's read-out listens to it.

export interface ScenePoint {
  x: number;
  y: number;
}

export interface CursorReadout {
  get(): ScenePoint;
  set(x: number, y: number): void;
  subscribe(listener: () => void): () => void;
}

export function createCursorReadout(start: ScenePoint = { x: 0, y: 0 }): CursorReadout {
  let current = start;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(x, y) {
      if (x === current.x && y === current.y) return;
      current = { x, y };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}
