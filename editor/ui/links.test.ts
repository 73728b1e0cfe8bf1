import { describe, expect, it } from 'vitest';
import { openOutward, outwardLinks } from './links';

describe('openOutward', () => {
  it.each([
    ['https://quarn-2d.example/', true],
    ['http://example.org/x', true],
    ['javascript:alert(1)', false],
    ['data:text/html,hi', false],
    ['file:///etc/passwd', false],
    ['not a url', false],
  ])('%s opens: %s', (url, opens) => {
    const calls: unknown[][] = [];
    openOutward(url, ((...args: unknown[]) => {
      calls.push(args);
      return null;
    }) as typeof window.open);
    expect(calls).toEqual(opens ? [[url, '_blank', 'noopener,noreferrer']] : []);
  });

  it('has an http(s) address for both links', () => {
    for (const url of Object.values(outwardLinks)) expect(url).toMatch(/^https?:\/\//);
  });
});
