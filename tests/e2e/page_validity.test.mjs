// Every page type of the program, filled with the demo data, must be valid HTML (the Nu Html
// Checker, npm vnu-jar, run once with Debian's Java over all pages) and free of WCAG 2.1 AA
// violations (axe-core in headless Chromium), and none may be wider than a 900 × 600 window.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { testPaths, startProgram, launchBrowser } from './program.mjs';

const require = createRequire(import.meta.url);
const vnuJar = require('vnu-jar');
const axeScript = require.resolve('axe-core/axe.min.js');
const { binary } = testPaths();

const { base, dataDir, stop } = await startProgram(binary);
const database = join(dataDir, 'pennrix.sqlite3');
execFileSync(binary, ['load_demo_data', '--reset'], {
  env: { PATH: process.env.PATH, HOME: process.env.HOME, PENNRIX_DATA_DIR: dataDir },
  stdio: 'ignore',
});

const first = (sql) => execFileSync('sqlite3', [database, sql]).toString().trim().split('\n')[0];
const ids = {
  year: first('SELECT id FROM grades_schoolyear WHERE is_active = 1 ORDER BY id'),
  schoolClass: first('SELECT id FROM grades_schoolclass ORDER BY id'),
  template: first('SELECT id FROM grades_gradescaletemplate ORDER BY id'),
  student: first('SELECT id FROM grades_student WHERE is_active = 1 ORDER BY id'),
  observation: first('SELECT id FROM grades_studentobservation ORDER BY id'),
};
ids.group = first(`SELECT id FROM grades_classgroup WHERE school_class_id = ${ids.schoolClass} ORDER BY subject`);
const assessmentOf = (type) => first(`SELECT a.id FROM grades_assessment a JOIN grades_gradecategory c ON c.id = a.category_id
  WHERE c.entry_type = '${type}' AND a.class_group_id = ${ids.group} ORDER BY a.id`);
ids.points = assessmentOf('points');
ids.participation = assessmentOf('participation');
ids.note = assessmentOf('note');
ids.category = first(`SELECT id FROM grades_gradecategory WHERE class_group_id = ${ids.group} ORDER BY id`);

const workspace = `/klassen/${ids.schoolClass}/?fach=${ids.group}`;
const pages = [
  '/', '/einstellungen/', '/backup/', '/reports/', '/verlauf/', '/updates/fortschritt/',
  '/notenschluessel/', '/notenschluessel/neu/', `/notenschluessel/${ids.template}/`,
  `/notenschluessel/${ids.template}/loeschen/`,
  '/schuljahre/neu/', '/schuljahre/wechsel/', `/schuljahre/${ids.year}/bearbeiten/`,
  `/schuljahre/${ids.year}/loeschen/`,
  '/klassen/neu/', `/klassen/${ids.schoolClass}/bearbeiten/`, `/klassen/${ids.schoolClass}/loeschen/`,
  `/klassen/${ids.schoolClass}/faecher/neu/`, `/klassen/${ids.schoolClass}/konferenz/`,
  `/klassen/${ids.schoolClass}/schueler/neu/`, `/klassen/${ids.schoolClass}/schueler/import/`,
  `/klassen/${ids.schoolClass}/schueler/fotos-import/`,
  workspace, `${workspace}&bereich=matrix`, `${workspace}&bereich=kategorien`,
  `${workspace}&bereich=abschlussnoten`,
  ...['points', 'participation', 'note'].flatMap((type) => [
    `${workspace}&bereich=leistungen&leistung=${ids[type]}`, `/leistungen/${ids[type]}/noten/`]),
  `/leistungen/${ids.points}/bearbeiten/`, `/leistungen/${ids.points}/loeschen/`,
  `/faecher/${ids.group}/bearbeiten/`, `/faecher/${ids.group}/loeschen/`,
  `/faecher/${ids.group}/kategorien/neu/`, `/faecher/${ids.group}/leistungen/neu/`,
  `/kategorien/${ids.category}/bearbeiten/`, `/kategorien/${ids.category}/loeschen/`,
  `/schueler/${ids.student}/`, `/schueler/${ids.student}/bearbeiten/`, `/schueler/${ids.student}/loeschen/`,
  `/schueler/${ids.student}/elterngespraech/?beobachtungen=1`,
  `/schueler/${ids.student}/faecher/${ids.group}/stand/?halbjahr=gesamt`,
  `/klassen/${ids.schoolClass}/fruehwarnung/?grenzfall=1`,
  ...(ids.observation ? [`/beobachtungen/${ids.observation}/bearbeiten/`, `/beobachtungen/${ids.observation}/loeschen/`] : []),
  '/gibt-es-nicht/',
];

const folder = mkdtempSync(join(tmpdir(), 'pennrix-pages-'));
let browser;
try {
  browser = await launchBrowser();
  const page = await browser.newPage({ viewport: { width: 900, height: 600 } });
  const files = [];
  const violations = [];
  async function check(path, response) {
    const file = join(folder, `${String(files.length).padStart(2, '0')}.html`);
    writeFileSync(file, await response.text());
    files.push({ file, path });
    await page.addScriptTag({ path: axeScript });
    const result = await page.evaluate(() => window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
    }));
    const wider = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    if (wider > 0) violations.push(`${path}: ${wider} px wider than the window at 900 px`);
    for (const violation of result.violations) {
      violations.push(`${path}: ${violation.id} (${violation.help}) at ${violation.nodes.slice(0, 3).map((node) => node.target.join(' ')).join(', ')}`);
    }
  }
  for (const path of pages) {
    const response = await page.goto(base + path);
    assert.equal(response.status(), path === '/gibt-es-nicht/' ? 404 : 200, path);
    await check(path, response);
  }
  // A column sent back with a refused row, as the teacher sees it after saving.
  const gradePage = `/leistungen/${ids.points}/noten/`;
  await page.goto(base + gradePage);
  await page.fill('input.cell-points >> nth=0', '9999');
  const [refused] = await Promise.all([page.waitForNavigation(), page.click('button:has-text("Noten speichern")')]);
  assert.equal(refused.status(), 200);
  await check(`${gradePage} (refused row)`, refused);

  // One Java start for all pages.
  let report;
  try {
    report = execFileSync('java', ['-jar', vnuJar, '--errors-only', '--format', 'json', ...files.map((f) => f.file)],
      { stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    report = error.stderr.length ? error.stderr : error.stdout;
  }
  const byFile = new Map(files.map(({ file, path }) => [`file:${file}`, path]));
  const errors = JSON.parse(report.toString() || '{"messages":[]}').messages
    .filter((message) => message.type === 'error')
    .map((message) => `${byFile.get(message.url) || message.url}:${message.lastLine}: ${message.message}`);
  assert.deepEqual([...errors, ...violations], []);
  console.log(`${files.length} pages valid, accessible and within 900 px`);
} finally {
  if (browser) await browser.close();
  stop();
  rmSync(folder, { recursive: true, force: true });
}
