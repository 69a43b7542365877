// The maintenance page in headless Chromium against the real program installed as a bundle
// ("Pennrix.app" with the inner layout of the Mac app): a backup is downloaded and restored, then
// the one-click update from a local feed runs to its end, and the new bundle answers.
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import {
  chmodSync, copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync,
  readlinkSync, rmSync, writeFileSync,
} from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import net from 'node:net';
import assert from 'node:assert/strict';

const binary = process.env.PENNRIX_BINARY;
const releaseTool = process.env.PENNRIX_RELEASE_TOOL;
const bundleIdentifier = process.env.PENNRIX_BUNDLE_IDENTIFIER;
assert.ok(binary && releaseTool && bundleIdentifier, 'the build names binary, tool and identifier');
const sourceDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const testKey = join(sourceDir, 'tests', 'fixtures', 'update-test-key.pem');

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function infoPlist(version) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>${bundleIdentifier}</string>
<key>CFBundleShortVersionString</key><string>${version}</string>
<key>CFBundleExecutable</key><string>Pennrix</string>
</dict></plist>
`;
}

function makeBundle(folder, version) {
  const app = join(folder, 'Pennrix.app');
  mkdirSync(join(app, 'Contents', 'MacOS'), { recursive: true });
  copyFileSync(binary, join(app, 'Contents', 'MacOS', 'Pennrix'));
  chmodSync(join(app, 'Contents', 'MacOS', 'Pennrix'), 0o755);
  for (const part of ['templates', 'static']) {
    cpSync(join(sourceDir, part), join(app, 'Contents', 'Resources', part), { recursive: true });
  }
  writeFileSync(join(app, 'Contents', 'Info.plist'), infoPlist(version));
  return app;
}

// Processes running an executable below `folder` (the restarted program is detached from us).
function processesBelow(folder) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`).startsWith(folder)) found.push(Number(entry));
    } catch { /* gone or not ours */ }
  }
  return found;
}

async function until(condition, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await condition()) return;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error(`timed out: ${what}`);
}

const root = mkdtempSync(join(tmpdir(), 'pennrix-e2e-maint-'));
const programs = join(root, 'Programme');
const dataDir = join(root, 'Daten');
const installed = makeBundle(programs, '0.3.2');
const release = makeBundle(join(root, 'release'), '9.0.0');
const packagePath = join(root, 'Pennrix-9.0.0.zip');
execFileSync(releaseTool, ['pack', release, packagePath]);

const feedServer = createServer((request, response) => {
  if (request.url === '/updates/latest.json') {
    response.setHeader('Content-Type', 'application/json');
    response.end(feed);
  } else if (request.url === '/Pennrix-9.0.0.zip') {
    const bytes = readFileSync(packagePath);
    response.setHeader('Content-Length', bytes.length);
    response.end(bytes);
  } else {
    response.statusCode = 404;
    response.end();
  }
});
await new Promise((resolve) => feedServer.listen(0, '127.0.0.1', resolve));
const feedBase = `http://127.0.0.1:${feedServer.address().port}`;
const feed = execFileSync(releaseTool, ['feed', testKey, packagePath, '9.0.0',
  `${feedBase}/Pennrix-9.0.0.dmg`, `${feedBase}/Pennrix-9.0.0.zip`, 'Neue Version']).toString();

const port = await freePort();
const base = `http://127.0.0.1:${port}`;
const child = spawn(join(installed, 'Contents', 'MacOS', 'Pennrix'), [], {
  env: {
    PATH: process.env.PATH,
    HOME: process.env.HOME,
    PENNRIX_DATA_DIR: dataDir,
    PENNRIX_PORT: String(port),
    PENNRIX_NO_WINDOW: '1',
    PENNRIX_NO_BROWSER: '1',
    PENNRIX_NO_UPDATE_CHECK: '1',
    PENNRIX_UPDATE_FEED_URL: `${feedBase}/updates/latest.json`,
    PENNRIX_ALLOW_INSECURE_UPDATES: '1',
  },
  stdio: ['ignore', 'ignore', 'inherit'],
});

let browser;
try {
  await until(async () => (await fetch(`${base}/backup/`).catch(() => null))?.ok, 30000,
    'the program answers');
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  await page.goto(`${base}/backup/`);

  // Backup: the download carries the archive's own name.
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('link', { name: 'Backup herunterladen' }).click(),
  ]);
  assert.match(download.suggestedFilename(), /^Pennrix-Backup-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.zip$/);
  const saved = join(root, download.suggestedFilename());
  await download.saveAs(saved);

  // Restore it: a page, not a redirect, naming the safety folder.
  await page.setInputFiles('#backup_file', saved);
  await page.getByRole('button', { name: 'Wiederherstellen' }).click();
  await page.getByRole('heading', { name: 'Wiederherstellung abgeschlossen' }).waitFor();
  assert.match(await page.textContent('main'), /vor-wiederherstellung-/);

  // Update: check the feed, start the one-click update and watch the progress page to its end.
  await page.goto(`${base}/backup/`);
  await page.getByRole('button', { name: 'Jetzt nach Updates suchen' }).click();
  await page.getByText('Version 9.0.0 ist verfügbar – Download unten.').waitFor();
  await page.getByRole('button', { name: 'Jetzt installieren' }).click();
  await page.waitForURL(`${base}/updates/fortschritt/`);
  assert.equal(await page.getAttribute('[role="progressbar"]', 'aria-valuemin'), '0');
  await page.waitForSelector('.update-progress[data-finished="true"]', { timeout: 90000 });
  assert.equal(await page.getAttribute('[role="progressbar"]', 'aria-valuenow'), '100');

  assert.match(readFileSync(join(installed, 'Contents', 'Info.plist'), 'utf8'), /9\.0\.0/);
  assert.ok(existsSync(join(dataDir, 'updates', 'Pennrix-vorher-0.3.2.app', 'Contents', 'MacOS', 'Pennrix')));
  assert.ok(!existsSync(join(dataDir, 'updates', 'Pennrix-9.0.0.zip')));
  assert.ok(!existsSync(join(programs, '.Pennrix-9.0.0-update')));
  assert.match(readFileSync(join(dataDir, 'updates', 'update.log'), 'utf8'),
    new RegExp(`Update installiert: ${installed.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));
  console.log('maintenance page ok');
} finally {
  if (browser) await browser.close();
  child.kill('SIGINT');
  for (const pid of processesBelow(root)) {
    try { process.kill(pid, 'SIGINT'); } catch { /* already gone */ }
  }
  feedServer.close();
  await new Promise((resolve) => setTimeout(resolve, 500));
  rmSync(root, { recursive: true, force: true });
}
