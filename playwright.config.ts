import { defineConfig } from '@playwright/test';
import { resolve } from 'node:path';
import { cpus } from 'node:os';
import { chromiumArgs, chromiumPath } from './scripts/chromium.ts';

// PW_PORT and PW_DIST let several people test their own builds side by side.
const port = Number(process.env.PW_PORT ?? 4173);
const dist = resolve(process.env.PW_DIST ?? 'dist');

// End-to-end tests of the built page, served by `vite preview`.
export default defineConfig({
  testDir: './tests/e2e',
  testMatch: '**/*.test.ts',
  fullyParallel: true,
  // Each worker runs its own Chromium: more than the machine's cores only makes every test slower.
  workers: process.env.CI ? Math.max(1, Math.min(4, cpus().length)) : undefined,
  timeout: 90000,
  reporter: process.env.PW_JUNIT
    ? [['list'], ['junit', { outputFile: process.env.PW_JUNIT }]]
    : [['list']],
  use: {
    baseURL: `http://127.0.0.1:${port}/`,
    viewport: { width: 1440, height: 900 },
    launchOptions: { executablePath: chromiumPath, args: chromiumArgs },
  },
  webServer: {
    command: `npx vite preview --host 127.0.0.1 --port ${port} --strictPort --bypass-lock --outDir ${dist}`,
    url: `http://127.0.0.1:${port}/`,
    reuseExistingServer: !process.env.CI,
    timeout: 60000,
  },
});
