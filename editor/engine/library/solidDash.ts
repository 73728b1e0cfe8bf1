// A solid line style applied to an element gives it no dash pattern at all, and its record says
// so by leaving the key out. Every other element without a pattern writes null, as the library
// does; a reader takes both as solid and keeps the two apart (see sceneRecords).
import { FabricObject } from 'fabric';
import { replaceMember } from './patch';

export function leaveOutSolidDash() {
  replaceMember('FabricObject.prototype', FabricObject.prototype, 'toObject', (layerToObject) => function (this: FabricObject, ...args: Parameters<typeof layerToObject>) {
    const record = layerToObject.apply(this, args) as ReturnType<typeof layerToObject> & { strokeDashArray?: unknown };
    if (record.strokeDashArray === undefined) delete record.strokeDashArray;
    return record;
  } as typeof layerToObject);
}
