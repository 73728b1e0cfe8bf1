// A solid line has no dash pattern, and its record says so by leaving the key out
// (readers treat a missing pattern as solid).
import { FabricObject } from 'fabric';

const layerToObject = FabricObject.prototype.toObject;

FabricObject.prototype.toObject = function (this: FabricObject, ...args: Parameters<typeof layerToObject>) {
  const record = layerToObject.apply(this, args) as ReturnType<typeof layerToObject> & { strokeDashArray?: unknown };
  if (record.strokeDashArray == null) delete record.strokeDashArray;
  return record;
} as typeof layerToObject;
