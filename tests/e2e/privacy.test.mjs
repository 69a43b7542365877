// The privacy screen in headless Chromium against the real program: the plain link switches it
// on for the session, and then every grade, standing, points value, comment and note on the
// workspace, the grade page, the student page, the conference page and the change history is
// blurred (read from the computed style); Alt+S switches it off again without reloading, and the
// session keeps that.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { launchBrowser, startWithSmallGradeBook, testPaths } from './program.mjs';

const { binary, shotDir } = testPaths();
mkdirSync(shotDir, { recursive: true });
const program = await startWithSmallGradeBook(binary);
const sql = (statement) => execFileSync('sqlite3', [program.database, statement]);
sql(`UPDATE grades_grade SET comment = 'sauber gerechnet' WHERE id = 1;
     UPDATE grades_student SET notes = 'braucht Zeit bei Tests' WHERE id = 1;
     INSERT INTO grades_studentobservation (date, text, created_at, class_group_id, student_id)
       VALUES ('2025-10-05', 'meldet sich oft', '2025-10-05 08:00:00', 1, 1);
     INSERT INTO grades_studentsubjectnote (notes, updated_at, class_group_id, student_id)
       VALUES ('Nachprüfung möglich', '2025-10-05 08:00:00', 1, 1);
     INSERT INTO grades_gradeauditlog (changed_at, old_value, new_value, old_points, new_points,
       old_participation_symbol, new_participation_symbol, old_is_excused, new_is_excused,
       old_comment, new_comment, grade_id)
       VALUES ('2025-10-03 08:00:00', 3, 2, NULL, NULL, '', '', 0, 0, '', 'sauber gerechnet', 1);`);

// The elements that show a value of the grade book on each page, chosen independently of the
// style sheet's own list.
const pages = [
  ['workspace, results of an assessment', '/klassen/1/?fach=1&leistung=1',
    '.grade-table input:not([type=hidden]), .grade-table select, .grade-table td.number'],
  ['workspace, matrix', '/klassen/1/?fach=1&bereich=matrix', '.matrix-table td.number, .standing'],
  ['workspace, final grades', '/klassen/1/?fach=1&bereich=abschlussnoten',
    '.section-final-grades select, .standing'],
  ['grade page', '/leistungen/1/noten/',
    '.grade-table input:not([type=hidden]), .grade-table select, .grade-table td.number, '
    + '.distribution .number, [data-stat], [data-test-value]'],
  ['student page', '/schueler/1/',
    '.standings dd, .category-averages li, .student-grades td.number, .student-grades td:last-child, '
    + '.student-notes, .observations p, .subject-notes-form textarea, [data-test-value]'],
  ['conference page', '/klassen/1/konferenz/', '.conference-table td.number'],
  ['change history', '/verlauf/', '[data-test-value]'],
];

// Marks the "Alt" and "Neu" cells of every history table (found by their headings) so that the
// selectors below can name them; the mark carries no style.
function markHistoryValues() {
  for (const table of document.querySelectorAll('.history-table')) {
    const headings = [...table.querySelectorAll('thead th')].map((cell) => cell.textContent.trim());
    for (const row of table.querySelectorAll('tbody tr')) {
      for (const heading of ['Alt', 'Neu']) {
        row.children[headings.indexOf(heading)]?.setAttribute('data-test-value', '');
      }
    }
  }
}

// For every value element: is it (or one of its ancestors) blurred?
function blurState(selector) {
  return [...document.querySelectorAll(selector)].map((element) => {
    for (let node = element; node; node = node.parentElement) {
      if (getComputedStyle(node).filter.includes('blur')) return true;
    }
    return false;
  });
}

let browser;
try {
  browser = await launchBrowser();
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  await page.goto(`${program.base}/klassen/1/?fach=1`);
  assert.equal(await page.getAttribute('.privacy-toggle', 'aria-pressed'), 'false');
  // The link works without the script: follow its address as a plain navigation.
  const href = await page.getAttribute('.privacy-toggle', 'href');
  await page.goto(new URL(href, program.base).toString());
  assert.equal(new URL(page.url()).pathname, '/klassen/1/', 'the link leads back');

  for (const [what, path, selector] of pages) {
    const response = await page.goto(program.base + path);
    assert.equal(response.status(), 200, what);
    assert.equal(await page.getAttribute('body', 'class'), 'privacy-on', what);
    await page.evaluate(markHistoryValues);
    const states = await page.evaluate(blurState, selector);
    assert.ok(states.length > 0, `${what}: no value elements found`);
    assert.ok(states.every(Boolean), `${what}: ${states.filter((s) => !s).length} of `
      + `${states.length} values readable`);
  }

  await page.goto(`${program.base}/klassen/1/?fach=1&bereich=matrix`);
  for (const [width, height] of [[900, 600], [1280, 860]]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: join(shotDir, `privacy-workspace-${width}.png`) });
  }

  // Alt+S switches off at once; the session remembers it on the next page.
  await page.keyboard.press('Alt+KeyS');
  assert.equal(await page.getAttribute('body', 'class'), '');
  assert.ok((await page.evaluate(blurState, '.matrix-table td.number')).every((s) => !s));
  await page.waitForLoadState('networkidle');
  await page.goto(`${program.base}/klassen/1/konferenz/`);
  assert.equal(await page.getAttribute('body', 'class'), null);
  assert.equal(await page.getAttribute('.privacy-toggle', 'aria-pressed'), 'false');
  assert.ok((await page.evaluate(blurState, '.conference-table td.number')).every((s) => !s));
  console.log('privacy screen ok');
} finally {
  if (browser) await browser.close();
  program.stop();
}
