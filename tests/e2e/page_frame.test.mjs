// Starts the real pennrix executable and opens its start page in headless Chromium: the page
// frame renders with the version, its style sheet and icons load, and nothing fails to load.
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { freePort, waitForLine } from './program.mjs';

const binary = process.env.PENNRIX_BINARY;
assert.ok(binary, 'PENNRIX_BINARY must name the executable');

const dataDir = mkdtempSync(join(tmpdir(), 'pennrix-e2e-'));
const port = await freePort();
const child = spawn(binary, [], {
  env: {
    PATH: process.env.PATH,
    HOME: process.env.HOME,
    PENNRIX_DATA_DIR: dataDir,
    PENNRIX_PORT: String(port),
    PENNRIX_NO_WINDOW: '1',
    PENNRIX_NO_BROWSER: '1',
    PENNRIX_NO_UPDATE_CHECK: '1',
  },
  stdio: ['ignore', 'pipe', 'inherit'],
});

let browser;
try {
  await waitForLine(child, 'Zum Beenden', 30000);
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await browser.newPage();
  const failed = [];
  page.on('response', (response) => {
    if (response.status() >= 400) failed.push(`${response.status()} ${response.url()}`);
  });
  const response = await page.goto(`http://127.0.0.1:${port}/`);
  assert.equal(response.status(), 200);
  assert.equal(await page.getAttribute('html', 'lang'), 'de-AT');
  assert.match(await page.textContent('body'), /0\.3\.2/);
  const manifest = await page.getAttribute('link[rel="manifest"]', 'href');
  assert.equal(manifest, '/manifest.webmanifest');
  const styled = await page.evaluate(() => document.styleSheets.length > 0
    && [...document.styleSheets].every((sheet) => sheet.cssRules.length > 0));
  assert.ok(styled, 'the style sheet did not load');
  assert.deepEqual(failed, []);
  console.log('page frame ok');
} finally {
  if (browser) await browser.close();
  child.kill('SIGINT');
  rmSync(dataDir, { recursive: true, force: true });
}
