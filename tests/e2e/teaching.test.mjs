// A teacher's first morning in the real program, in headless Chromium: a school year, a class
// with its first subject and the preset categories, an assessment, a whole column of points typed
// from the keyboard and saved with Ctrl+Enter, and the standing read in the subject matrix.
// On failure a screenshot goes to build/e2e/.
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import assert from 'node:assert/strict';
import { freePort, waitForLine } from './program.mjs';

const binary = process.env.PENNRIX_BINARY;
assert.ok(binary, 'PENNRIX_BINARY must name the executable');
const shotDir = process.env.PENNRIX_E2E_SHOTS || join(dirname(binary), 'e2e');

// Students come from the student pages, which this test does not cover: they go straight into
// the database file, as a class list import would put them.
function addStudents(database, className, names) {
  const rows = names.map(([last, first]) =>
    `('${first}', '${last}', '', '', '', '', 1, (SELECT id FROM grades_schoolclass WHERE name = '${className}'))`);
  execFileSync('sqlite3', [database,
    'INSERT INTO grades_student (first_name, last_name, external_id, email, photo, notes, is_active, school_class_id) VALUES ' +
    rows.join(', ') + ';']);
}

const dataDir = mkdtempSync(join(tmpdir(), 'pennrix-e2e-'));
const port = await freePort();
const base = `http://127.0.0.1:${port}`;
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

let browser;
let page;
try {
  await waitForLine(child, 'Zum Beenden', 30000);
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage({ viewport: { width: 900, height: 600 } });

  // School year, then the class form follows by itself.
  await page.goto(`${base}/`);
  await page.click('text=Schuljahr anlegen');
  await page.fill('input[name=name]', '2025/26');
  await page.fill('input[name=starts_on]', '2025-09-01');
  await page.fill('input[name=ends_on]', '2026-07-03');
  await page.check('input[name=is_active]');
  await page.click('button[type=submit]');
  await page.waitForURL(`${base}/klassen/neu/`);

  await page.selectOption('select[name=school_year]', { label: '2025/26' });
  await page.fill('input[name=name]', '2A');
  await page.fill('input[name=initial_subject]', 'Mathematik');
  await page.click('button[type=submit]');
  await page.waitForURL(/\/klassen\/\d+\/\?fach=\d+$/);
  assert.match(await page.textContent('h1'), /2A/);
  assert.equal(await page.textContent('.section-tabs [aria-current=page]'), 'Leistungen');

  const database = join(dataDir, 'pennrix.sqlite3');
  addStudents(database, '2A', [['Berger', 'Ben'], ['Muster', 'Mia'], ['Zander', 'Zoe']]);

  // A points assessment in the preset category "Schularbeit", created with the quick form.
  await page.click('.category-nav >> text=Schularbeit');
  await page.click('summary:has-text("Neue Leistung")');
  await page.fill('input[name$="-title"]', '1. Schularbeit');
  await page.fill('input[name$="-date"]', '2025-11-20');
  await page.fill('input[name$="-max_points"]', '20');
  await page.click('button:has-text("Leistung anlegen")');
  await page.waitForURL(/leistung=\d+/);
  assert.match(await page.textContent('#grade-entry-title'), /Eintragen: 1\. Schularbeit/);

  // The whole column from the keyboard: Enter moves down, it never sends half a column.
  await page.focus('.grade-row >> nth=0 >> input.cell-points');
  await page.keyboard.type('18');
  await page.keyboard.press('Enter');
  await page.keyboard.type('10');
  await page.keyboard.press('Tab');
  await page.keyboard.type('14');
  assert.match(page.url(), /leistung=\d+/);
  assert.equal(await page.locator('.message').count(), 0);
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Control+Enter')]);
  const points = await page.$$eval('input.cell-points', (inputs) => inputs.map((i) => i.value));
  assert.deepEqual(points, ['18', '10', '14']);

  // The standings in the subject matrix: 18 of 20 is a 1, 10 a 4, 14 (70 %) a 3.
  await page.click('.section-tabs >> text=Fachmatrix');
  await page.waitForURL(/bereich=matrix/);
  const standings = await page.$$eval('.matrix-table tbody tr', (rows) =>
    rows.map((row) => [row.querySelector('th').textContent.trim(),
      row.querySelectorAll('.standing')[1]?.firstChild.textContent.trim()]));
  assert.deepEqual(standings, [['Berger, Ben', '1,00'], ['Muster, Mia', '4,00'], ['Zander, Zoe', '3,00']]);
  console.log('teaching pages ok');
} catch (error) {
  if (page) {
    mkdirSync(shotDir, { recursive: true });
    await page.screenshot({ path: join(shotDir, 'teaching-failure.png'), fullPage: true });
  }
  throw error;
} finally {
  if (browser) await browser.close();
  child.kill('SIGINT');
  rmSync(dataDir, { recursive: true, force: true });
}
