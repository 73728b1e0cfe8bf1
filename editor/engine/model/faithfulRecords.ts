// Which elements write again the very record text they were made from. Making an element from
// its text and writing it back gives that text for these: their records hold plain values that the
// element keeps as they come, and nothing is measured as they are made. The history then takes
// such an element's text as known without writing it, which for ten thousand elements saves most
// of an undo or a duplicate.

// A text is measured anew as it is made (its font may have loaded since), and a picture holds
// more than plain values: those are written. A group is made with the box its record gives and
// is not laid out again, so it writes its record when each of its members does.
import { Group, type FabricObject } from 'fabric';
import { itemSpans, keySpans } from './recordText';
import { savedProperties } from '../core/tables';

const plainKinds = new Set(['Rect', 'Ellipse', 'Circle', 'Triangle', 'Path', 'Polygon', 'Polyline', 'Line']);

const plainPaint = (v: unknown) => v === null || v === undefined || typeof v === 'string';

/** Painted with plain colours alone: no pattern, gradient, shadow or clip. */
const plainlyPainted = (o: FabricObject) => plainPaint(o.fill) && plainPaint(o.stroke) && !o.shadow && !o.clipPath;

/** Whether `o`, made from a record text, writes that text again. */
export function writesItsRecord(o: FabricObject): boolean {
  if (!plainlyPainted(o)) return false;
  const type = (o.constructor as { type?: string }).type ?? '';
  if (type === 'Group' && o instanceof Group) return o.getObjects().every(writesItsRecord);
  return plainKinds.has(type);
}

const ownProps = [...savedProperties];

/**
 * Whether `o`, made from `text`, writes that text again: when it writes its record, or it is a
 * group whose members each do or, written alone, give their own text in it (ten thousand shapes
 * with a few texts among them need only the texts written).
 */
export function writesRecordText(o: FabricObject, text: string): boolean {
  if (writesItsRecord(o)) return true;
  if (!(o instanceof Group) || (o.constructor as { type?: string }).type !== 'Group' || !plainlyPainted(o)) return false;
  const objects = keySpans(text, ['objects'])?.[0];
  const items = objects && itemSpans(text, objects);
  const members = o.getObjects();
  if (!items || items.length !== members.length) return false;
  return members.every((m, i) => {
    if (m.excludeFromExport || m.includeDefaultValues !== o.includeDefaultValues) return false;
    const own = text.slice(items[i].start, items[i].end);
    return writesRecordText(m, own) || JSON.stringify(m.toObject(ownProps)) === own;
  });
}
