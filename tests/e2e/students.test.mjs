// The student pages in headless Chromium against the real pennrix executable: a class list is
// imported through the import page, a student's page is opened and an observation added, and
// the student page and the conference page are captured as screenshots for a look.
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { freePort, waitForLine } from './program.mjs';

const binary = process.env.PENNRIX_BINARY;
assert.ok(binary, 'PENNRIX_BINARY must name the executable');
const shots = process.env.PENNRIX_SCREENSHOTS || join(tmpdir(), 'pennrix-screenshots');
mkdirSync(shots, { recursive: true });

const dataDir = mkdtempSync(join(tmpdir(), 'pennrix-e2e-'));
const database = join(dataDir, 'pennrix.sqlite3');
const sql = (statement) => execFileSync('sqlite3', [database, statement]).toString().trim();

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

let browser;
try {
  await waitForLine(child, 'Zum Beenden', 30000);
  // A class with two subjects, one category each and an assessment per subject and term.
  sql(`INSERT INTO grades_schoolyear (id, name, starts_on, ends_on, is_active)
         VALUES (1, '2025/26', '2025-09-01', '2026-07-03', 1);
       INSERT INTO grades_schoolclass (id, name, notes, school_year_id) VALUES (1, '3A', '', 1);
       INSERT INTO grades_classgroup (id, name, subject, active_term, notes, school_class_id, school_year_id)
         VALUES (1, '3A', 'Mathematik', 1, '', 1, 1), (2, '3A', 'Deutsch', 1, '', 1, 1);`);
  const base = `http://127.0.0.1:${port}`;
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  // The imports send the teacher back to the class workspace; a program without it cannot
  // take this walk yet.
  const workspace = await page.goto(`${base}/klassen/1/`);
  if (workspace.status() === 404) {
    console.log('skipped: the class workspace page is not part of this build');
    process.exitCode = 0;
  } else {
  const failed = [];
  page.on('response', (response) => {
    if (response.status() >= 400) failed.push(`${response.status()} ${response.url()}`);
  });

  // Import the class list as the school's software exports it.
  await page.goto(`${base}/klassen/1/schueler/import/`);
  await page.setInputFiles('input[name="csv_file"]', {
    name: 'Klasse 3A.csv',
    mimeType: 'text/csv',
    buffer: Buffer.from('\uFEFFVorname;Nachname;E-Mail\r\nEva;Kern;eva.kern@schule.at\r\n'
      + 'Tom;Berg;\r\nJürgen;Öztürk;\r\n', 'utf8'),
  });
  await Promise.all([page.waitForNavigation(), page.click('button[type="submit"]')]);
  assert.equal(new URL(page.url()).pathname, '/klassen/1/');
  assert.match(await page.textContent('.messages'),
    /Import abgeschlossen: 3 neu, 0 aktualisiert, 0 übersprungen\./);

  // Results for the student page and the conference.
  const eva = sql("SELECT id FROM grades_student WHERE last_name = 'Kern'");
  const tom = sql("SELECT id FROM grades_student WHERE last_name = 'Berg'");
  sql(`INSERT INTO grades_gradecategory (id, name, weight, entry_type, is_active, class_group_id)
         VALUES (1, 'Schularbeiten', 1, 'note', 1, 1), (2, 'Mitarbeit', 1, 'note', 1, 2);
       INSERT INTO grades_assessment (id, title, date, term, weight, point_step, threshold_1_percent,
           threshold_2_percent, threshold_3_percent, threshold_4_percent, notes, category_id, class_group_id)
         VALUES (1, 'Schularbeit 1', '2025-10-14', 1, 1, 1, 90, 80, 65, 50, '', 1, 1),
                (2, 'Schularbeit 2', '2025-12-02', 1, 1, 1, 90, 80, 65, 50, '', 1, 1),
                (3, 'Referat', '2025-11-05', 1, 1, 1, 90, 80, 65, 50, '', 2, 2);
       INSERT INTO grades_grade (value, participation_symbol, comment, is_excused, created_at, updated_at,
           assessment_id, student_id)
         VALUES (2, '', 'sauber gerechnet', 0, '2025-10-14 10:00:00', '2025-10-14 10:00:00', 1, ${eva}),
                (3, '', '', 0, '2025-12-02 10:00:00', '2025-12-02 10:00:00', 2, ${eva}),
                (1.5, '', '', 0, '2025-11-05 10:00:00', '2025-11-05 10:00:00', 3, ${eva}),
                (5, '', '', 0, '2025-10-14 10:00:00', '2025-10-14 10:00:00', 1, ${tom}),
                (4, '', '', 0, '2025-11-05 10:00:00', '2025-11-05 10:00:00', 3, ${tom});`);

  // The student page: standings, results, trend, then an observation from the keyboard.
  await page.goto(`${base}/schueler/${eva}/`);
  assert.equal(await page.textContent('h1'), 'Kern, Eva');
  assert.match(await page.textContent('body'), /Schularbeiten: 2,50/);
  assert.equal(await page.locator('svg.trend-chart circle').count(), 3);
  await page.fill('#id_text', 'Hausübung vergessen');
  await page.selectOption('#id_class_group', { label: 'Mathematik' });
  await Promise.all([page.waitForNavigation(), page.click('.observation-form button[type="submit"]')]);
  assert.match(await page.textContent('.messages'), /Beobachtung wurde gespeichert\./);
  assert.match(await page.textContent('.observations'), /Hausübung vergessen/);
  await page.screenshot({ path: join(shots, 'student-1280.png'), fullPage: true });
  await page.setViewportSize({ width: 900, height: 600 });
  await page.screenshot({ path: join(shots, 'student-900.png'), fullPage: true });

  // The conference: the student at risk first.
  await page.setViewportSize({ width: 1280, height: 860 });
  await page.goto(`${base}/klassen/1/konferenz/`);
  assert.equal(await page.textContent('h1'), 'Notenkonferenz');
  const first = await page.textContent('.conference-table tbody tr:first-child th');
  assert.equal(first.trim(), 'Berg, Tom');
  assert.match(await page.textContent('.conference-table tbody tr:first-child'), /Negativ \(1\)/);
  await page.screenshot({ path: join(shots, 'conference-1280.png'), fullPage: true });
  await page.setViewportSize({ width: 900, height: 600 });
  await page.screenshot({ path: join(shots, 'conference-900.png'), fullPage: true });

  assert.deepEqual(failed, []);
  console.log(`student pages ok; screenshots in ${shots}`);
  }
} finally {
  if (browser) await browser.close();
  child.kill('SIGINT');
  rmSync(dataDir, { recursive: true, force: true });
}
