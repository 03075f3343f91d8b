// The three states of the page (waiting, rolling, showing a result), what each
// shows in the controls and the live region, and pictures of each.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, outFile, DEFAULT_VIEWPORT, waitUntil, APP_VERSION } from './harness.mjs';
import { DRAWING, takeDrawing } from './recorder.mjs';
import { RECORD_INTERVALS } from './init-scripts.mjs';
import {
  startWatch, readWatch, readHistory, expectLine, rollDisabled, waitRollDone,
  waitRollStarted, canvasDigest, activeId, HOLDABLE_TICKS, screenShowsCanvas,
} from './page.mjs';
import {
  TITLE, ROLL_CAPTION, SOUND_OFF, HISTORY_PLACEHOLDER, QUESTION_LIMIT,
  spokenResult,
} from './oracle-texts.mjs';

const suite = oracleSuite();

// The live region after a finished roll, as the core words it for both platforms.
const announcement = spokenResult;
const coreSpoken = (page) => page.evaluate(async () => {
  const { readText, wasm } = await import('./core.js');
  return readText(wasm.oracle_spoken_answer(), -1);
});

async function accessibleName(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    return nodes[0]?.name?.value ?? '';
  } finally {
    await cdp.detach();
  }
}

test('waiting: title, controls, placeholder and names before the first roll; the screen shows the canvas', () =>
  suite.with({}, async (page) => {
    assert.equal(await page.title(), TITLE);
    assert.equal((await page.locator('#roll').textContent()).trim(), ROLL_CAPTION);
    assert.equal((await page.locator('#sound').textContent()).trim(), SOUND_OFF);
    assert.equal(await rollDisabled(page), false);
    assert.equal(await page.locator('#history').inputValue(), HISTORY_PLACEHOLDER);
    assert.equal(await page.locator('#question').inputValue(), '');
    const attrs = await page.evaluate(() => {
      const q = document.getElementById('question'), h = document.getElementById('history');
      const a = document.getElementById('announce');
      return {
        maxLength: q.maxLength, readOnly: h.readOnly, historyTab: h.tabIndex,
        role: a.getAttribute('role'), live: a.getAttribute('aria-live'), atomic: a.getAttribute('aria-atomic'),
        busy: a.getAttribute('aria-busy'), said: a.textContent,
        errorOpen: document.getElementById('error').open,
      };
    });
    // The history box is a Tab stop; the region holds the waiting sentence from the load.
    assert.deepEqual(attrs, {
      maxLength: QUESTION_LIMIT, readOnly: true, historyTab: 0, role: 'status', live: 'polite', atomic: 'true',
      busy: null, said: await coreSpoken(page), errorOpen: false,
    });
    assert.match(attrs.said, /^Fate is waiting\. /);
    // No control has the focus at start, so Space rolls at once.
    assert.equal(await activeId(page), 'BODY');
    for (const id of ['#question', '#roll', '#sound', '#history']) {
      assert.notEqual(await accessibleName(page, id), '', `${id} has no accessible name`);
    }
    assert.equal(await accessibleName(page, '#roll'), ROLL_CAPTION);
    await screenShowsCanvas(page, outFile('web-waiting.png'));
  }));

test('rolling then result: button disabled for about 1260 ms, die tumbling, line, live region; the screen shows the canvas', () =>
  suite.with({ initScripts: [HOLDABLE_TICKS] }, async (page) => {
    await startWatch(page);
    const still = await canvasDigest(page);
    await page.keyboard.press('Space');
    await waitRollStarted(page);
    // Mid-roll (five ticks in, however late they come) the die moves from
    // one tick to the next.
    await waitUntil(page, () => window.__ticksRun >= 5, null, { what: 'five ticks of the roll' });
    assert.equal(await rollDisabled(page), true);
    const a = await canvasDigest(page);
    // Held while the screen is taken, so that it shows a frame the canvas still has.
    await page.evaluate(() => { window.__holdTicks = true; });
    await screenShowsCanvas(page, outFile('web-rolling.png'));
    const held = await page.evaluate(() => { window.__holdTicks = false; return window.__ticksRun; });
    // The next tick, and the frame it asks for painted.
    await waitUntil(page, (n) => window.__ticksRun > n, held, { what: 'the next tick' });
    let b = await canvasDigest(page);
    for (const end = Date.now() + 5000; b === a && Date.now() < end; b = await canvasDigest(page)) {
      await new Promise((r) => setTimeout(r, 20));
    }
    assert.notEqual(a, still, 'the canvas did not change when the roll started');
    assert.notEqual(a, b, 'the die did not move between two ticks');
    await waitRollDone(page, 1);
    const { rolls } = await readWatch(page);
    assert.equal(rolls.length, 1);
    console.log(`one roll: ${rolls[0].ms.toFixed(0)} ms with the button disabled`);

    const lines = await readHistory(page);
    assert.equal(lines.length, 1);
    const { face } = expectLine(lines[0], '');
    assert.equal((await page.locator('#announce').textContent()).trim(), announcement(face));
    assert.equal(await page.locator('#announce').textContent(), await coreSpoken(page),
      "the live region does not say the core's words");
    // Hidden while it holds the result (empty, any style would take no room): a
    // box of at most one pixel that clips the text.
    const region = await page.locator('#announce').evaluate((a) => {
      const r = a.getBoundingClientRect();
      return { area: r.width * r.height, overflow: getComputedStyle(a).overflow };
    });
    assert.ok(region.area <= 1, `the live region takes ${region.area} square px on the page`);
    assert.equal(region.overflow, 'hidden', 'the live region lets its text out of its box');
    // At rest the picture stays as it is: nothing animates between rolls.
    const rest = await canvasDigest(page);
    await page.waitForTimeout(300);
    assert.equal(await canvasDigest(page), rest, 'the canvas changed after the roll had finished');
    await screenShowsCanvas(page, outFile('web-result.png'));

    // A second roll: the announcement follows the new result.
    await page.locator('#roll').click();
    await waitRollDone(page, 2);
    const second = expectLine((await readHistory(page))[0], '');
    assert.equal((await page.locator('#announce').textContent()).trim(), announcement(second.face));
  }));

test('the canvas is the viewport, its backing store at the device pixel ratio', async () => {
  for (const deviceScaleFactor of [1, 2]) {
    await suite.with({ deviceScaleFactor }, async (page) => {
      const size = await page.evaluate(() => {
        const f = document.getElementById('frame'), r = f.getBoundingClientRect();
        return { w: f.width, h: f.height, cssW: r.width, cssH: r.height, dpr: devicePixelRatio };
      });
      assert.deepEqual(size, {
        w: DEFAULT_VIEWPORT.width * deviceScaleFactor, h: DEFAULT_VIEWPORT.height * deviceScaleFactor,
        cssW: DEFAULT_VIEWPORT.width, cssH: DEFAULT_VIEWPORT.height, dpr: deviceScaleFactor,
      });
    });
  }
});

// The page's policy as intended, directive by directive: its own origin for
// what it loads, WebAssembly compiled but no eval, and nothing else at all.
const POLICY = {
  'default-src': ["'self'"],
  'script-src': ["'self'", "'wasm-unsafe-eval'"],
  'style-src': ["'self'"],
  'img-src': ["'self'"],
  'font-src': ["'none'"],
  'connect-src': ["'self'"],
  'manifest-src': ["'self'"],
  'worker-src': ["'self'"],
  'object-src': ["'none'"],
  'base-uri': ["'none'"],
  'form-action': ["'none'"],
};

// What each directive must refuse, tried in the page, and the directive the
// browser names for it. Directives not in the policy fall back to default-src.
const ELSEWHERE = 'http://127.0.0.2:9';
const PROBES = [
  ['script-src-elem', 'a script from elsewhere', (e) => { const s = document.createElement('script'); s.src = `${e}/x.js`; document.head.append(s); }],
  ['script-src-elem', 'an inline script', () => { const s = document.createElement('script'); s.textContent = 'window.__ran = 1'; document.head.append(s); }],
  ['script-src-attr', 'an inline event handler', () => { const d = document.createElement('div'); d.setAttribute('onclick', 'window.__ran = 2'); document.body.append(d); d.click(); d.remove(); }],
  // From a timer: the test's own evaluation may eval, the page's script may not.
  ['script-src', 'eval', () => { setTimeout(() => { try { (0, window.eval)('window.__ran = 3'); } catch { /* refused */ } }); }],
  ['style-src-elem', 'a stylesheet from elsewhere', (e) => { const l = document.createElement('link'); l.rel = 'stylesheet'; l.href = `${e}/x.css`; document.head.append(l); }],
  ['style-src-elem', 'an inline style element', () => { const s = document.createElement('style'); s.textContent = 'body { --ran: 4; }'; document.head.append(s); }],
  ['style-src-attr', 'a style attribute', () => { const d = document.createElement('div'); d.setAttribute('style', '--ran: 5'); document.body.append(d); d.remove(); }],
  ['img-src', 'an image from elsewhere', (e) => { const i = new Image(); i.src = `${e}/x.png`; }],
  ['img-src', 'a data: image', () => { const i = new Image(); i.src = 'data:image/gif;base64,R0lGODlhAQABAAAAACw='; }],
  ['font-src', 'a font of its own origin', () => { new FontFace('probe', 'url(icons/kestrane-16.png)').load().catch(() => {}); }],
  ['connect-src', 'a fetch elsewhere', (e) => { fetch(`${e}/`).catch(() => {}); }],
  ['connect-src', 'a web socket', () => { try { new WebSocket('ws://127.0.0.2:9/'); } catch { /* refused */ } }],
  ['worker-src', 'a worker from a blob', () => { try { new Worker(URL.createObjectURL(new Blob([''], { type: 'text/javascript' }))); } catch { /* refused */ } }],
  ['object-src', 'an object', () => { const o = document.createElement('object'); o.data = 'icons/kestrane-16.png'; o.type = 'image/png'; document.body.append(o); }],
  ['base-uri', 'a base element', () => { const b = document.createElement('base'); b.href = '/elsewhere/'; document.head.append(b); }],
  ['form-action', 'a form sent', () => { const f = document.createElement('form'); f.action = '/'; f.method = 'get'; document.body.append(f); f.submit(); }],
  ['frame-src', 'a frame from elsewhere', (e) => { const f = document.createElement('iframe'); f.src = `${e}/`; document.body.append(f); }],
  ['media-src', 'a sound from elsewhere', (e) => { const a = document.createElement('audio'); a.src = `${e}/x.ogg`; a.preload = 'auto'; document.body.append(a); }],
];

test('the content security policy is the intended one, directive by directive, and the browser holds the page to each', () =>
  suite.with({ allowConsole: [/Content Security Policy/, /Refused to/] }, async (page, session) => {
    // One policy, in the page (the server sends none), parsed as the browser parses it.
    const metas = await page.evaluate(() => Array.from(
      document.querySelectorAll('meta[http-equiv="Content-Security-Policy" i]'), (m) => m.content));
    assert.equal(metas.length, 1, 'policies in the page');
    const header = (await page.request.get(suite.server.url)).headers()['content-security-policy'];
    assert.equal(header, undefined, 'a policy sent by the server as well');
    const policy = {};
    for (const part of metas[0].split(';').map((d) => d.trim()).filter(Boolean)) {
      const [name, ...sources] = part.split(/\s+/);
      assert.ok(!(name.toLowerCase() in policy), `${name} given twice`);
      policy[name.toLowerCase()] = sources.sort();
    }
    for (const name of new Set([...Object.keys(POLICY), ...Object.keys(policy)])) {
      assert.deepEqual(policy[name], POLICY[name] && [...POLICY[name]].sort(), `the policy's ${name}`);
    }
    // Set before the page's first script, so it covers every one of them.
    const firstScript = await page.evaluate(() => {
      const all = Array.from(document.head.children);
      return [all.findIndex((e) => e.matches('meta[http-equiv="Content-Security-Policy" i]')),
        all.findIndex((e) => e.matches('script, link[rel=modulepreload], link[rel=preload], link[rel=stylesheet]'))];
    });
    assert.ok(firstScript[0] >= 0 && firstScript[0] < firstScript[1], `the policy comes after what it covers: ${firstScript}`);

    // Each probe alone, run as the page's own script, and the directive the browser names.
    await page.evaluate(() => {
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (v) => window.__violations.push(v.effectiveDirective));
    });
    const refused = [];
    for (const [, what, probe] of PROBES) {
      await page.evaluate(() => { window.__violations = []; });
      await page.evaluate(probe, ELSEWHERE);
      const seen = await waitUntil(page, () => window.__violations.length > 0 && window.__violations, null,
        { timeout: 2000 }).catch(() => ['allowed']);
      refused.push([what, [...new Set(seen)].join(' ')]);
    }
    assert.deepEqual(refused, PROBES.map(([directive, what]) => [what, directive]), 'what the browser refused, and under which directive');
    assert.equal(await page.evaluate(() => window.__ran), undefined, 'a refused script ran');
  }));

// Records the start of every sound the page schedules, in page time.
const RECORD_BEEPS = () => {
  window.__beeps = [];
  const start = AudioScheduledSourceNode.prototype.start;
  AudioScheduledSourceNode.prototype.start = function recordedStart(...args) {
    window.__beeps.push(performance.now());
    return start.apply(this, args);
  };
};

test('with sound on a roll beeps four times, evenly, before it ends; switched off it stops at once', () =>
  suite.with({ initScripts: [RECORD_BEEPS] }, async (page) => {
    const rollTimes = async () => {
      await startWatch(page);
      await page.locator('#roll').click();
      await waitRollStarted(page);
      await waitRollDone(page, (await readHistory(page)).length + 1);
      const { events } = await readWatch(page);
      return [events[1].t, events[2].t];
    };
    await rollTimes();
    assert.deepEqual(await page.evaluate(() => window.__beeps), [], 'a roll with sound off beeped');

    await page.locator('#sound').click();
    assert.equal((await page.locator('#sound').textContent()).trim(), 'Sound: On');
    const [start, end] = await rollTimes();
    const beeps = await page.evaluate(() => window.__beeps.splice(0));
    assert.equal(beeps.length, 4, `${beeps.length} beeps in one roll`);
    // Ticks 6, 12, 18 and 24 of 28: six ticks apart, the last four ticks before the end.
    const gaps = beeps.slice(1).map((t, i) => t - beeps[i]);
    assert.ok(beeps[0] > start && beeps[3] < end, 'a beep outside the roll');
    assert.ok(gaps.every((g) => g > 150), `beeps ${gaps.map((g) => g.toFixed(0))} ms apart`);
    assert.ok(end - beeps[3] > 100, `the last beep ${(end - beeps[3]).toFixed(0)} ms before the end`);
    console.log(`beeps at ${beeps.map((t) => (t - start).toFixed(0)).join(', ')} ms of a ${(end - start).toFixed(0)} ms roll`);

    // Switched off right after the first beep: no more in that roll.
    await page.locator('#roll').click();
    await waitUntil(page, () => window.__beeps.length > 0, null, { timeout: 5000, interval: 5 });
    await page.locator('#sound').click();
    await waitRollDone(page, 3);
    assert.equal((await page.evaluate(() => window.__beeps.splice(0))).length, 1, 'beeps after sound off');

    await rollTimes();
    assert.deepEqual(await page.evaluate(() => window.__beeps), [], 'a roll after sound off beeped');
  }));

// Records the audio graph the page builds: every node it makes, each setting
// and scheduled change of their parameters, each connection, start and stop.
const RECORD_AUDIO_GRAPH = () => {
  const log = window.__audioLog = [];
  const ids = new WeakMap();
  const params = new WeakMap();
  let next = 0;
  const idOf = (o) => (o instanceof AudioDestinationNode ? 'destination' : ids.get(o) ?? params.get(o)?.join('.') ?? 'unrecorded');
  const kinds = [['createOscillator', 'oscillator', ['frequency', 'detune']], ['createGain', 'gain', ['gain']],
    ['createBiquadFilter', 'filter', ['frequency', 'detune', 'Q', 'gain']], ['createConstantSource', 'constant', ['offset']],
    ['createBufferSource', 'buffer', ['playbackRate', 'detune']], ['createDelay', 'delay', ['delayTime']],
    ['createStereoPanner', 'panner', ['pan']], ['createDynamicsCompressor', 'compressor', []], ['createWaveShaper', 'shaper', []]];
  for (const [method, kind, names] of kinds) {
    const real = BaseAudioContext.prototype[method];
    BaseAudioContext.prototype[method] = function recorded(...args) {
      const node = real.apply(this, args);
      const id = `${kind}${next++}`;
      ids.set(node, id);
      for (const n of names) params.set(node[n], [id, n]);
      log.push({ op: 'create', id, kind, args, rate: this.sampleRate });
      return node;
    };
  }
  const wrap = (proto, name, entry) => {
    const real = proto[name];
    proto[name] = function recorded(...args) {
      log.push({ ...entry(this, args), args });
      return real.apply(this, args);
    };
  };
  for (const m of ['setValueAtTime', 'linearRampToValueAtTime', 'exponentialRampToValueAtTime', 'setTargetAtTime',
    'setValueCurveAtTime', 'cancelScheduledValues', 'cancelAndHoldAtTime']) {
    wrap(AudioParam.prototype, m, (p) => ({ op: 'param', id: idOf(p), method: m }));
  }
  const value = Object.getOwnPropertyDescriptor(AudioParam.prototype, 'value');
  Object.defineProperty(AudioParam.prototype, 'value', { ...value, set(v) {
    log.push({ op: 'param', id: idOf(this), method: 'value', args: [v] });
    value.set.call(this, v);
  } });
  const type = Object.getOwnPropertyDescriptor(OscillatorNode.prototype, 'type');
  Object.defineProperty(OscillatorNode.prototype, 'type', { ...type, set(v) {
    log.push({ op: 'type', id: idOf(this), args: [v] });
    type.set.call(this, v);
  } });
  wrap(OscillatorNode.prototype, 'setPeriodicWave', (n) => ({ op: 'unreplayable', id: idOf(n) }));
  wrap(AudioNode.prototype, 'connect', (n, [to]) => ({ op: 'connect', id: idOf(n), to: idOf(to) }));
  wrap(AudioNode.prototype, 'disconnect', (n) => ({ op: 'disconnect', id: idOf(n) }));
  wrap(AudioScheduledSourceNode.prototype, 'start', (n) => ({ op: 'start', id: idOf(n) }));
  wrap(AudioScheduledSourceNode.prototype, 'stop', (n) => ({ op: 'stop', id: idOf(n) }));
};

// Each beep's graph (an oscillator and what it feeds) built again in an offline
// context of the page's rate and times, and rendered; 400 ms of it, from 50 ms
// before it starts: once as it is, the samples
// the beep makes, and once with a constant 1 in place of the oscillator, which
// gives the loudness the rest of the graph puts on it, sample by sample.
const renderBeeps = (page) => page.evaluate(async () => {
  const log = window.__audioLog.slice();
  const render = async (mine, from, envelope) => {
    const rate = mine[0].rate;
    const offline = new OfflineAudioContext(1, Math.ceil(rate * (from + 0.4)), rate);
    const nodes = {};
    const node = (id) => (id === 'destination' ? offline.destination : nodes[id.split('.')[0]]);
    const param = (id) => { const [n, p] = id.split('.'); return nodes[n][p]; };
    const make = { oscillator: 'createOscillator', gain: 'createGain', filter: 'createBiquadFilter',
      constant: 'createConstantSource', buffer: 'createBufferSource', delay: 'createDelay',
      panner: 'createStereoPanner', compressor: 'createDynamicsCompressor', shaper: 'createWaveShaper' };
    for (const e of mine) {
      const source = envelope && e.id.split('.')[0] === mine[0].id;
      if (e.op === 'create') nodes[e.id] = source ? offline.createConstantSource() : offline[make[e.kind]](...e.args);
      else if (source && (e.op === 'type' || e.op === 'param')) continue;
      else if (e.op === 'type') nodes[e.id].type = e.args[0];
      else if (e.op === 'connect') node(e.id).connect(e.to.includes('.') ? param(e.to) : node(e.to));
      else if (e.op === 'start' || e.op === 'stop') nodes[e.id][e.op](e.args[0] ?? 0);
      else if (e.method === 'value') param(e.id).value = e.args[0];
      else if (e.method === 'setTargetAtTime') param(e.id).setTargetAtTime(e.args[0], e.args[1], e.args[2]);
      else if (e.method === 'setValueCurveAtTime') param(e.id).setValueCurveAtTime(e.args[0], e.args[1], e.args[2]);
      else if (e.method.startsWith('cancel')) param(e.id)[e.method](e.args[0]);
      else param(e.id)[e.method](e.args[0], e.args[1]);
    }
    return Array.from((await offline.startRendering()).getChannelData(0).slice(Math.floor(from * rate)));
  };
  const beeps = [];
  for (const source of log.filter((e) => e.op === 'create' && e.kind === 'oscillator')) {
    const graph = new Set([source.id]);
    for (let grew = true; grew;) {
      grew = false;
      for (const e of log) {
        if (e.op === 'connect' && graph.has(e.id) && e.to !== 'destination' && !graph.has(e.to.split('.')[0])) {
          graph.add(e.to.split('.')[0]);
          grew = true;
        }
      }
    }
    const mine = log.filter((e) => graph.has(e.id.split('.')[0]));
    const start = mine.find((e) => e.op === 'start');
    const bad = mine.filter((e) => e.op === 'unreplayable' || e.op === 'disconnect' || e.id === 'unrecorded');
    if (!start || bad.length) { beeps.push({ error: `cannot replay: ${JSON.stringify(bad.length ? bad : mine)}` }); continue; }
    const from = Math.max(0, (start.args[0] ?? 0) - 0.05);
    beeps.push({ rate: mine[0].rate, samples: await render(mine, from, false), envelope: await render(mine, from, true) });
  }
  return beeps;
});

// What a beep sounds like, from its samples and its loudness alone.
function measureBeep({ samples: x, envelope: env, rate: RATE }) {
  const abs = env.map(Math.abs);
  const peak = Math.max(...abs);
  const first = abs.findIndex((v) => v > 0);
  const last = abs.length - 1 - [...abs].reverse().findIndex((v) => v > 0);
  const top = abs.indexOf(peak);
  // The pitch, by zero crossings while it is loud (above -40 dB of its peak).
  const loud = abs.map((v) => v > peak / 100);
  const loudFirst = loud.indexOf(true);
  const loudLast = loud.lastIndexOf(true);
  let crossings = 0;
  for (let i = loudFirst + 1; i <= loudLast; i++) if ((x[i - 1] < 0) !== (x[i] < 0)) crossings++;
  // The waveform with the loudness taken out, over the 5 ms after the peak:
  // a sine's RMS is 0.707 of its peak, a square's 1, a triangle's 0.577.
  const wave = x.slice(top, top + RATE / 200).map((v, i) => v / abs[top + i]);
  const rms = Math.sqrt(wave.reduce((a, v) => a + v * v, 0) / wave.length);
  return {
    hz: crossings / 2 / ((loudLast - loudFirst) / RATE),
    peak,
    ms: ((last - first + 1) / RATE) * 1000,
    riseMs: ((top - first) / RATE) * 1000,
    sine: rms / Math.max(...wave.map(Math.abs)),
    // No click: it begins and ends, over a millisecond each, far below its peak.
    edges: Math.max(...abs.slice(first, first + RATE / 1000), ...abs.slice(last + 1 - RATE / 1000, last + 1)) / peak,
    // What reaches the speakers is the waveform at that loudness.
    outside: Math.max(...x.map((v, i) => Math.abs(v) - abs[i])),
  };
}

test('a beep is an 880 Hz sine of 100 ms peaking at 0.2, rising in 10 ms and fading out, with no click', () =>
  suite.with({ initScripts: [RECORD_AUDIO_GRAPH] }, async (page) => {
    await page.locator('#sound').click();
    await page.locator('#roll').click();
    await waitRollStarted(page);
    await waitRollDone(page, 1);
    const beeps = await renderBeeps(page);
    assert.equal(beeps.length, 4, 'beeps in one roll');
    for (const [i, b] of beeps.entries()) {
      assert.ok(!b.error, `beep ${i + 1}: ${b.error}`);
      const m = measureBeep(b);
      const shown = Object.entries(m).map(([k, v]) => `${k} ${v.toFixed(3)}`).join(', ');
      console.log(`beep ${i + 1} (at ${b.rate} Hz): ${shown}`);
      assert.ok(Math.abs(m.hz - 880) < 5, `beep ${i + 1}: ${m.hz.toFixed(1)} Hz, not 880`);
      assert.ok(Math.abs(m.peak - 0.2) < 0.001, `beep ${i + 1}: peak ${m.peak.toFixed(4)}, not 0.2`);
      assert.ok(Math.abs(m.ms - 100) < 0.5, `beep ${i + 1}: ${m.ms.toFixed(2)} ms long, not 100`);
      assert.ok(Math.abs(m.riseMs - 10) < 1, `beep ${i + 1}: at its peak after ${m.riseMs.toFixed(2)} ms, not 10`);
      assert.ok(Math.abs(m.sine - Math.SQRT1_2) < 0.02, `beep ${i + 1}: RMS ${m.sine.toFixed(3)} of the peak: not a sine`);
      assert.ok(m.outside < 1e-4, `beep ${i + 1}: ${m.outside} louder than its loudness`);
      assert.ok(m.edges < 0.01, `beep ${i + 1}: starts or ends at ${(m.edges * 100).toFixed(1)} % of its peak: a click`);
    }
  }));

test('a roll is 28 ticks of 45 ms: the period the core asks for, and the page asks of the browser', () =>
  suite.with({ initScripts: [DRAWING, RECORD_INTERVALS] }, async (page) => {
    await page.locator('#roll').click();
    await waitRollDone(page, 1);
    await page.waitForTimeout(200);
    const { timers } = await takeDrawing(page);
    assert.deepEqual(timers.map((t) => [t.op, ...t.args]), [['set_timer', 45], ['kill_timer']], 'the core\'s timer calls');
    const intervals = await page.evaluate(() => window.__intervals);
    assert.deepEqual(intervals.map((i) => [i.ms, i.calls]), [[45, 28]], 'interval timers: [period, ticks]');
  }));

// The footer says how to roll: with keys, Space or Enter (the Windows
// program's painted footer keeps its Space alone); on a screen with neither a
// fine pointer nor hover, a tap.
test('the footer says "Space or Enter to roll", and "Tap Roll" on a touch-only phone', async () => {
  const cases = [
    ['desktop', {}, 'Space or Enter to roll'],
    ['phone', { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, 'Tap Roll'],
  ];
  for (const [name, options, hint] of cases) {
    await suite.with({ ...options, initScripts: [DRAWING] }, async (page) => {
      const { frames } = await takeDrawing(page);
      const footers = frames.flat().filter((c) => c.op === 'gfx_text' && c.text.startsWith('Crafted by'));
      assert.ok(footers.length > 0, `${name}: no footer drawn`);
      const want = `Crafted by Voskari Story Tools  |  voskari.example/oracle  |  ${hint}  |  v${APP_VERSION}`;
      for (const f of footers) assert.equal(f.text, want, `${name}: the footer`);
      console.log(`${name}: the footer says "${hint}"`);
    });
  }
});

// The stylesheet's placeholder font for the controls, changed: the core's
// font must still be what they show.
const OTHER_PLACEHOLDER = ['**/style.css', async (route) => {
  const response = await route.fetch();
  await route.fulfill({ response, body: `${await response.text()}\n#question, #roll, #sound, #history { font: 700 9px monospace; }\n` });
}];

test('the controls look as the core says: both boxes light on dark brown-grey, its font, the roll button greyed while disabled', () =>
  suite.with({ initScripts: [DRAWING], route: OTHER_PLACEHOLDER }, async (page) => {
    const { fonts } = await takeDrawing(page);
    const look = await page.evaluate(async () => {
      const api = await (await import('./oracle.js')).start();
      const style = (id) => {
        const c = getComputedStyle(document.getElementById(id));
        return { color: c.color, background: c.backgroundColor, size: c.fontSize, weight: c.fontWeight, family: c.fontFamily };
      };
      const roll = document.getElementById('roll');
      const enabled = getComputedStyle(roll).color;
      roll.click();
      const disabled = roll.getAttribute('aria-disabled') === 'true' && getComputedStyle(roll).color;
      return {
        font: api.core.oracle_control_font(), enabled, disabled,
        controls: Object.fromEntries(['question', 'roll', 'sound', 'history'].map((id) => [id, style(id)])),
      };
    });
    await waitRollDone(page, 1);
    for (const id of ['question', 'history']) {
      const c = look.controls[id];
      assert.deepEqual([c.color, c.background], ['rgb(240, 235, 225)', 'rgb(37, 34, 30)'], `the ${id} box's text on its background`);
    }
    const spec = fonts[look.font];
    for (const [id, c] of Object.entries(look.controls)) {
      assert.deepEqual([c.size, Number(c.weight), c.family.split(',')[0].replace(/"/g, '')],
        [`${Math.abs(spec.height)}px`, spec.weight, spec.face], `the ${id} control's font`);
    }
    assert.ok(look.disabled, 'the roll button was not disabled by a roll');
    assert.notEqual(look.disabled, look.enabled, `the disabled roll button looks enabled: ${look.enabled}`);
    console.log(`roll button ${look.enabled}, disabled ${look.disabled}; controls in ${look.controls.roll.weight} ${look.controls.roll.size} ${look.controls.roll.family}`);
  }));

// Every audio context the page makes.
const CAPTURE_AUDIO = () => {
  const Real = window.AudioContext;
  window.__audio = [];
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      window.__audio.push(this);
    }
  };
};

test('with sound on, the audio context runs through a roll and rests between rolls', () =>
  suite.with({ initScripts: [CAPTURE_AUDIO, HOLDABLE_TICKS] }, async (page) => {
    const state = () => page.evaluate(() => window.__audio.map((a) => a.state));
    const rests = (what) => waitUntil(page, () => window.__audio.length === 1 && window.__audio[0].state === 'suspended',
      null, { timeout: 3000, what });
    await page.locator('#sound').click();
    await rests('the sound resting once switched on');
    for (let n = 1; n <= 2; n++) {
      // The roll is held until the sound is seen awake.
      await page.evaluate(() => { window.__holdTicks = true; });
      await page.locator('#roll').click();
      await waitUntil(page, () => window.__audio[0].state === 'running', null, { timeout: 3000, what: 'the sound woken by the roll' });
      assert.equal(await rollDisabled(page), true, 'no roll running');
      await page.evaluate(() => { window.__holdTicks = false; });
      await waitRollDone(page, n);
      const ended = Date.now();
      await rests('the sound resting after the roll');
      console.log(`roll ${n}: the audio context suspended ${Date.now() - ended} ms after the roll ended`);
    }
    assert.deepEqual(await state(), ['suspended']);
  }));
