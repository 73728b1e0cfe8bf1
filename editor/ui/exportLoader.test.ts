import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ExportModule } from './exportLoader';

type Loader = typeof import('./exportLoader');
let loader: Loader;
const fakeModule = { countFrames: () => 0 } as unknown as ExportModule;

beforeEach(async () => {
  vi.resetModules();
  loader = await import('./exportLoader');
});

describe('withExport', () => {
  it('runs the command within the caller\'s task once the module is in, and only after the load before', async () => {
    let release!: (m: ExportModule) => void;
    void loader.loadExport(() => new Promise((r) => (release = r)));
    const early = vi.fn(() => 'early');
    const pending = loader.withExport(early);
    expect(early).not.toHaveBeenCalled();
    release(fakeModule);
    await expect(pending).resolves.toBe('early');

    const late = vi.fn(() => 'late');
    const done = loader.withExport(late);
    expect(late).toHaveBeenCalledWith(fakeModule);
    await expect(done).resolves.toBe('late');
  });

  it('turns a command that throws into a rejection', async () => {
    await loader.loadExport(async () => fakeModule);
    let result: Promise<unknown> | undefined;
    expect(() => {
      result = loader.withExport(() => {
        throw new Error('render failed');
      });
    }).not.toThrow();
    await expect(result).rejects.toThrow('render failed');
  });
});

describe('loadExport', () => {
  it('shares one load between callers and tries again after a failure', async () => {
    const failing = vi.fn(async (): Promise<ExportModule> => {
      throw new Error('chunk missing');
    });
    const a = loader.loadExport(failing);
    const b = loader.loadExport(failing);
    await expect(a).rejects.toThrow('chunk missing');
    await expect(b).rejects.toThrow('chunk missing');
    expect(failing).toHaveBeenCalledTimes(1);

    await expect(loader.loadExport(async () => fakeModule)).resolves.toBe(fakeModule);
  });
});
