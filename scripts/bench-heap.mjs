// Heap bench: the JS heap after loading the viewer workload (default 10,000 elements, all in
// view), and from a heap snapshot of it what holds that heap: the largest kinds of heap objects,
// and per element property what the elements hold through it (objects reached only through it).
// Usage: node scripts/bench-heap.mjs [n]   (HEAP_SNAPSHOT=file.heapsnapshot keeps the snapshot)
import { writeFileSync } from 'node:fs';
import { runBenchPage } from './bench/runPage.mjs';

const n = Number(process.argv[2] ?? 10000);

async function snapshot(page) {
  const cdp = await page.context().newCDPSession(page);
  const chunks = [];
  cdp.on('HeapProfiler.addHeapSnapshotChunk', (e) => chunks.push(e.chunk));
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  return { snapshot: chunks.join('') };
}

const r = await runBenchPage('heap', {
  port: 4351, timeout: 600000, viewport: { width: 1600, height: 1000 }, query: `?n=${n}`,
  optimizeDeps: { include: ['fabric', 'roughjs'] }, handFont: true,
  inspect: snapshot,
});
if (process.env.HEAP_SNAPSHOT) writeFileSync(process.env.HEAP_SNAPSHOT, r.snapshot);
const snap = JSON.parse(r.snapshot);
const { meta } = snap.snapshot;
const NF = meta.node_fields.length;
const EF = meta.edge_fields.length;
const nType = meta.node_fields.indexOf('type'), nName = meta.node_fields.indexOf('name');
const nSize = meta.node_fields.indexOf('self_size'), nEdges = meta.node_fields.indexOf('edge_count');
const eType = meta.edge_fields.indexOf('type'), eName = meta.edge_fields.indexOf('name_or_index'), eTo = meta.edge_fields.indexOf('to_node');
const nodeTypes = meta.node_types[0], edgeTypes = meta.edge_types[0];
const { nodes, edges, strings } = snap;
const count = nodes.length / NF;
const firstEdge = new Uint32Array(count + 1);
for (let i = 0, e = 0; i < count; i++) {
  firstEdge[i] = e;
  e += nodes[i * NF + nEdges] * EF;
  firstEdge[i + 1] = e;
}
const weak = edgeTypes.indexOf('weak'), elementEdge = edgeTypes.indexOf('element'), hiddenEdge = edgeTypes.indexOf('hidden');
const edgeName = (e) => (edges[e + eType] === elementEdge || edges[e + eType] === hiddenEdge ? `[${edges[e + eName]}]` : strings[edges[e + eName]]);
const incoming = new Uint32Array(count);
for (let e = 0; e < edges.length; e += EF) if (edges[e + eType] !== weak) incoming[edges[e + eTo] / NF]++;
const size = (i) => nodes[i * NF + nSize];
const label = (i) => `${nodeTypes[nodes[i * NF + nType]]}:${strings[nodes[i * NF + nName]]}`;

let total = 0;
const byKind = new Map();
for (let i = 0; i < count; i++) {
  total += size(i);
  const k = label(i);
  const v = byKind.get(k) ?? { n: 0, bytes: 0 };
  v.n++;
  v.bytes += size(i);
  byKind.set(k, v);
}
const mb = (b) => `${(b / 2 ** 20).toFixed(2)} MB`;
console.log(`heap bench: viewer workload of ${r.elements} elements, all in view, 1600 x 1000`);
console.log(`  JS heap after load (performance.memory, after GC): ${r.afterLoad.toFixed(1)} MB (empty engine ${r.empty.toFixed(1)} MB); target <= 40 MB at 10,000: ${r.afterLoad <= 40 ? 'met' : 'MISSED'}`);
console.log(`  writing the whole scene (serialize, best of 3): ${r.serializeMs.toFixed(0)} ms`);
console.log(`  snapshot: ${count} nodes, ${mb(total)}`);
const byType = new Map();
for (let i = 0; i < count; i++) {
  const t = nodeTypes[nodes[i * NF + nType]];
  byType.set(t, (byType.get(t) ?? 0) + size(i));
}
console.log(`  by type: ${[...byType].sort((a, b) => b[1] - a[1]).map(([t, b]) => `${t} ${mb(b)}`).join(', ')}`);
console.log('largest kinds of heap objects (type:name, count, self size):');
for (const [k, v] of [...byKind].sort((a, b) => b[1].bytes - a[1].bytes).slice(0, 25)) console.log(`  ${mb(v.bytes).padStart(10)} ${String(v.n).padStart(8)}  ${k.slice(0, 80)}`);

// Elements: the objects with an own `qpKind` property.
const isElement = (i) => {
  for (let e = firstEdge[i]; e < firstEdge[i + 1]; e += EF) if (edges[e + eType] !== elementEdge && strings[edges[e + eName]] === 'qpKind') return true;
  return false;
};
/** Bytes of the objects reached from `i` only through single-owner edges (a tree owned by one element). */
const owned = (i, depth = 0) => {
  let b = size(i);
  if (depth > 6) return b;
  for (let e = firstEdge[i]; e < firstEdge[i + 1]; e += EF) {
    if (edges[e + eType] === weak) continue;
    const to = edges[e + eTo] / NF;
    if (incoming[to] === 1) b += owned(to, depth + 1);
  }
  return b;
};
const byProp = new Map();
let elements = 0, elementSelf = 0, ownProps = 0;
for (let i = 0; i < count; i++) {
  if (nodeTypes[nodes[i * NF + nType]] !== 'object' || !isElement(i)) continue;
  elements++;
  elementSelf += size(i);
  for (let e = firstEdge[i]; e < firstEdge[i + 1]; e += EF) {
    const t = edges[e + eType];
    if (t === weak) continue;
    if (edgeTypes[t] === 'property') ownProps++;
    const to = edges[e + eTo] / NF;
    const k = edgeName(e);
    const v = byProp.get(k) ?? { n: 0, bytes: 0 };
    v.n++;
    if (incoming[to] === 1) v.bytes += owned(to);
    byProp.set(k, v);
  }
}
let propTotal = 0;
for (const v of byProp.values()) propTotal += v.bytes;
console.log(`elements: ${elements}, own properties per element ${(ownProps / Math.max(1, elements)).toFixed(1)}, element objects ${mb(elementSelf)}, held only through their properties ${mb(propTotal)}`);
console.log('per element property: bytes of what only it holds (all elements), elements that have it:');
for (const [k, v] of [...byProp].sort((a, b) => b[1].bytes - a[1].bytes).slice(0, 25)) console.log(`  ${mb(v.bytes).padStart(10)} ${String(v.n).padStart(8)}  ${k}`);
