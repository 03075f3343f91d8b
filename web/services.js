// The platform services the core calls besides the controls and the surface:
// the secure generator, the roll's interval timer and repaint requests, and
// the few WASI calls its C library makes.
import { wasm, setUint32 } from './core.js';

// Fills u32[0] from the browser's cryptographic generator; 0 on success.
export function genRandom32(u32) {
  try {
    if (!globalThis.crypto || typeof globalThis.crypto.getRandomValues !== 'function') return 1;
    globalThis.crypto.getRandomValues(u32.subarray(0, 1));
    return 0;
  } catch {
    return 1;
  }
}

// onRollEnd runs after the timer tick that ends a roll.
export function createServices(onRollEnd) {
  let timer = null;
  let paintQueued = false;

  function paint() {
    paintQueued = false;
    wasm.oracle_paint();
  }

  function tick() {
    wasm.oracle_timer();
    if (!wasm.oracle_rolling()) onRollEnd();
  }

  // A running roll ended at once, with the face it drew.
  function finishRoll() {
    if (!wasm.oracle_rolling()) return;
    wasm.oracle_finish_roll();
    onRollEnd();
  }

  const env = {
    gen_random: (ptr) => genRandom32(new Uint32Array(wasm.memory.buffer, ptr, 1)),
    // The core has one timer: the page keeps one interval.
    set_timer: (ms) => {
      clearInterval(timer);
      timer = setInterval(tick, ms);
    },
    kill_timer: () => {
      clearInterval(timer);
      timer = null;
    },
    invalidate: () => {
      if (paintQueued) return;
      paintQueued = true;
      // A frame painted meanwhile (paint) answers this request too.
      requestAnimationFrame(() => { if (paintQueued) paint(); });
    },
  };

  // The C library's stdio is linked for the formatted print but never touches a
  // file; its locale code asks for an environment, which is empty here.
  const ENOSYS = 52;
  const wasi = {
    fd_close: () => ENOSYS,
    fd_seek: () => ENOSYS,
    fd_write: () => ENOSYS,
    environ_sizes_get: (countPtr, sizePtr) => {
      setUint32(countPtr, 0);
      setUint32(sizePtr, 0);
      return 0;
    },
    environ_get: () => 0,
    proc_exit: (code) => {
      throw new Error(`oracle.wasm stopped (${code})`);
    },
  };

  return { env, wasi, paint, finishRoll };
}
