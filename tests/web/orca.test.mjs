// What Orca, Debian's screen reader, says of three rolls, a forced repeat of
// a face among them, in Firefox and in Chromium: each result's sentence once
// (the repeat too), and never "Rolling...". Its speech is read from its log,
// no speech synthesiser needed. Runs inside atspi/session.sh.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { HERE, outFile } from './harness.mjs';
import { track, endProcess } from './processes.mjs';
import { inSession, forcedFacesSite, openAccessible } from './atspi.mjs';
import { spokenResult, ROLLING, WAITING } from './oracle-texts.mjs';
import { readCore } from './recorder.mjs';

assert.ok(inSession(), 'run inside tests/web/atspi/session.sh: a screen, a session bus and an accessibility bus');
assert.ok(existsSync('/usr/bin/orca'), 'no Orca: scripts/setup.sh web installs it');

const serve = forcedFacesSite();

// Orca with a fresh settings folder; its speech, one line each, as it says it.
async function startOrca() {
  const dir = mkdtempSync(join(tmpdir(), 'oracle-orca-'));
  const log = join(dir, 'orca.log');
  const child = track(spawn('/usr/bin/python3', ['-W', 'ignore', join(HERE, 'atspi', 'run_orca.py'), dir, log],
    { stdio: ['ignore', 'ignore', 'pipe'] }));
  let stderr = '';
  child.stderr.on('data', (d) => { stderr = (stderr + d).slice(-2000); });
  const spoken = () => {
    if (!existsSync(log)) return [];
    return readFileSync(log, 'utf8').split('\n').map((l) => /SPEECH OUTPUT: '(.*?)'(?:\{.*\}| .*)?$/.exec(l)?.[1])
      .filter((l) => l !== undefined);
  };
  const orca = {
    spoken,
    async close() {
      await endProcess(child);
      rmSync(dir, { recursive: true, force: true });
    },
  };
  const end = Date.now() + 30000;
  const started = () => existsSync(log) && readFileSync(log, 'utf8').includes('ORCA: Starting registry');
  while (!started()) {
    if (child.exitCode !== null || Date.now() > end) {
      await orca.close();
      throw new Error(`Orca did not start: ${stderr}`);
    }
    await sleep(100);
  }
  return orca;
}

const lines = async (s) => s.evaluate((placeholder) => {
  const v = document.getElementById('history').value;
  return v === placeholder ? [] : v.split('\n').filter((l) => l !== '');
}, (await readCore(s)).placeholder);

async function threeRolls(engine) {
  const server = await serve();
  const orca = await startOrca();
  const s = await openAccessible(engine, { width: 1004, height: 701 }, []);
  const transcript = [];
  try {
    await s.goto(server.url);
    // The page is read once it has loaded; then the roll button takes the focus.
    const end = Date.now() + 20000;
    while (!orca.spoken().some((l) => l.startsWith(WAITING))) {
      assert.ok(Date.now() < end, `${engine}: Orca never read the page: ${JSON.stringify(orca.spoken())}`);
      await sleep(100);
    }
    // Face 17, face 4, face 4 again: the repeat is the point.
    const faces = [16, 3, 3];
    await s.evaluate((f) => { window.__nextFaces = f; }, faces);
    await s.evaluate(() => document.getElementById('roll').focus());
    await sleep(800);
    for (let i = 0; i < faces.length; i++) {
      const before = orca.spoken().length;
      await s.press('Space');
      const rollEnd = Date.now() + 10000;
      while ((await lines(s)).length < i + 1) {
        assert.ok(Date.now() < rollEnd, `${engine}: roll ${i + 1} did not end`);
        await sleep(50);
      }
      // Orca speaks a polite update a tenth of a second after it comes.
      await sleep(1200);
      const said = orca.spoken().slice(before);
      transcript.push(`-- roll ${i + 1} (Space), history "${(await lines(s))[0]}"`, ...said.map((l) => `SPEECH OUTPUT: '${l}'`));
      const want = spokenResult(faces[i]);
      assert.equal((await lines(s))[0].split(' - ')[0], String(faces[i] + 1), `${engine}: the forced face`);
      assert.deepEqual(said, [want], `${engine}, roll ${i + 1}: Orca said ${JSON.stringify(said)}`);
    }
    assert.ok(!orca.spoken().includes(ROLLING), `${engine}: Orca said "${ROLLING}"`);
    assert.deepEqual(await s.evaluate(() => window.__problems), [], `${engine}: errors in the page`);
    console.log(`${engine}: Orca said each of 3 results once, the repeat too\n${transcript.join('\n')}`);
  } finally {
    writeFileSync(outFile(`orca-${engine}.txt`), `${transcript.join('\n')}\n`);
    await s.close();
    await orca.close();
  }
}

// One Orca at a time in this process: each run has its own.
for (const engine of ['firefox', 'chromium']) {
  test(`${engine}: Orca says each of three results once, a repeated face too`, () => threeRolls(engine));
}
