// Offline support of the web edition. A new cache name ships new files.
const CACHE = 'quarnplotch-v1';
const STATIC = ['/', '/index.html', '/favicon.png', '/favicon-32.png', '/icon.svg', '/splash.svg'];
const ENTRY = '/index.html';

// The build names the editor's script and stylesheet by content hash, so the
// worker reads them off the stored entry page: the page was loaded before the
// worker existed, and without them offline it would open black. The scripts'
// own workers (the export's painters) are named only inside those scripts.
async function precache() {
  const cache = await caches.open(CACHE);
  await cache.addAll(STATIC);
  const entry = await caches.match(ENTRY);
  const html = entry ? await entry.text() : '';
  const assets = [...new Set([...html.matchAll(/(?:src|href)="(\/assets\/[^"?#]+)"/g)].map((m) => m[1]))];
  await cache.addAll(assets);
  const workers = [];
  for (const script of assets.filter((a) => a.endsWith('.js'))) {
    const stored = await caches.match(script);
    const text = stored ? await stored.text() : '';
    for (const m of text.matchAll(/\/assets\/[\w.-]+\.worker-[\w-]+\.js/g)) workers.push(m[0]);
  }
  await cache.addAll([...new Set(workers)]);
}

self.addEventListener('install', (event) => {
  event.waitUntil(precache());
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

function isCacheable(request, response) {
  return (
    response.status >= 200 &&
    response.status <= 299 &&
    new URL(request.url).origin === self.location.origin
  );
}

// Keeps a copy of a good same-origin answer; the write is held open by the event.
function keep(event, request, response) {
  if (!isCacheable(request, response)) return;
  const copy = response.clone();
  event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
}

// Pages come from the network while it answers, so a new deployment shows at
// once; offline the stored entry page opens the editor.
async function navigate(event) {
  const { request } = event;
  try {
    const response = await fetch(request);
    keep(event, request, response);
    return response;
  } catch {
    const cached = (await caches.match(request)) || (await caches.match(ENTRY));
    return cached || Response.error();
  }
}

// Scripts, styles and pictures come from the cache first. A miss offline
// fails like any missing file: it is never answered with the entry page.
async function fromCacheFirst(event) {
  const { request } = event;
  const cached = await caches.match(request);
  if (cached) return cached;
  const response = await fetch(request);
  keep(event, request, response);
  return response;
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET') return;
  event.respondWith(request.mode === 'navigate' ? navigate(event) : fromCacheFirst(event));
});
