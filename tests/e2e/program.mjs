// Starting the real pennrix executable over a fresh data folder for a browser test, and the
// headless Chromium that visits it.
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import net from 'node:net';

export function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export function waitForLine(child, text, ms) {
  return new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`no "${text}" in: ${seen}`)), ms);
    child.stdout.on('data', (chunk) => {
      seen += chunk.toString();
      if (seen.includes(text)) {
        clearTimeout(timer);
        resolve();
      }
    });
    child.on('exit', (code) => reject(new Error(`pennrix ended with ${code}: ${seen}`)));
  });
}

// Runs the program without window and browser until it serves; stop() ends it and removes the
// data folder.
export async function startProgram(binary) {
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
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const stop = () => {
    child.kill('SIGINT');
    rmSync(dataDir, { recursive: true, force: true });
  };
  try {
    await waitForLine(child, 'Zum Beenden', 30000);
  } catch (error) {
    stop();
    throw error;
  }
  return { dataDir, base: `http://127.0.0.1:${port}`, stop };
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}
