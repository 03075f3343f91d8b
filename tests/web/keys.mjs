// A keyboard player's checks, the same in every engine: a session with
// press(key, modifiers), type(text), click(selector) and evaluate(fn, arg),
// on a fresh page. Real key events from the driver, never events made in the
// page.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { UNSPOKEN } from './oracle-texts.mjs';
import { readCore } from './recorder.mjs';

// What the page holds now: the focus, the history's lines, the question,
// whether a roll is under way (the roll button busy) and the page's errors.
export const look = async (s) => s.evaluate((placeholder) => {
  const v = document.getElementById('history').value;
  const a = document.activeElement;
  return {
    focus: a?.id || a?.tagName || '',
    lines: v === placeholder ? [] : v.split('\n').filter((l) => l !== ''),
    question: document.getElementById('question').value,
    busy: document.getElementById('roll').getAttribute('aria-disabled') === 'true',
    problems: window.__problems,
  };
}, (await readCore(s)).placeholder);

export async function until(s, what, ok, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const now = await look(s);
    if (ok(now)) return now;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${what}: ${JSON.stringify(now)}`);
    await sleep(25);
  }
}

const rolled = (s, n) => until(s, `${n} roll(s) done`, (p) => p.lines.length === n && !p.busy);
const question = (line) => line.slice(line.lastIndexOf('   |   ') + 7);

// From the page's own record: every focus change of the roll button since the
// last call, and every time the document itself took the focus.
const FOCUS_LOG = () => {
  const log = [];
  window.__focusLog = log;
  const roll = document.getElementById('roll');
  roll.addEventListener('blur', () => log.push('roll lost the focus'));
  document.addEventListener('focusin', (e) => { if (e.target === document.body) log.push('the body took the focus'); });
  addEventListener('blur', () => log.push('the window lost the focus'));
};
const takeFocusLog = (s) => s.evaluate(() => window.__focusLog.splice(0));

// Tab from `from` until the focus is on `want`, at most `most` presses; returns
// the stops on the way. The browser's own toolbar, outside the page, shows as
// the body.
async function tabTo(s, want, most, modifiers = []) {
  const seen = [];
  for (let i = 0; i < most; i++) {
    await s.press('Tab', modifiers);
    const { focus } = await look(s);
    seen.push(focus);
    if (focus === want) return seen;
  }
  throw new Error(`${modifiers.join('+')}${modifiers.length ? '+' : ''}Tab never reached ${want}: ${seen}`);
}

export async function keyboardChecks(s, engine) {
  await s.evaluate(FOCUS_LOG);
  let n = 0;
  // 1 and 2: Tab to the roll button, Enter or Space: one roll; the button keeps
  // the focus through it (the document never takes it), and Shift+Tab moves it.
  for (const key of ['Enter', 'Space']) {
    await s.click('#question');
    await s.evaluate(() => { document.getElementById('question').value = ''; });
    await tabTo(s, 'roll', 1);
    await takeFocusLog(s);
    await s.press(key);
    await until(s, `a roll from ${key}`, (p) => p.busy || p.lines.length > n);
    const during = await look(s);
    await rolled(s, ++n);
    const after = await look(s);
    assert.equal(during.focus, 'roll', `${engine}: the focus during a roll by ${key} on the roll button`);
    assert.equal(after.focus, 'roll', `${engine}: the focus after a roll by ${key} on the roll button`);
    assert.equal(question(after.lines[0]), UNSPOKEN, `${engine}: the question of the roll by ${key}`);
    assert.deepEqual(await takeFocusLog(s), [], `${engine}: focus changes during a roll by ${key}`);
    await s.press('Tab', ['Shift']);
    assert.equal((await look(s)).focus, 'question', `${engine}: Shift+Tab after a roll by ${key}`);
    assert.equal((await look(s)).lines.length, n, `${engine}: ${key} rolled more than once`);
  }
  // Space during a roll adds nothing, from the busy roll button or the page;
  // Enter on the busy button neither.
  await s.click('#roll');
  await until(s, 'a roll from a click', (p) => p.busy);
  for (let i = 0; i < 3; i++) {
    await s.press('Space');
    await s.press('Enter');
  }
  await s.evaluate(() => document.activeElement?.blur());
  await s.press('Space');
  const busyStill = (await look(s)).busy;
  await rolled(s, ++n);
  await sleep(300);
  assert.ok(busyStill, `${engine}: the roll ended before the keys were pressed`);
  assert.equal((await look(s)).lines.length, n, `${engine}: keys during a roll rolled again`);
  // 3: Enter in the question box rolls with the typed question; the focus stays.
  await s.click('#question');
  await s.type('Will it rain');
  await s.press('Enter');
  let now = await rolled(s, ++n);
  assert.equal(question(now.lines[0]), 'Will it rain', `${engine}: the question of the roll by Enter`);
  assert.equal(now.focus, 'question', `${engine}: the focus after Enter in the question box`);
  assert.equal(now.question, 'Will it rain', `${engine}: the question box after Enter`);
  // 4: Ctrl+A, then typing, replaces the question.
  await s.press('a', ['Control']);
  await s.type('Does the wolf sleep');
  now = await look(s);
  assert.equal(now.question, 'Does the wolf sleep', `${engine}: Ctrl+A and typing`);
  // 5: Tab reaches the history box after the sound button, then the question
  // box again (through the browser's own toolbar, if it has one); Space on the
  // history box rolls.
  const forward = await tabTo(s, 'history', 3);
  assert.deepEqual(forward, ['roll', 'sound', 'history'], `${engine}: Tab from the question box`);
  const round = await tabTo(s, 'question', 6);
  assert.ok(round.slice(0, -1).every((f) => f === 'BODY' || f === 'HTML'), `${engine}: Tab from the history box went ${round}`);
  await tabTo(s, 'history', 4, ['Shift']);
  await s.press('Space');
  now = await rolled(s, ++n);
  assert.equal(now.focus, 'history', `${engine}: the focus after Space on the history box`);
  assert.equal(question(now.lines[0]), 'Does the wolf sleep', `${engine}: the question of Space on the history box`);
  assert.equal(await s.evaluate(() => document.getElementById('history').readOnly), true);
  return n;
}
