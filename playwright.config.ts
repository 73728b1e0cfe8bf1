import { defineConfig } from '@playwright/test';
import { resolve } from 'node:path';
import { cpus } from 'node:os';
import { execFileSync } from 'node:child_process';
import { chromiumArgs, chromiumPath } from './scripts/chromium.ts';

// Each run serves its own build on a port the system hands out, so two runs on a shared
// machine never test each other's build. Workers inherit the port through the environment.
process.env.PW_PORT ??= execFileSync(process.execPath, ['-e',
  "const s=require('net').createServer().listen(0,'127.0.0.1',()=>{process.stdout.write(String(s.address().port));s.close()})",
]).toString();
const port = Number(process.env.PW_PORT);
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
    reuseExistingServer: false,
    timeout: 60000,
  },
});
