// Starting the real pennrix executable over a fresh data folder for a browser test, and the
// headless Chromium that visits it.
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import assert from 'node:assert/strict';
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

// The executable under test (PENNRIX_BINARY) and the folder for screenshots, build/e2e/ beside it
// unless PENNRIX_E2E_SHOTS names another.
export function testPaths() {
  const binary = process.env.PENNRIX_BINARY;
  assert.ok(binary, 'PENNRIX_BINARY must name the executable');
  return { binary, shotDir: process.env.PENNRIX_E2E_SHOTS || join(dirname(binary), 'e2e') };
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

// A year with one class, two students (Mia Muster, Ben Berger), a subject with one category and
// one assessment, and Mia's result, straight into the program's database file.
export function addSmallGradeBook(database) {
  execFileSync('sqlite3', [database, `
    INSERT INTO grades_schoolyear (name, starts_on, ends_on, is_active) VALUES ('2025/26', '2025-09-01', '2026-07-03', 1);
    INSERT INTO grades_schoolclass (name, notes, school_year_id) VALUES ('2A', '', 1);
    INSERT INTO grades_classgroup (name, subject, active_term, notes, school_class_id, school_year_id) VALUES ('2A', 'Mathematik', 1, '', 1, 1);
    INSERT INTO grades_student (first_name, last_name, external_id, email, photo, notes, is_active, school_class_id)
      VALUES ('Mia', 'Muster', '', '', '', '', 1, 1), ('Ben', 'Berger', '', '', '', '', 1, 1);
    INSERT INTO grades_gradecategory (name, weight, entry_type, is_active, class_group_id) VALUES ('Test', 2, 'note', 1, 1);
    INSERT INTO grades_assessment (title, date, term, weight, point_step, threshold_1_percent, threshold_2_percent,
      threshold_3_percent, threshold_4_percent, notes, class_group_id, category_id)
      VALUES ('Test 1', '2025-10-01', 1, 1, 1, 90, 80, 65, 50, '', 1, 1);
    INSERT INTO grades_grade (value, participation_symbol, comment, is_excused, created_at, updated_at, assessment_id, student_id)
      VALUES (2, '', '', 0, '2025-10-02 08:00:00', '2025-10-02 08:00:00', 1, 1);`]);
}

// startProgram with the small grade book in its database file, whose path it gives as well.
export async function startWithSmallGradeBook(binary) {
  const program = await startProgram(binary);
  const database = join(program.dataDir, 'pennrix.sqlite3');
  try {
    addSmallGradeBook(database);
  } catch (error) {
    program.stop();
    throw error;
  }
  return { ...program, database };
}
