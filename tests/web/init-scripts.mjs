// Scripts the tests run in the page before its own (Playwright's
// addInitScript, puppeteer's evaluateOnNewDocument, or the probe file the
// other engines' harness serves): they stand in for the page's generator and
// its interval timer. Each is a function the browser runs on its own, so all
// it needs is inside it.

// The core's tick: the period the core asks its one timer for (its import
// set_timer), for the scripts that tell the roll's interval from others.
// Defines window.__oracleTickMs() once; null until the core first asks.
export const CORE_TICK = () => {
  if (window.__oracleTickMs) return;
  let tick = null;
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (source, imports, ...rest) {
    const real = imports?.env?.set_timer;
    if (!real) return instantiate.call(this, source, imports, ...rest);
    const env = { ...imports.env, set_timer: (ms, ...a) => { tick = ms; return real(ms, ...a); } };
    return instantiate.call(this, source, { ...imports, env }, ...rest);
  };
  window.__oracleTickMs = () => tick;
};

// Makes crypto.getRandomValues throw while window.__failDraws is set;
// window.__drawCalls counts the calls.
export const FAILING_GENERATOR = () => {
  const real = Crypto.prototype.getRandomValues;
  window.__failDraws = false;
  window.__drawCalls = 0;
  Crypto.prototype.getRandomValues = function getRandomValues(array) {
    window.__drawCalls++;
    if (window.__failDraws) throw new DOMException('injected failure', 'OperationError');
    return real.call(this, array);
  };
};

// Draws the faces asked for: while window.__nextFaces holds numbers, each draw
// takes the next one (a value below 2^32 - 16, so it is never drawn again).
export const FORCED_FACES = () => {
  const real = Crypto.prototype.getRandomValues;
  window.__nextFaces = [];
  Crypto.prototype.getRandomValues = function getRandomValues(array) {
    if (window.__nextFaces.length && array instanceof Uint32Array && array.length === 1) {
      array[0] = window.__nextFaces.shift();
      return array;
    }
    return real.call(this, array);
  };
};

// Holds a roll where it is while window.__holdTicks is set: the page's
// interval timers, which step the roll, skip their calls. window.__ticksRun
// counts the calls let through.
export const HOLDABLE_TICKS = () => {
  const real = window.setInterval;
  window.__holdTicks = false;
  window.__ticksRun = 0;
  window.setInterval = function setInterval(fn, ms, ...args) {
    return real.call(window, (...a) => {
      if (window.__holdTicks) return;
      window.__ticksRun++;
      fn(...a);
    }, ms, ...args);
  };
};

// The roll's interval (the core's tick) never fires by itself:
// window.__tick() runs it once.
const manualTicks = () => {
  const real = window.setInterval;
  const clear = window.clearInterval;
  let callback = null;
  let id = 0;
  window.setInterval = function (fn, ms, ...rest) {
    if (ms !== window.__oracleTickMs()) return real.call(this, fn, ms, ...rest);
    callback = fn;
    id = real.call(this, () => {}, 1e9);
    return id;
  };
  window.clearInterval = function (which) {
    if (which === id && id) callback = null;
    clear.call(this, which);
  };
  window.__tick = () => { if (callback) callback(); };
};
export const MANUAL_TICKS = `(${CORE_TICK})();\n(${manualTicks})();`;

// Every interval timer the page asks the browser for, and how often it fired.
export const RECORD_INTERVALS = () => {
  window.__intervals = [];
  const real = window.setInterval;
  window.setInterval = function setInterval(fn, ms, ...rest) {
    const entry = { ms, calls: 0 };
    window.__intervals.push(entry);
    return real.call(this, (...a) => { entry.calls++; return fn(...a); }, ms, ...rest);
  };
};

// Error events at the window (a ResizeObserver loop raises one with no
// exception behind it, which no driver reports as a page error).
export const ERROR_EVENTS = () => {
  window.__errorEvents = [];
  addEventListener('error', (e) => window.__errorEvents.push(e.message));
};

// Every tone the page schedules, from the Web Audio calls it makes: at which
// tick of a roll, when the tone starts and stops (the context's time), its
// frequency and the peak its gain ramps to. The record of what the page meant
// to be heard, whatever the engine's audio then plays; window.__takeTones()
// hands it over and starts a new one.
export const SCHEDULED_TONES = () => {
  let tones = [];
  let context = null;
  const gainOf = new WeakMap();
  const peakOf = new WeakMap();
  const gainNodes = new WeakSet();
  const start = AudioScheduledSourceNode.prototype.start;
  AudioScheduledSourceNode.prototype.start = function recordedStart(when = 0, ...rest) {
    context = this.context;
    // The roll's tick, as the drawing record counts the core's timer.
    tones.push({ source: this, tick: window.__drawing?.ticks ?? null, at: when, now: context.currentTime,
      stop: null, frequency: this.frequency?.value ?? null });
    return start.call(this, when, ...rest);
  };
  const stop = AudioScheduledSourceNode.prototype.stop;
  AudioScheduledSourceNode.prototype.stop = function recordedStop(when = 0, ...rest) {
    const tone = tones.find((t) => t.source === this);
    if (tone) tone.stop = when;
    return stop.call(this, when, ...rest);
  };
  // A tone's gain: the gain node its source feeds.
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function recordedConnect(to, ...rest) {
    if (to instanceof GainNode) gainOf.set(this, to.gain);
    return connect.call(this, to, ...rest);
  };
  const createGain = BaseAudioContext.prototype.createGain;
  BaseAudioContext.prototype.createGain = function recordedCreateGain(...args) {
    const node = createGain.apply(this, args);
    gainNodes.add(node.gain);
    return node;
  };
  for (const m of ['setValueAtTime', 'linearRampToValueAtTime', 'exponentialRampToValueAtTime']) {
    const real = AudioParam.prototype[m];
    AudioParam.prototype[m] = function recordedRamp(value, ...rest) {
      if (gainNodes.has(this)) peakOf.set(this, Math.max(peakOf.get(this) ?? 0, value));
      return real.call(this, value, ...rest);
    };
  }
  window.__audioTime = () => context?.currentTime ?? 0;
  window.__takeTones = () => {
    const out = tones.map(({ source, ...t }) => ({ ...t, peak: peakOf.get(gainOf.get(source)) ?? 0 }));
    tones = [];
    return out;
  };
};
