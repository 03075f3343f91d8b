// The session kept across a reload of its tab (sessionStorage): a reload in
// each state, a roll that tumbled when the page went, a return from the
// back/forward cache, stored values that are no session of the page, and
// nothing kept beyond the tab.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  oracleSuite, startServer, launchChromium, closeChromium, openPage, waitForFirstFrame, waitUntil,
} from './harness.mjs';
import { FORCED_FACES, MANUAL_TICKS, readCore } from './recorder.mjs';
import { rollOnce, waitRollStarted, canvasDigest, HOLDABLE_TICKS } from './page.mjs';
import { SOUND_OFF, SOUND_ON, QUESTION_LIMIT, UNSPOKEN, labelOf } from './oracle-texts.mjs';

const suite = oracleSuite();
const KEY = 'kestrane-oracle-session';

// Error events the page's scripts raise, seen by the page itself.
const ERRORS = () => {
  window.__errors = [];
  window.addEventListener('error', (e) => window.__errors.push(String(e.message)));
  window.addEventListener('unhandledrejection', (e) => window.__errors.push(String(e.reason)));
};
const INIT = [HOLDABLE_TICKS, FORCED_FACES, ERRORS];

// Everything a user sees of the session: the history box, the sound button,
// the question box, the roll button, and the painted frame (texts and die).
async function shown(page) {
  const state = await page.evaluate(() => ({
    history: document.getElementById('history').value,
    sound: document.getElementById('sound').textContent.trim(),
    question: document.getElementById('question').value,
    rolling: (document.getElementById('roll').getAttribute('aria-disabled') === 'true'),
    errors: window.__errors,
  }));
  // The frame painted since the last change, at rest.
  await page.evaluate(async () => (await (await import('./oracle.js')).start()).paintNow());
  return { ...state, frame: await canvasDigest(page) };
}

async function reload(page) {
  await page.reload();
  await waitForFirstFrame(page);
}

// A roll of the given face index, waited for to the end.
async function rollFace(page, face, question) {
  await page.locator('#question').fill(question);
  await page.evaluate((f) => window.__nextFaces.push(f), face);
  return rollOnce(page);
}

// A roll of the given face index, held mid-tumble.
async function holdRoll(page, face, question) {
  await page.locator('#question').fill(question);
  await page.evaluate((f) => window.__nextFaces.push(f), face);
  const ticks = await page.evaluate(() => window.__ticksRun);
  await page.locator('#roll').click();
  await waitRollStarted(page);
  // Held five ticks into the tumble, well before its end at 28, however
  // late the ticks come.
  await waitUntil(page, (from) => {
    if (window.__ticksRun < from + 5) return false;
    window.__holdTicks = true;
    return true;
  }, ticks, { what: 'five ticks of the roll' });
  assert.equal(await page.locator('#roll').evaluate((b) => b.getAttribute('aria-disabled') === 'true'), true, 'the roll ended before it was held');
}

// The page as it shows one roll of face index 7 with question "Held?" after
// a roll of face 2 with "Earlier?", rolled to its end without a reload.
async function referenceAfterHeldRoll(options = {}) {
  let want;
  await suite.with({ initScripts: INIT, ...options }, async (page) => {
    await rollFace(page, 2, 'Earlier?');
    await rollFace(page, 7, 'Held?');
    await page.locator('#question').fill('Held?');
    want = await shown(page);
  });
  return want;
}

// name, what is done before the reload
const STATES = [
  ['waiting', async () => {}],
  ['after rolls', async (page) => {
    await rollFace(page, 0, '');
    await rollFace(page, 19, 'A question of %s and 100%?');
    await rollFace(page, 8, '   ');
    await rollFace(page, 11, 'x'.repeat(QUESTION_LIMIT));
  }],
  ['with a typed question', async (page) => {
    await page.locator('#question').fill('Will the ferry wait for us? \u{1F6A2}');
  }],
  ['with sound on', async (page) => {
    await page.locator('#sound').click();
  }],
  ['after rolls, sound on and a question typed', async (page) => {
    await rollFace(page, 4, 'Is the gate shut?');
    await page.locator('#sound').click();
    await rollFace(page, 15, 'Does the guard sleep?');
    await page.locator('#question').fill('And the dog?');
  }],
];

test('a reload in each state shows the same session: history, result and die, sound, question', () =>
  suite.with({ initScripts: INIT }, async (page) => {
    for (const [name, prepare] of STATES) {
      await page.evaluate(() => sessionStorage.clear());
      await reload(page);
      await prepare(page);
      const before = await shown(page);
      await reload(page);
      const after = await shown(page);
      assert.deepEqual(after, before, `${name}: the session after the reload`);
      assert.deepEqual(after.errors, [], `${name}: error events`);
      // And again: what the restored page keeps is the same session.
      await reload(page);
      assert.deepEqual(await shown(page), before, `${name}: the session after a second reload`);
      const lines = after.history === (await readCore(page)).placeholder ? 0 : after.history.split('\n').length - 1;
      console.log(`${name}: ${lines} history lines, ${after.sound}, question ${JSON.stringify(after.question)} kept`);
    }
    // The lines as the history gave them.
    const history = await page.locator('#history').inputValue();
    assert.equal(history, `16 - ${labelOf(15)}   |   Does the guard sleep?\n5 - ${labelOf(4)}   |   Is the gate shut?\n`);
    assert.equal((await page.locator('#sound').textContent()).trim(), SOUND_ON);
  }));

// A reload while the die tumbles: the roll was decided at its draw, so it
// completes with that face and its question, at rest, and is recorded once.
test('a reload mid-roll completes that roll with its drawn face, once', async () => {
  const want = await referenceAfterHeldRoll();
  await suite.with({ initScripts: INIT }, async (page) => {
    await rollFace(page, 2, 'Earlier?');
    await holdRoll(page, 7, 'Held?');
    await reload(page);
    const after = await shown(page);
    assert.deepEqual(after, want, 'the page after the reload, beside the same rolls rolled to their end');
    assert.equal(after.history, `8 - ${labelOf(7)}   |   Held?\n3 - ${labelOf(2)}   |   Earlier?\n`);
    await reload(page);
    assert.deepEqual(await shown(page), want, 'after a second reload');
  });
});

// Back from the back/forward cache the page's own state is still there (its
// scripts kept running state, a roll's interval included): a roll that
// tumbled when the page left ends at once on its face, as after a reload.
test('back from the back/forward cache: the same session, a held roll ended at rest on its face', async () => {
  const want = await referenceAfterHeldRoll();
  const server = await startServer();
  const chrome = await launchChromium({ backForwardCache: true });
  try {
    const session = await openPage(chrome, server, { initScripts: INIT });
    const { page } = session;
    await rollFace(page, 2, 'Earlier?');
    await holdRoll(page, 7, 'Held?');
    await page.evaluate(() => {
      window.__stayed = true;
      window.addEventListener('pageshow', (e) => { window.__persisted = e.persisted; });
    });
    await page.goto('data:text/html,<title>away</title><link rel="icon" href="data:,">');
    // Shown again from the cache, the page has no load event to wait for.
    await page.goBack({ waitUntil: 'commit' });
    await waitUntil(page, () => window.__persisted !== undefined, null, { what: 'the page shown again' });
    const cached = await page.evaluate(() => [window.__stayed === true, window.__persisted]);
    assert.deepEqual(cached, [true, true], 'the page came back from the back/forward cache, not a new load');
    // The interval is still held: only the page's own handling ends the roll.
    const after = await shown(page);
    assert.deepEqual(after, want, 'the page back from the cache, beside the same rolls rolled to their end');
    await reload(page);
    assert.deepEqual(await shown(page), want, 'then reloaded');
    await session.finish();
  } finally {
    await closeChromium(chrome);
    await server.close();
  }
});

// A session as the page writes it, and the same with one thing wrong.
const roll = (face, question) => ({ face, question });
const BASE = { v: 1, rolls: [roll(20, 'Newest?'), roll(1, '')], rolling: null, sound: 1, question: 'typed' };
const json = (change) => JSON.stringify(change({ ...BASE, rolls: [...BASE.rolls] }));
// name, stored text; over the history's capacity and the die's face count as
// the core has them.
const badSessions = ({ capacity, faces }) => [
  ['not JSON', '{"v":1,"rolls":['],
  ['empty', ''],
  ['null', 'null'],
  ['an array', '[1,2]'],
  ['a string', '"v1"'],
  ['another version', json((s) => ({ ...s, v: 2 }))],
  ['a version as text', json((s) => ({ ...s, v: '1' }))],
  ['no version', json(({ v, ...s }) => s)],
  ['a field missing', json(({ question, ...s }) => s)],
  ['a field more', json((s) => ({ ...s, extra: 0 }))],
  ['over its size', json((s) => s) + ' '.repeat(40000)],
  ['a roll more than the history holds', json((s) => ({ ...s, rolls: Array.from({ length: capacity + 1 }, (_, i) => roll(1 + (i % faces), `q${i}`)) }))],
  ['rolls not a list', json((s) => ({ ...s, rolls: { 0: roll(3, '') } }))],
  ['face 0', json((s) => ({ ...s, rolls: [roll(0, 'zero?'), ...s.rolls] }))],
  ['a face past the last', json((s) => ({ ...s, rolls: [roll(faces + 1, 'too high?'), ...s.rolls] }))],
  ['face 2.5', json((s) => ({ ...s, rolls: [roll(2.5, 'half?'), ...s.rolls] }))],
  ['face as text', json((s) => ({ ...s, rolls: [roll('3', 'text?'), ...s.rolls] }))],
  ['a roll with a field more', json((s) => ({ ...s, rolls: [{ ...roll(3, 'more?'), x: 1 }, ...s.rolls] }))],
  ['a roll not an object', json((s) => ({ ...s, rolls: [null, ...s.rolls] }))],
  ['a question over 240', json((s) => ({ ...s, rolls: [roll(3, 'y'.repeat(QUESTION_LIMIT + 1)), ...s.rolls] }))],
  ['a question of two lines', json((s) => ({ ...s, rolls: [roll(3, 'one\ntwo'), ...s.rolls] }))],
  ['a question with a NUL', json((s) => ({ ...s, rolls: [roll(3, 'cut\u0000here'), ...s.rolls] }))],
  ['a question not text', json((s) => ({ ...s, rolls: [roll(3, 42), ...s.rolls] }))],
  ['a rolling roll without its question', json((s) => ({ ...s, rolling: { face: 4 } }))],
  ['a rolling roll of a face past the last', json((s) => ({ ...s, rolling: roll(faces + 1, 'x') }))],
  ['sound 2', json((s) => ({ ...s, sound: 2 }))],
  ['sound as true', json((s) => ({ ...s, sound: true }))],
  ['a typed question over 240', json((s) => ({ ...s, question: 'z'.repeat(QUESTION_LIMIT + 1) }))],
  ['a typed question not text', json((s) => ({ ...s, question: null }))],
];

test('stored values that are no session of the page give a clean start, with no error', () =>
  suite.with({ initScripts: INIT }, async (page) => {
    await page.evaluate(() => sessionStorage.clear());
    await reload(page);
    const clean = await shown(page);
    const core = await readCore(page);
    assert.equal(clean.history, core.placeholder);
    assert.equal(clean.sound, SOUND_OFF);
    // The session as written is restored whole: each case below differs from it in one thing.
    await page.evaluate(([key, value]) => sessionStorage.setItem(key, value), [KEY, json((s) => s)]);
    await reload(page);
    const good = await shown(page);
    assert.equal(good.history, `20 - ${labelOf(19)}   |   Newest?\n1 - ${labelOf(0)}   |   ${UNSPOKEN}\n`);
    assert.deepEqual([good.sound, good.question], [SOUND_ON, 'typed']);
    const bad = badSessions(core);
    for (const [name, raw] of bad) {
      await page.evaluate(([key, value]) => sessionStorage.setItem(key, value), [KEY, raw]);
      await reload(page);
      const seen = await shown(page);
      assert.deepEqual(seen, clean, `${name}: not a clean start`);
      const kept = await page.evaluate((key) => sessionStorage.getItem(key), KEY);
      assert.ok(kept === null || JSON.parse(kept).rolls.length === 0, `${name}: left in storage: ${kept?.slice(0, 80)}`);
    }
    console.log(`${bad.length} stored values refused, each with a clean start and no error event`);
  }));

// At its limits a stored session is still one: as many rolls as the history
// holds, questions of 240 characters, the first face and the last, a roll
// that was tumbling (which then takes the top line and pushes the oldest out).
test('a session at its limits is restored whole', () =>
  suite.with({ initScripts: INIT }, async (page) => {
    const { capacity, faces } = await readCore(page);
    const face = (i) => 1 + (i % faces);
    const question = (i) => `${i}`.padEnd(QUESTION_LIMIT, '.');
    const rolls = Array.from({ length: capacity }, (_, i) => roll(face(i), question(i)));
    const stored = JSON.stringify({ ...BASE, rolls, rolling: roll(faces, 'Was tumbling?'), question: 'q'.repeat(QUESTION_LIMIT) });
    await page.evaluate(([key, value]) => sessionStorage.setItem(key, value), [KEY, stored]);
    await reload(page);
    const seen = await shown(page);
    const lines = seen.history.split('\n');
    assert.equal(lines.pop(), '');
    assert.equal(lines.length, capacity);
    assert.equal(lines[0], `${faces} - ${labelOf(faces - 1)}   |   Was tumbling?`);
    assert.equal(lines[1], `1 - ${labelOf(0)}   |   ${question(0)}`);
    const kept = capacity - 2;
    assert.equal(lines[capacity - 1], `${face(kept)} - ${labelOf(face(kept) - 1)}   |   ${question(kept)}`);
    assert.equal(seen.question, 'q'.repeat(QUESTION_LIMIT));
    assert.deepEqual(seen.errors, []);
    // What the page keeps now is the session as restored, the tumbling roll recorded.
    const keeps = JSON.parse(await page.evaluate((key) => sessionStorage.getItem(key), KEY));
    assert.deepEqual([keeps.rolls.length, keeps.rolls[0], keeps.rolling], [capacity, roll(faces, 'Was tumbling?'), null]);
  }));

// More rolls than the history holds, rolled by the page itself: what it
// stores holds exactly the history's capacity, the newest first, before a
// reload and after it, after one more roll and after a reload mid-roll. The
// page trims its stored record to the capacity on its own, beside the core.
test('more rolls than the history holds: the stored record keeps exactly its capacity, across reloads', () =>
  suite.with({ initScripts: [FORCED_FACES, MANUAL_TICKS, ERRORS] }, async (page) => {
    const capacity = await page.evaluate(async () => (await import('./core.js')).values.HISTORY_CAPACITY);
    assert.equal(capacity, 20, "the history's capacity");
    // Rolls by hand: the core's 28 ticks run at once.
    const rollMany = (list, end = true) => page.evaluate(async ([rolls, finish]) => {
      for (const [face, question] of rolls) {
        document.getElementById('question').value = question;
        window.__nextFaces.push(face);
        document.getElementById('roll').click();
        for (let t = 0; t < 28 && (finish || rolls.at(-1)[1] !== question); t++) window.__tick();
      }
    }, [list, end]);
    const stored = () => page.evaluate((key) => JSON.parse(sessionStorage.getItem(key)), KEY);
    const { faces } = await readCore(page);
    const rollOf = (i) => [i % faces, `roll ${i}`];
    const newest = (last, n = capacity) => Array.from({ length: n }, (_, k) => {
      const [face, question] = rollOf(last - k);
      return { face: face + 1, question };
    });
    const shownLines = async () => (await shown(page)).history.split('\n').filter((l) => l !== '');
    const rolled = Array.from({ length: capacity + 3 }, (_, i) => rollOf(i));
    await rollMany(rolled);
    const before = await stored();
    assert.equal(before.rolls.length, capacity, `${rolled.length} rolls stored as ${before.rolls.length}`);
    assert.deepEqual(before.rolls, newest(rolled.length - 1), 'the stored rolls: the newest, newest first');
    assert.equal(before.rolling, null);
    const lines = await shownLines();
    await reload(page);
    const after = await stored();
    assert.equal(after.rolls.length, capacity, `after a reload, ${after.rolls.length} stored`);
    assert.deepEqual(after.rolls, before.rolls, 'after a reload, the stored rolls');
    assert.deepEqual(await shownLines(), lines, 'the history shown after a reload');
    // One more, and a reload mid-roll: the tumbling roll kept, the oldest gone.
    await rollMany([rollOf(rolled.length)]);
    assert.deepEqual((await stored()).rolls, newest(rolled.length), 'after one more roll');
    await rollMany([rollOf(rolled.length + 1)], false);
    const tumbling = await stored();
    assert.equal(tumbling.rolls.length, capacity, `mid-roll, ${tumbling.rolls.length} stored`);
    assert.deepEqual(tumbling.rolling, newest(rolled.length + 1, 1)[0], 'the tumbling roll');
    await reload(page);
    const restored = await stored();
    assert.equal(restored.rolls.length, capacity, `after a reload mid-roll, ${restored.rolls.length} stored`);
    assert.deepEqual(restored.rolls, newest(rolled.length + 1), 'after a reload mid-roll');
    assert.equal((await shownLines()).length, capacity, 'history lines after a reload mid-roll');
    await reload(page);
    assert.deepEqual(await stored(), restored, 'after a second reload');
    assert.deepEqual((await shown(page)).errors, []);
  }));

// The session lives in this tab only: no cookie, nothing in localStorage, and
// another tab of the same browser starts clean. Where storage is refused the
// page works on, keeping nothing.
test('nothing is kept beyond the tab, and a page without storage works on', async () => {
  await suite.with({ initScripts: INIT }, async (page, session) => {
    await rollFace(page, 5, 'Only here?');
    await page.locator('#sound').click();
    const other = await session.context.newPage();
    await other.goto(suite.server.url);
    await waitForFirstFrame(other);
    assert.equal(await other.locator('#history').inputValue(), (await readCore(other)).placeholder, 'another tab has the session');
    assert.equal((await other.locator('#sound').textContent()).trim(), SOUND_OFF);
    await other.close();
    assert.deepEqual(await session.context.cookies(), [], 'cookies');
    assert.equal(await page.evaluate(() => [document.cookie, localStorage.length].join('|')), '|0', 'cookie or localStorage');
    const state = await session.context.storageState();
    assert.deepEqual(state.origins.flatMap((o) => o.localStorage), [], 'localStorage of any origin');
    assert.deepEqual(await page.evaluate(() => Object.keys(sessionStorage)), [KEY], 'what the tab keeps');
  });
  const REFUSED = () => {
    Object.defineProperty(window, 'sessionStorage', { get() { throw new DOMException('refused', 'SecurityError'); } });
  };
  await suite.with({ initScripts: [...INIT, REFUSED] }, async (page) => {
    const line = await rollFace(page, 3, 'Without storage?');
    assert.equal(line, `4 - ${labelOf(3)}   |   Without storage?`);
    await page.locator('#sound').click();
    await reload(page);
    const seen = await shown(page);
    assert.deepEqual([seen.history, seen.sound, seen.errors], [(await readCore(page)).placeholder, SOUND_OFF, []]);
  });
});
