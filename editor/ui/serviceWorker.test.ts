import { readFileSync } from 'node:fs';
import { compileFunction } from 'node:vm';
import { describe, expect, it } from 'vitest';

const source = readFileSync(new URL('../public/sw.js', import.meta.url), 'utf8');
const ORIGIN = 'https://plotch.test';

interface FakeRequest {
  url: string;
  method: string;
  mode: string;
}

type Handler = (event: unknown) => void;

/** Runs the worker script against an in-memory cache store and a scripted network. */
function loadWorker(network: (url: string) => Response | Error) {
  const stores = new Map<string, Map<string, Response>>();
  const handlers: Record<string, Handler> = {};
  const fetched: string[] = [];
  const keyOf = (r: FakeRequest | string) => new URL(typeof r === 'string' ? r : r.url, ORIGIN).href;
  const open = async (name: string) => {
    if (!stores.has(name)) stores.set(name, new Map());
    const store = stores.get(name)!;
    return {
      put: async (r: FakeRequest, res: Response) => {
        store.set(keyOf(r), res);
      },
      addAll: async (paths: string[]) => {
        for (const p of paths) {
          const res = network(keyOf(p));
          if (res instanceof Error) throw res;
          store.set(keyOf(p), res);
        }
      },
    };
  };
  const caches = {
    open,
    keys: async () => [...stores.keys()],
    delete: async (name: string) => stores.delete(name),
    match: async (r: FakeRequest | string) => {
      for (const store of stores.values()) {
        const hit = store.get(keyOf(r));
        if (hit) return hit.clone();
      }
      return undefined;
    },
  };
  const fetch = async (r: FakeRequest) => {
    fetched.push(r.url);
    const res = network(r.url);
    if (res instanceof Error) throw new TypeError('network down');
    return res;
  };
  const self = {
    location: { origin: ORIGIN },
    addEventListener: (type: string, h: Handler) => {
      handlers[type] = h;
    },
    skipWaiting: () => {},
    clients: { claim: async () => {} },
  };
  // The worker's globals as the script's parameters; node compiles the file as a function body.
  compileFunction(source, ['self', 'caches', 'fetch', 'Response'])(self, caches, fetch, Response);

  async function lifecycle(type: 'install' | 'activate') {
    const held: Promise<unknown>[] = [];
    handlers[type]({ waitUntil: (p: Promise<unknown>) => held.push(p) });
    await Promise.all(held);
  }

  /** Dispatches a fetch; answers the response (or null when the worker let it pass) after every held write. */
  async function request(path: string, init: { method?: string; mode?: string } = {}) {
    const req: FakeRequest = { url: new URL(path, ORIGIN).href, method: init.method ?? 'GET', mode: init.mode ?? 'cors' };
    const held: Promise<unknown>[] = [];
    let answer: Promise<Response> | null = null;
    handlers.fetch({
      request: req,
      respondWith: (p: Promise<Response>) => {
        answer = p;
      },
      waitUntil: (p: Promise<unknown>) => held.push(p),
    });
    if (!answer) return null;
    const res: Response = await answer;
    await Promise.all(held);
    return res;
  }

  const cached = (name: string) => [...(stores.get(name)?.keys() ?? [])].map((u) => u.replace(ORIGIN, ''));
  return { lifecycle, request, stores, cached, fetched };
}

const page = (body: string, status = 200) => new Response(body, { status, headers: { 'Content-Type': 'text/html' } });

describe('service worker', () => {
  it('pre-caches the static files and drops every other cache on activation', async () => {
    const w = loadWorker((url) => page(url));
    w.stores.set('quarnplotch-v0', new Map());
    await w.lifecycle('install');
    await w.lifecycle('activate');
    expect([...w.stores.keys()]).toEqual(['quarnplotch-v1']);
    expect(w.cached('quarnplotch-v1')).toEqual(['/', '/index.html', '/favicon.png', '/favicon-32.png', '/icon.svg', '/splash.svg']);
  });

  it('fails the installation when one static file cannot be fetched', async () => {
    const w = loadWorker((url) => (url.endsWith('/icon.svg') ? new Error('404') : page(url)));
    await expect(w.lifecycle('install')).rejects.toThrow();
  });

  it('answers other requests from the cache first and stores same-origin successes', async () => {
    let version = 'one';
    const w = loadWorker((url) => page(`${version}:${url}`));
    const first = await w.request('/assets/main.js');
    expect(await first!.text()).toBe(`one:${ORIGIN}/assets/main.js`);
    version = 'two';
    const second = await w.request('/assets/main.js');
    expect(await second!.text()).toBe(`one:${ORIGIN}/assets/main.js`);
    expect(w.fetched).toHaveLength(1);
  });

  it.each([
    ['a cross-origin file', 'https://fonts.example/x.woff2', 200],
    ['a failed answer', '/missing.png', 404],
    ['a server error', '/boom.js', 500],
  ])('does not store %s', async (_, url, status) => {
    const w = loadWorker(() => page('x', status));
    await w.request(url);
    expect(w.cached('quarnplotch-v1')).toEqual([]);
  });

  it('leaves requests other than GET to the network untouched', async () => {
    const w = loadWorker(() => page('x'));
    expect(await w.request('/api', { method: 'POST' })).toBeNull();
    expect(w.fetched).toEqual([]);
  });

  it('answers pages from the network first, so a new deployment shows at once', async () => {
    let version = 'old';
    const w = loadWorker(() => page(version));
    await w.lifecycle('install');
    version = 'new';
    const res = await w.request('/', { mode: 'navigate' });
    expect(await res!.text()).toBe('new');
  });

  it('opens the cached entry page for any address while offline', async () => {
    let online = true;
    const w = loadWorker((url) => (online ? page(url.endsWith('/index.html') ? 'entry' : 'other') : new Error('offline')));
    await w.lifecycle('install');
    online = false;
    const res = await w.request('/some/shared/path', { mode: 'navigate' });
    expect(await res!.text()).toBe('entry');
  });

  it('keeps the entry page\'s script, its module preloads and stylesheet at installation, so an address two levels deep opens offline', async () => {
    const entry = '<script type="module" crossorigin src="/assets/index-A1.js"></script>'
      + '<link rel="modulepreload" crossorigin href="/assets/fabric-C3.js"><link rel="stylesheet" crossorigin href="/assets/index-B2.css">';
    let online = true;
    const w = loadWorker((url) => (!online ? new Error('offline') : url.endsWith('/index.html') ? page(entry) : page(`file ${url}`)));
    await w.lifecycle('install');
    expect(w.cached('quarnplotch-v1').slice(-3)).toEqual(['/assets/index-A1.js', '/assets/fabric-C3.js', '/assets/index-B2.css']);
    online = false;
    expect(await (await w.request('/a/b/', { mode: 'navigate' }))!.text()).toBe(entry);
    expect(await (await w.request('/assets/index-A1.js'))!.text()).toBe(`file ${ORIGIN}/assets/index-A1.js`);
    expect(await (await w.request('/assets/fabric-C3.js'))!.text()).toBe(`file ${ORIGIN}/assets/fabric-C3.js`);
  });

  it('keeps the workers the entry script starts at installation, so an export paints in them offline', async () => {
    const entry = '<script type="module" crossorigin src="/assets/index-A1.js"></script>';
    const script = 'const w=()=>new Worker(new URL(`/assets/bandPaint.worker-C3d_4.js`,``+import.meta.url),{type:`module`});';
    let online = true;
    const w = loadWorker((url) => (!online ? new Error('offline') : url.endsWith('/index.html') ? page(entry)
      : url.endsWith('/index-A1.js') ? page(script) : page(`file ${url}`)));
    await w.lifecycle('install');
    expect(w.cached('quarnplotch-v1').slice(-2)).toEqual(['/assets/index-A1.js', '/assets/bandPaint.worker-C3d_4.js']);
    online = false;
    expect(await (await w.request('/assets/bandPaint.worker-C3d_4.js'))!.text()).toBe(`file ${ORIGIN}/assets/bandPaint.worker-C3d_4.js`);
  });

  it('never answers a missing picture or script with the entry page while offline', async () => {
    let online = true;
    const w = loadWorker(() => (online ? page('entry') : new Error('offline')));
    await w.lifecycle('install');
    online = false;
    await expect(w.request('/assets/uncached.png')).rejects.toThrow();
  });
});
