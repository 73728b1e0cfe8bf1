import { beforeAll, describe, expect, it } from 'vitest';
import { gzipSync, strToU8 } from 'fflate';
import { sceneOf } from './fakeEngine';
import {
  base64ToBytes, buildShareLink, bytesToBase64, copyShareLink, decodeShareFragment, encodeSharePayload,
  gunzipBounded, MAX_LINK_LENGTH, MAX_SHARED_ELEMENTS, TEXT_LINK_TOO_LARGE, TEXT_LINK_TOO_MANY,
} from './shareLinks';

const loc = { origin: 'https://plotch.example', pathname: '/app/' };
const fragmentOf = (value: unknown) =>
  '#plotch=' + encodeURIComponent(bytesToBase64(gzipSync(strToU8(JSON.stringify(value)))));

describe('Base64', () => {
  it('matches the platform encoder across piece boundaries', () => {
    const bytes = new Uint8Array(70_000).map((_, i) => (i * 7919) % 256);
    const b64 = bytesToBase64(bytes);
    expect(b64).toBe(Buffer.from(bytes).toString('base64'));
    expect(base64ToBytes(b64)).toEqual(bytes);
  });

  it('refuses text that is not Base64', () => {
    expect(() => base64ToBytes('**')).toThrow();
  });
});

describe('share links', () => {
  it.each([true, false])('round-trips the scene with readonly %s', async (readonly) => {
    const link = await buildShareLink(sceneOf('a', 'b'), readonly, loc);
    expect(link.startsWith('https://plotch.example/app/#plotch=')).toBe(true);
    expect(link.split('#plotch=')[1]).not.toMatch(/[+/=]/);
    expect(await decodeShareFragment(link.slice(link.indexOf('#')))).toEqual({ scene: sceneOf('a', 'b'), readonly });
  });

  it.each([
    ['the older bare scene form', sceneOf('x'), { scene: sceneOf('x'), readonly: false }],
    ['scene but no v: the whole value is the scene', { scene: 1, readonly: true }, { scene: { scene: 1, readonly: true }, readonly: false }],
    ['readonly given as 1', { v: 9, scene: null, readonly: 1 }, { scene: null, readonly: true }],
    ['readonly given as ""', { v: 1, scene: null, readonly: '' }, { scene: null, readonly: false }],
  ])('reads %s', async (_l, value, expected) => {
    expect(await decodeShareFragment(fragmentOf(value))).toEqual(expected);
  });

  it.each(['', '#other=1', '#plotch=', '#plotch=%E0%A4%A', '#plotch=@@@@', '#plotch=' + encodeURIComponent(btoa('not gzip'))])(
    'ignores the fragment %j', async (hash) => {
      expect(await decodeShareFragment(hash)).toBeNull();
    });

  describe('elements a link may make', () => {
    const rects = (n: number) => Array.from({ length: n }, (_, i) => ({ type: 'Rect', left: i }));
    const group = (members: unknown[]) => ({ type: 'Group', objects: members });
    const max = MAX_SHARED_ELEMENTS;
    it.each([
      ['as many as a link may make', { v: 1, scene: { objects: rects(max) }, readonly: false }, true],
      ['one more', { v: 1, scene: { objects: rects(max + 1) }, readonly: true }, false],
      ['one more, in the older bare form', { objects: rects(max + 1) }, false],
      ['a group of as many members: the group counts too', { v: 1, scene: { objects: [group(rects(max))] }, readonly: false }, false],
      ['groups within groups', { v: 1, scene: { objects: [group([group(rects(max - 3)), group([])])] }, readonly: false }, true],
      ['one more within groups', { v: 1, scene: { objects: [group([group(rects(max - 2)), group([])])] }, readonly: false }, false],
    ])('%s', async (_n, value, opens) => {
      const reading = await decodeShareFragment(fragmentOf(value));
      if (opens) expect(reading).toHaveProperty('scene');
      else expect(reading).toEqual({ refused: TEXT_LINK_TOO_MANY });
    });

    it('are named in the message', () => {
      expect(TEXT_LINK_TOO_MANY).toBe('This link holds more than 20,000 elements — too many to open.');
    });
  });

  it('refuses a link that unpacks beyond the limit', async () => {
    const frag = fragmentOf({ v: 1, scene: { pad: 'x'.repeat(5000) }, readonly: false });
    expect(await decodeShareFragment(frag, 4000)).toBeNull();
    expect(await decodeShareFragment(frag, 6000)).not.toBeNull();
  });

  it('unpacks input of many steps whole, and stops a stream past the limit or not of JSON text', async () => {
    const text = strToU8(JSON.stringify({ v: 1, scene: { pad: Array.from({ length: 60_000 }, (_, i) => i * 7919) } }));
    expect(await gunzipBounded(gzipSync(text))).toEqual(text);
    const spaces = gzipSync(new Uint8Array(48 * 1024 * 1024).fill(0x20));
    await expect(gunzipBounded(spaces, 1024 * 1024)).rejects.toThrow('too large');
    await expect(gunzipBounded(gzipSync(new Uint8Array(48 * 1024 * 1024)))).rejects.toThrow('not a shared scene');
    expect(await gunzipBounded(gzipSync(new Uint8Array(0)))).toEqual(new Uint8Array(0));
  }, 120_000); // compresses 96 MB: slow on a busy machine

  it('stops the encoded text at "&"', async () => {
    const frag = '#plotch=' + (await encodeSharePayload(null, true)) + '&x=1';
    expect(await decodeShareFragment(frag)).toEqual({ scene: null, readonly: true });
  });
});

describe('copyShareLink', () => {
  beforeAll(() => { Object.assign(globalThis, { location: loc }); });
  const engineOf = (n: number) => ({ count: () => n, toSceneJSON: () => sceneOf() });
  it.each([
    [100, true, true, ['Read-only link copied.']],
    [101, false, true, ['Large plotch — the share link may be very long.', 'Editable link copied.']],
    [1, false, false, ['Could not copy the link.']],
  ])('with %i elements, readonly %s, clipboard ok %s', async (n, readonly, ok, expected) => {
    const toasts: string[] = [];
    let copied = '';
    await copyShareLink(engineOf(n), readonly, (m) => toasts.push(m), async (t) => {
      if (!ok) throw new Error('denied');
      copied = t;
    });
    expect(toasts).toEqual(expected);
    if (ok) expect(copied).toContain('#plotch=');
  });

  it('copies no link longer than a browser opens, and says to export a document', async () => {
    // Random text barely compresses, so the link passes the limit.
    const noise = new Uint8Array(MAX_LINK_LENGTH);
    for (let i = 0; i < noise.length; i += 65_536) crypto.getRandomValues(noise.subarray(i, i + 65_536));
    const pad = Buffer.from(noise).toString('base64');
    const engine = { count: () => 1, toSceneJSON: () => ({ ...sceneOf(), pad }) };
    const toasts: string[] = [];
    let copied = false;
    await copyShareLink(engine, false, (m) => toasts.push(m), async () => { copied = true; });
    expect([toasts, copied]).toEqual([[TEXT_LINK_TOO_LARGE], false]);
  });
});
