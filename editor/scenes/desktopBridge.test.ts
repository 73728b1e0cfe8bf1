import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  bytesToBase64, failureReason, imageMediaType, isDesktop, listenOpenFile, openDocumentFile, pickImageFile,
  type Refusal, saveDocumentFile, takeLaunchFile,
} from './desktopBridge';

type Answer = unknown | Error;
type Responder = (cmd: string, args: Record<string, unknown>) => Answer;

/** Stands in for the bridge the shell installs; answers from a per-command table. */
class FakeShell {
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  callbacks = new Map<number, (record: unknown) => void>();
  private next = 1;

  constructor(private respond: Responder) {}

  invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    this.calls.push({ cmd, args });
    const answer = this.respond(cmd, args);
    if (answer instanceof Error) throw answer;
    return answer;
  };
  transformCallback = (cb: (record: unknown) => void) => {
    const key = this.next++;
    this.callbacks.set(key, cb);
    return key;
  };
  unregisterCallback = (key: number) => {
    this.callbacks.delete(key);
  };
  emit(record: unknown) {
    for (const cb of this.callbacks.values()) cb(record);
  }
}

const g = globalThis as Record<string, unknown>;
const base64 = (text: string) => bytesToBase64(new TextEncoder().encode(text));

function install(respond: Responder): FakeShell {
  const shell = new FakeShell(respond);
  g.__plotchShell = shell;
  return shell;
}

afterEach(() => {
  delete g.__plotchShell;
});

describe('outside the shell', () => {
  it('answers every neutral result without calling anything', async () => {
    expect(isDesktop()).toBe(false);
    expect(await takeLaunchFile()).toBeNull();
    expect(await saveDocumentFile('{}')).toBe(false);
    expect(await pickImageFile()).toBeNull();
    expect(await openDocumentFile()).toBeNull();
    const off = await listenOpenFile(() => {
      throw new Error('never called');
    });
    expect(off).toBeTypeOf('function');
    off();
  });
});

const LIMIT = 'the document is larger than 256 MiB';

describe('failureReason', () => {
  it.each<[unknown, string | null]>([
    [new Error('cannot write /home/ann/Plan.quarnplotch: the folder is read-only'), 'the folder is read-only'],
    [new Error('cannot read /a: b/c.quarnplotch: ' + LIMIT), LIMIT],
    ['cannot read the launch document: ' + LIMIT, LIMIT],
    [new Error('Command plugin:fs|read_file not allowed by ACL'), null],
    [new Error('cannot write x'), null],
    [new Error('cannot write x: '), null],
    [undefined, null],
  ])('finds the reason in %j', (error, reason) => {
    expect(failureReason(error)).toBe(reason);
  });
});

describe('takeLaunchFile', () => {
  it.each<[string, Answer, string | Refusal | null]>([
    ['a text', '{"scene":null}', '{"scene":null}'],
    ['an empty text, as it came', '', ''],
    ['null', null, null],
    ['no answer', undefined, null],
    ['a refusal', new Error('Command take_launch_file not allowed by ACL'), null],
    ['a document over the limit', new Error('cannot read the launch document: ' + LIMIT), { refused: LIMIT }],
  ])('passes on %s', async (_name, answer, expected) => {
    const shell = install(() => answer);
    expect(isDesktop()).toBe(true);
    expect(await takeLaunchFile()).toEqual(expected);
    expect(shell.calls).toEqual([{ cmd: 'take_launch_file', args: {} }]);
  });
});

describe('saveDocumentFile', () => {
  let written: { path: unknown; data: unknown }[];
  beforeEach(() => {
    written = [];
  });

  const responder = (dialog: Answer, write: Answer = null): Responder => (cmd, args) => {
    if (cmd === 'plugin:dialog|save') return dialog;
    if (cmd === 'plugin:fs|write_text_file') {
      written.push({ path: args.path, data: args.data });
      return write;
    }
    return new Error(`unexpected ${cmd}`);
  };

  it('writes the text to the chosen path', async () => {
    const shell = install(responder('/home/ann/Plan.quarnplotch'));
    expect(await saveDocumentFile('{"scene":null}')).toBe(true);
    expect(shell.calls[0].args).toEqual({
      options: {
        defaultPath: 'Quarn Plotch.quarnplotch',
        filters: [{ name: 'Quarn Plotch', extensions: ['quarnplotch'] }],
      },
    });
    expect(written).toEqual([{ path: '/home/ann/Plan.quarnplotch', data: '{"scene":null}' }]);
  });

  it('tells a cancelled dialog from a failure', async () => {
    install(responder(null));
    expect(await saveDocumentFile('{}', 'Other.quarnplotch')).toBe(false);
    expect(written).toEqual([]);
    install(responder('/read-only/x.quarnplotch', new Error('cannot write /read-only/x.quarnplotch: the folder is read-only')));
    expect(await saveDocumentFile('{}')).toEqual({ failed: 'the folder is read-only' });
    install(responder('/x.quarnplotch', new Error('the shell could not carry out the request')));
    expect(await saveDocumentFile('{}')).toEqual({ failed: null });
    install(responder(new Error('no dialog')));
    expect(await saveDocumentFile('{}')).toEqual({ failed: null });
  });
});

describe('pickImageFile', () => {
  it.each([
    ['/pics/photo.JPG', 'image/jpeg'],
    ['/pics/drawing.svg', 'image/svg+xml'],
    ['/pics/a.jpeg', 'image/jpeg'],
    ['/pics/a.webp', 'image/webp'],
    ['/pics/anim.gif', 'image/gif'],
    ['/pics/noext', 'image/png'],
    ['/pics.v2/noext', 'image/png'],
    ['C:\\pics\\shot.PNG', 'image/png'],
  ])('types %s as %s', (path, type) => {
    expect(imageMediaType(path)).toBe(type);
  });

  it('answers the picked picture as a data URL', async () => {
    const shell = install((cmd) =>
      cmd === 'plugin:dialog|open' ? '/pics/photo.JPG' : cmd === 'plugin:fs|read_file' ? base64('\xff\xd8jpeg') : null,
    );
    expect(await pickImageFile()).toBe(`data:image/jpeg;base64,${base64('\xff\xd8jpeg')}`);
    expect(shell.calls[0].args).toEqual({
      options: {
        multiple: false,
        directory: false,
        filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg'] }],
      },
    });
    expect(shell.calls[1]).toEqual({ cmd: 'plugin:fs|read_file', args: { path: '/pics/photo.JPG' } });
  });

  it('answers null when cancelled or unreadable', async () => {
    install(() => null);
    expect(await pickImageFile()).toBeNull();
    install((cmd) => (cmd === 'plugin:dialog|open' ? '/pics/a.png' : new Error('cannot read')));
    expect(await pickImageFile()).toBeNull();
  });

  it('encodes large pictures whole', () => {
    const bytes = new Uint8Array(200_000).map((_, i) => i % 251);
    expect(Buffer.from(bytesToBase64(bytes), 'base64').equals(Buffer.from(bytes))).toBe(true);
  });
});

describe('openDocumentFile', () => {
  it('decodes UTF-8 and drops a byte-order mark', async () => {
    const bom = Buffer.from('\ufeff{"name":"café","scene":null}', 'utf8').toString('base64');
    const shell = install((cmd) => (cmd === 'plugin:dialog|open' ? '/docs/a.quarnplotch' : bom));
    expect(await openDocumentFile()).toBe('{"name":"café","scene":null}');
    expect(shell.calls[1]).toEqual({ cmd: 'plugin:fs|read_text_file', args: { path: '/docs/a.quarnplotch' } });
  });

  it('answers null when cancelled or refused', async () => {
    install(() => null);
    expect(await openDocumentFile()).toBeNull();
    install(() => new Error('Command plugin:dialog|open not allowed by ACL'));
    expect(await openDocumentFile()).toBeNull();
  });

  it('passes on why a chosen file could not be read', async () => {
    install((cmd) => (cmd === 'plugin:dialog|open' ? '/docs/huge.quarnplotch'
      : new Error('cannot read /docs/huge.quarnplotch: ' + LIMIT)));
    expect(await openDocumentFile()).toEqual({ refused: LIMIT });
  });
});

describe('listenOpenFile', () => {
  it('passes each payload on and unsubscribes once', async () => {
    const shell = install((cmd) => (cmd === 'plugin:event|listen' ? 12 : null));
    const got: (string | Refusal)[] = [];
    const off = await listenOpenFile((text) => got.push(text));
    const listen = shell.calls[0];
    expect(listen.cmd).toBe('plugin:event|listen');
    expect(listen.args).toMatchObject({ event: 'open-plotch-file', target: { kind: 'Any' } });
    expect(shell.callbacks.has(listen.args.handler as number)).toBe(true);

    shell.emit({ event: 'open-plotch-file', id: 12, payload: '{"scene":null}' });
    shell.emit({ event: 'open-plotch-file', id: 12, payload: 42 }); // not a document text
    shell.emit({ event: 'open-plotch-file', id: 12, payload: { refused: LIMIT } });
    shell.emit({ event: 'open-plotch-file', id: 12, payload: { refused: 7 } });
    expect(got).toEqual(['{"scene":null}', { refused: LIMIT }]);

    off();
    off();
    expect(shell.callbacks.size).toBe(0);
    expect(shell.calls.filter((c) => c.cmd === 'plugin:event|unlisten')).toEqual([
      { cmd: 'plugin:event|unlisten', args: { event: 'open-plotch-file', eventId: 12 } },
    ]);
  });

  it('answers a function that does nothing when subscribing fails', async () => {
    const shell = install(() => new Error('refused'));
    const off = await listenOpenFile(() => {});
    expect(shell.callbacks.size).toBe(0);
    off();
    expect(shell.calls).toHaveLength(1);
  });
});
