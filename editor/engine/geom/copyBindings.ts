// Arrow bindings of copied elements: a copy binds to the copy of its shape, never to the source's shape.

export interface BindingRecord {
  id: string;
  point: string;
}

export interface BindableRecord {
  qpId?: string;
  qpStartBind?: BindingRecord;
  qpEndBind?: BindingRecord;
}

/**
 * Rewrites the bindings of copied records in place. `newIds[i]` is the fresh id of `records[i]`;
 * an end bound to a shape among the copied records moves to that shape's copy, any other end is unbound.
 */
export function rebindCopies(records: BindableRecord[], newIds: readonly string[]): void {
  const map = new Map<string, string>();
  records.forEach((r, i) => {
    if (r.qpId && !map.has(r.qpId)) map.set(r.qpId, newIds[i]);
  });
  for (const r of records) {
    for (const key of ['qpStartBind', 'qpEndBind'] as const) {
      const b = r[key];
      if (!b) continue;
      const to = map.get(b.id);
      if (to) r[key] = { id: to, point: b.point };
      else delete r[key];
    }
  }
}
