// What the scene views read of each stored scene: the store's `SceneSummary`
// carries these fields (and the views need nothing more).
export interface SceneEntry {
  id: string;
  name: string;
  created: number;
  modified: number;
  thumb?: string;
}
