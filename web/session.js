// The session kept across a reload of its tab: a phone that discards a tab in
// the background, or the user's own reload, brings the page back with its
// history, its latest result, the sound setting and the typed question. It is
// kept in the tab's sessionStorage, which ends with the tab: nothing is kept
// anywhere else, and no cookie or localStorage is used.
//
// A roll under way is kept from its draw on, face and question together: a
// reload while it tumbles completes it with the face it drew, so a reload can
// neither take back an answer already decided nor record half of one.
import { wasm, values, readText, writeText } from './core.js';

const KEY = 'kestrane-oracle-session';
const VERSION = 1;
// Far above any session the page writes (21 questions of 240 characters, each
// escaped at worst to six), far below what could slow a start.
const MOST_CHARS = 40000;
const KEYS = ['v', 'rolls', 'rolling', 'sound', 'question'];

// A question as the question box could hold it: a string within its limit,
// on one line, with no NUL to end the core's text early.
const isText = (s) => typeof s === 'string' && s.length <= values.QUESTION_LIMIT && !/[\0\r\n]/.test(s);

const isRoll = (r) => r !== null && typeof r === 'object' && !Array.isArray(r) &&
  Object.keys(r).length === 2 && Number.isInteger(r.face) && r.face >= 1 && r.face <= values.FACE_COUNT &&
  isText(r.question);

// The stored session, or null for anything missing, corrupt, of another
// version or over its size.
export function parseSession(raw) {
  if (typeof raw !== 'string' || raw.length > MOST_CHARS) return null;
  let s;
  try {
    s = JSON.parse(raw);
  } catch {
    return null;
  }
  if (s === null || typeof s !== 'object' || Array.isArray(s) || s.v !== VERSION) return null;
  const keys = Object.keys(s);
  if (keys.length !== KEYS.length || !KEYS.every((k) => keys.includes(k))) return null;
  if (!Array.isArray(s.rolls) || s.rolls.length > values.HISTORY_CAPACITY || !s.rolls.every(isRoll)) return null;
  if (s.rolling !== null && !isRoll(s.rolling)) return null;
  if (s.sound !== 0 && s.sound !== 1) return null;
  if (!isText(s.question)) return null;
  return s;
}

// Storage may be refused (a private mode, a policy, a full quota): the page
// then keeps nothing and works on.
function storage() {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export function createSession(question) {
  // Newest first, as the history shows them (what it holds, and no more);
  // faces as users see them, from 1.
  let rolls = [];
  let rolling = null;

  function save() {
    const data = { v: VERSION, rolls, rolling, sound: wasm.oracle_sound_on(), question: question.value };
    try {
      storage()?.setItem(KEY, JSON.stringify(data));
    } catch {
      // Not kept: the session still runs.
    }
  }

  // Puts the stored session back into the core before the first frame.
  function restore() {
    let raw = null;
    try {
      raw = storage()?.getItem(KEY) ?? null;
    } catch {
      raw = null;
    }
    const s = parseSession(raw);
    if (!s) {
      // Whatever was there is no session of this page: start clean.
      if (raw !== null) {
        try { storage()?.removeItem(KEY); } catch { /* nothing kept either way */ }
      }
      return false;
    }
    rolls = s.rolling ? [s.rolling, ...s.rolls].slice(0, values.HISTORY_CAPACITY) : s.rolls;
    rolling = null;
    const buffer = wasm.oracle_restore_question();
    for (const r of [...rolls].reverse()) {
      writeText(buffer, values.QUESTION_LIMIT + 1, r.question);
      wasm.oracle_restore_roll(r.face - 1);
    }
    if (s.sound !== wasm.oracle_sound_on()) wasm.oracle_toggle_sound();
    // A question the browser kept itself stays.
    if (question.value === '') question.value = s.question;
    save();
    return true;
  }

  // A roll has drawn its face: it is kept from now on.
  function rollStarted() {
    rolling = { face: wasm.oracle_face() + 1, question: readText(wasm.oracle_roll_question(), -1) };
    save();
  }

  function rollEnded() {
    if (rolling) rolls = [rolling, ...rolls].slice(0, values.HISTORY_CAPACITY);
    rolling = null;
    save();
  }

  // Everything else is kept as it changes.
  function listen() {
    question.addEventListener('input', save);
  }

  return { restore, save, rollStarted, rollEnded, listen };
}
