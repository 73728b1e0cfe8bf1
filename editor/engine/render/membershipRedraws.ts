// Elements joining or leaving a multiple selection keep their place in the scene: the layer
// draws nothing again for the writes of that step.
import { ActiveSelection, type FabricObject } from 'fabric';
import { replaceMember } from '../library/patch';
import { layerOf } from './sceneLayer';

/**
 * Runs the library's step by which elements join or leave `selection`: each keeps its place in
 * the scene, its own values made relative to the selection or back, so nothing paints elsewhere
 * and the step's writes draw nothing again. Selecting or letting go of ten thousand elements
 * would otherwise draw the whole view again.
 */
function keepingPlacement<T>(selection: ActiveSelection, member: FabricObject | undefined, step: () => T): T {
  const layer = layerOf(selection.canvas);
  layer?.beforeMembership(selection);
  // A selection being made is on no canvas yet; its members are written on theirs.
  const kept = layer ?? layerOf(member?.canvas);
  if (!kept) return step();
  kept.placementKept++;
  try {
    return step();
  } finally {
    kept.placementKept--;
  }
}

type Membership = (o: FabricObject, removeParentTransform?: boolean) => void;
type Selection = ActiveSelection & {
  groupInit(objects: FabricObject[], options: { left?: number; top?: number }): void;
  _enterGroup: Membership;
  _exitGroup: Membership;
  _onAfterObjectsChange(type: string, targets: FabricObject[]): void;
};
const selectionProto = ActiveSelection.prototype as Selection;
// Looked up when called: the undo history hooks the groups' own steps too.
const groupSteps = Object.getPrototypeOf(selectionProto) as Selection;
const afterMembers = selectionProto._onAfterObjectsChange;
// Made at a given left or top, a selection moves its members there: that is no kept placement.
const groupInit: Selection['groupInit'] = function (this: Selection, objects, options) {
  if (options.left !== undefined || options.top !== undefined) return groupSteps.groupInit.call(this, objects, options);
  return keepingPlacement(this, objects[0], () => groupSteps.groupInit.call(this, objects, options));
};
// Without its transform taken off, a member enters or leaves as it stands in the scene.
const enterKeepingPlacement: Membership = function (this: Selection, o, removeParentTransform) {
  if (!removeParentTransform) return groupSteps._enterGroup.call(this, o, removeParentTransform);
  return keepingPlacement(this, o, () => groupSteps._enterGroup.call(this, o, removeParentTransform));
};
const exitKeepingPlacement: Membership = function (this: Selection, o, removeParentTransform) {
  if (removeParentTransform) return groupSteps._exitGroup.call(this, o, removeParentTransform);
  return keepingPlacement(this, o, () => groupSteps._exitGroup.call(this, o, removeParentTransform));
};
// The new fit after members joined or left moves the selection and its members together. Members
// of groups go back to them, which fit themselves again: left to the writes.
const afterObjectsChange: Selection['_onAfterObjectsChange'] = function (this: Selection, type, targets) {
  if (targets.some((o) => o.parent)) return afterMembers.call(this, type, targets);
  return keepingPlacement(this, targets[0], () => afterMembers.call(this, type, targets));
};

/** Elements joining or leaving a multiple selection redraw only what they change. */
export function followMembership() {
  replaceMember('ActiveSelection.prototype', selectionProto, 'groupInit', () => groupInit);
  replaceMember('ActiveSelection.prototype', selectionProto, '_enterGroup', () => enterKeepingPlacement);
  replaceMember('ActiveSelection.prototype', selectionProto, '_exitGroup', () => exitKeepingPlacement);
  replaceMember('ActiveSelection.prototype', selectionProto, '_onAfterObjectsChange', () => afterObjectsChange);
}
