// Where a roll's main-thread time goes, from a trace with Skia's drawing
// events: each microsecond of the page's main thread between the roll's
// start and end marks goes to the innermost traced event it falls in, and
// that event's name to a group.
import { CATEGORIES } from './bench-trace.mjs';

export const BREAKDOWN_CATEGORIES = [
  ...CATEGORIES, 'toplevel', 'blink', 'cc', 'v8', 'v8.execute', 'disabled-by-default-v8.gc', 'disabled-by-default-skia',
];

const GROUPS = [
  // Case matters: "RenderingContext" holds a "gC".
  [/GC|Scavenge|Sweep|Mark-?Compact/, 'garbage collection'],
  [/^void SkCanvas::drawPath/, 'raster: paths (faces, outlines, speckles, clips)'],
  [/^void SkCanvas::drawTextBlob/, 'raster: text'],
  [/^void SkCanvas::drawRect/, 'raster: rectangles (the background fill)'],
  [/^void SkCanvas::/, 'raster: other Skia calls'],
  // What commit does in the layer update itself: the visible canvas's recorded
  // drawing is played back.
  [/^LayerTreeHost::DoUpdateLayers$/, 'commit: the visible canvas\'s recorded drawing played back'],
  [/^(Canvas2DResourceProvider::|CanvasResource::|ClientSharedImage::|CanvasRenderingContext2D::FinalizeFrame)/,
    'commit: the canvas handed to the compositor'],
  [/^(FunctionCall|v8\.|V8\.|AsyncTask Run|TimerFire|FireAnimationFrame|RunMicrotasks|BlinkScheduler_PerformMicrotaskCheckpoint|EvaluateScript)/,
    'script: JS, WebAssembly and the canvas calls'],
  [/^(Blink\.|LocalFrameView::|Document::|Layout|UpdateLayoutTree|PrePaint|Paint|Layerize|WebFrameWidgetImpl::UpdateLifecycle|CullRect|StyleEngine|ParseHTML|HitTest)/,
    'style, layout and paint of the page'],
  [/.*/, 'tasks, frames and the rest of commit'],
];
const groupOf = (name) => GROUPS.find(([re]) => re.test(name))[1];

// ms per group of one roll of `kind` ('oracle' or 'floor') in the trace.
export function breakdown(events, kind) {
  const start = events.find((e) => e.name === `bench-${kind}-start`);
  const end = events.find((e) => e.name === `bench-${kind}-end`);
  if (!start || !end) throw new Error(`no marks of the ${kind} roll in its trace`);
  const { pid } = start;
  // The main thread: the one that ran the roll's timer.
  const tid = events.find((e) => e.name === 'TimerFire' && e.pid === pid)?.tid;
  const spans = events.filter((e) => e.ph === 'X' && e.pid === pid && e.tid === tid && e.dur > 0 &&
      e.ts + e.dur > start.ts && e.ts < end.ts)
    .map((e) => ({ name: e.name, from: Math.max(e.ts, start.ts), to: Math.min(e.ts + e.dur, end.ts) }))
    .sort((a, b) => a.from - b.from || b.to - a.to);
  const out = {};
  const add = (name, us) => { if (us > 0) { const g = groupOf(name); out[g] = (out[g] ?? 0) + us / 1000; } };
  // Walk the nesting: each span's time less its children's is its own.
  const stack = [];
  const close = (until) => {
    while (stack.length && stack[stack.length - 1].to <= until) {
      const s = stack.pop();
      add(s.name, s.to - s.cursor);
      if (stack.length) stack[stack.length - 1].cursor = s.to;
    }
  };
  for (const s of spans) {
    close(s.from);
    const parent = stack[stack.length - 1];
    if (parent) {
      add(parent.name, s.from - parent.cursor);
      parent.cursor = Math.max(parent.cursor, Math.min(s.to, parent.to));
      s.to = Math.min(s.to, parent.to);
    }
    s.cursor = s.from;
    stack.push(s);
  }
  close(Infinity);
  out.total = Object.values(out).reduce((a, b) => a + b, 0);
  return out;
}
