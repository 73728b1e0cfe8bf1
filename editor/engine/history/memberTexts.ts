// A save follows every change of the selection. With thousands of elements selected, each
// member's kept text is brought up to the selection as it stands in idle time after the change,
// so that the save's snapshot finds it done and no task of the save takes long.
import { ActiveSelection, type Canvas } from 'fabric';
import { settleMemberText } from './historyRecords';
import { inIdleSlices } from '../core/idleSlices';

/** Below this many members, the snapshot's own pass is short. */
const FEW = 64;

export function keepMemberTextsCurrent(canvas: Canvas) {
  let job = 0;
  const settle = () => {
    const selection = canvas.getActiveObject();
    if (!(selection instanceof ActiveSelection) || selection.size() < FEW) return;
    const mine = ++job;
    const members = selection.getObjects();
    let next = 0;
    inIdleSlices((hasTime) => {
      // A later change of the selection starts its own pass.
      if (mine !== job || canvas.getActiveObject() !== selection) return true;
      while (next < members.length && hasTime()) settleMemberText(canvas, members[next++], selection);
      return next >= members.length;
    });
  };
  canvas.on('selection:created', settle);
  canvas.on('selection:updated', settle);
  canvas.on('object:modified', settle);
}
