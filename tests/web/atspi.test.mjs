// What a screen reader hears of the page, through AT-SPI from a second
// process, in Chromium and Firefox at a desktop and a phone size: the four
// controls by name and role; the live region's text before and during a roll;
// three rolls through the roll button's own action and one through a real
// Space key, each announced exactly once, in the core's sentence, as the
// history's newest line has it; a forced repeat of a face announced again;
// nothing announced by the sound button; no focus to the document during a
// roll. Then WebKitGTK, and what it sends. Runs inside atspi/session.sh.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { outFile } from './harness.mjs';
import {
  inSession, forcedFacesSite, startClient, openAccessible, xFocus, xKey, announcements, quietChanges, transcriptLine,
} from './atspi.mjs';
import {
  QUESTION_BOX_NAME, HISTORY_BOX_NAME, ROLL_CAPTION, SOUND_OFF, SOUND_ON, ROLLING, SPOKEN_WAITING, labelOf, spokenResult,
} from './oracle-texts.mjs';
import { look, until } from './keys.mjs';

assert.ok(inSession(), 'run inside tests/web/atspi/session.sh: a screen, a session bus and an accessibility bus');

const serve = forcedFacesSite();

const SIZES = [
  { name: 'desktop', width: 1004, height: 701 },
  { name: 'phone', width: 390, height: 844, ratio: 3, mobile: true },
];

const faceOf = (line) => Number(/^(\d+) - /.exec(line)[1]) - 1;

// One roll started by `start`, the region read while it runs; returns the
// events from its start to its end, the face the history logged and what the
// region held during the roll.
async function oneRoll(s, client, rolls, start) {
  await client.events();
  await start();
  await until(s, 'the roll to start', (p) => p.busy || p.lines.length > rolls);
  // The tree follows the page a frame or so later: read it until it has. The
  // roll's region replaces the last, and between the two the tree may hold none.
  const region = () => client.ask({ do: 'region' }).catch((e) => ({ text: `(${e.message})`, states: [] }));
  let during = await region();
  for (let i = 0; i < 12 && during.text !== ROLLING; i++) {
    await sleep(50);
    during = await region();
  }
  const { lines } = await until(s, `roll ${rolls + 1} done`, (p) => !p.busy && p.lines.length === rolls + 1);
  // Events come a little after the change.
  await sleep(400);
  return { events: await client.events(), face: faceOf(lines[0]), during };
}

// Drains the client's events until none come for 500 ms, 10 s at most; returns them.
async function quietBus(client, where) {
  const end = Date.now() + 10000;
  const seen = [];
  for (;;) {
    await sleep(500);
    const events = await client.events();
    if (events.length === 0) return seen;
    seen.push(...events);
    if (Date.now() > end) throw new Error(`${where}: events still coming 10 s after the load: ${events.slice(-3).map(transcriptLine)}`);
  }
}

async function readerChecks(engine, size) {
  const server = await serve();
  const client = await startClient();
  const s = await openAccessible(engine, size, []);
  const where = `${engine} at ${size.name}`;
  try {
    await s.goto(server.url);
    const controls = await client.controls();
    // The four controls, in the page's order, by role and name.
    const byName = Object.fromEntries(controls.map((c) => [c.name, c]));
    const expect = [
      [QUESTION_BOX_NAME, 'entry', ['editable', 'focusable', 'single-line']],
      [ROLL_CAPTION, 'push button', ['focusable', 'enabled']],
      [SOUND_OFF, 'push button', ['focusable', 'enabled']],
      [HISTORY_BOX_NAME, 'entry', ['focusable', 'multi-line']],
    ];
    for (const [name, role, states] of expect) {
      const c = byName[name];
      assert.ok(c, `${where}: no control named ${JSON.stringify(name)}: ${JSON.stringify(controls)}`);
      assert.equal(c.role, role, `${where}: the role of ${name}`);
      for (const st of states) assert.ok(c.states.includes(st), `${where}: ${name} is not ${st}: ${c.states}`);
    }
    assert.ok(!byName[HISTORY_BOX_NAME].states.includes('editable'), `${where}: the history box is editable`);
    assert.deepEqual(controls.map((c) => c.name), expect.map((e) => e[0]), `${where}: the controls' order`);
    // The region holds the waiting sentence from the load.
    const before = await client.ask({ do: 'region' });
    assert.equal(before.text, SPOKEN_WAITING, `${where}: the live region before a roll`);
    assert.equal(before.attributes['container-live'], 'polite', `${where}: the region is polite`);
    assert.equal(before.attributes['container-atomic'], 'true', `${where}: the region is atomic`);

    // Firefox may send its events of the load a second or more late on a busy
    // machine: each roll's stretch of events starts once they have stopped.
    // The load tells the waiting sentence once at most.
    const load = await quietBus(client, where);
    const atLoad = announcements(load);
    assert.ok(atLoad.length <= 1 && atLoad.every((t) => t === SPOKEN_WAITING), `${where}: told at the load ${JSON.stringify(atLoad)}`);

    const transcript = [];
    let rolls = 0;
    // Three rolls by the button's action (the third a forced repeat of the
    // second's face), one by a real Space key.
    const starts = [
      ['action', () => client.ask({ do: 'press', name: ROLL_CAPTION })],
      ['action', () => client.ask({ do: 'press', name: ROLL_CAPTION })],
      ['action, the same face again', () => client.ask({ do: 'press', name: ROLL_CAPTION })],
      // WebKit shows on a screen of its own: its driver's key there.
      ['Space', () => (engine === 'webkit' ? s.press('Space') : xKey('space'))],
    ];
    let lastFace = null;
    for (const [how, start] of starts) {
      if (how.includes('again')) await s.evaluate((f) => { window.__nextFaces = [f]; }, lastFace);
      if (how === 'Space' && engine === 'webkit') await s.evaluate(() => document.getElementById('roll').focus());
      else if (how === 'Space') await xFocus(s, '#roll');
      const { events, face, during } = await oneRoll(s, client, rolls, start);
      rolls++;
      const said = spokenResult(face);
      assert.equal(during.text, ROLLING, `${where}, ${how}: the region during the roll`);
      assert.ok(during.states.includes('busy'), `${where}, ${how}: the region is not busy during the roll`);
      const told = announcements(events);
      assert.deepEqual(told, [said], `${where}, roll ${rolls} by ${how}: announced ${JSON.stringify(told)}`);
      assert.ok(said.startsWith(labelOf(face)), `${where}: the sentence names the history's face`);
      for (const q of quietChanges(events)) {
        assert.equal(q.child?.text ?? q.region, ROLLING, `${where}: quiet text ${transcriptLine(q)}`);
      }
      const documentFocus = events.filter((e) => e.type === 'object:state-changed:focused' && e.detail1 === 1 &&
        e.source.role === 'document web');
      assert.deepEqual(documentFocus, [], `${where}, ${how}: the document took the focus during a roll`);
      if (how.includes('again')) assert.equal(face, lastFace, `${where}: the forced face`);
      lastFace = face;
      transcript.push(`-- roll ${rolls} (${how}): history "${(await look(s)).lines[0]}"`, ...events.map(transcriptLine));
    }
    // The sound button tells no region anything.
    await client.events();
    await client.ask({ do: 'press', name: SOUND_OFF });
    await sleep(400);
    const sound = await client.events();
    assert.deepEqual(announcements(sound), [], `${where}: the sound button announced something`);
    assert.ok(sound.some((e) => e.source?.name === SOUND_ON || e.text === SOUND_ON || e.child?.text === SOUND_ON) ||
      (await client.controls()).some((c) => c.name === SOUND_ON), `${where}: the sound button did not switch`);
    assert.deepEqual((await look(s)).problems, [], `${where}: errors in the page`);
    writeFileSync(outFile(`atspi-${engine}-${size.name}.txt`), `${transcript.join('\n')}\n`);
    console.log(`${where}: 4 controls, the region waiting and busy, ${rolls} rolls each announced once (a repeat among them), the sound button quiet`);
  } finally {
    await s.close();
    await client.close();
  }
}

for (const engine of ['chromium', 'firefox']) {
  for (const size of SIZES) test(`${engine} at ${size.name} size: what a screen reader hears`, () => readerChecks(engine, size));
}

// WebKitGTK sends no event for a region's text replaced in place, only
// children-changed:add for a child element added: that is what the page
// gives it, and what this checks it sends, at the desktop size.
test('webkit at desktop size: what a screen reader hears, from the child added for each result', () =>
  readerChecks('webkit', SIZES[0]));
