// The WebAssembly core as the page's modules reach it: its exports, once it is
// instantiated, and the texts and numbers its calls pass in linear memory.

export let wasm = null;

let u32 = null;
let i32 = null;

export function bindCore(exports) {
  wasm = exports;
  u32 = i32 = null;
}

// Views of the memory, made again whenever it has grown.
function views() {
  if (!u32 || u32.buffer !== wasm.memory.buffer) {
    u32 = new Uint32Array(wasm.memory.buffer);
    i32 = new Int32Array(wasm.memory.buffer);
  }
}

// `count` int32_t from ptr on.
export function int32s(ptr, count) {
  views();
  return i32.subarray(ptr >>> 2, (ptr >>> 2) + count);
}

export function setUint32(ptr, value) {
  views();
  u32[ptr >>> 2] = value;
}

// wchar_t is a 32-bit code point here. A negative length reads to the NUL.
export function readText(ptr, length) {
  views();
  let s = '';
  const base = ptr >>> 2;
  for (let i = 0; length < 0 || i < length; i++) {
    let c = u32[base + i];
    if (c === 0) break;
    if (c > 0x10ffff) c = 0xfffd;
    s += String.fromCodePoint(c);
  }
  return s;
}

// Copies value into a buffer of `size` wchar_t, cut to fit, NUL-ended.
export function writeText(ptr, size, value) {
  views();
  const base = ptr >>> 2;
  let n = 0;
  for (const ch of value) {
    if (n >= size - 1) break;
    const c = ch.codePointAt(0);
    // A lone surrogate is no character: the C library refuses to format it.
    u32[base + n++] = c >= 0xd800 && c <= 0xdfff ? 0xfffd : c;
  }
  u32[base + n] = 0;
}
