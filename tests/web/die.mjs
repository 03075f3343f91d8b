// Where the resting die's faces, speckles and labels fall on the canvas, so the
// pixel test can sample safely inside faces. Worked out here from the die's
// geometry (a regular icosahedron of edge 2, the rolled face turned to the
// viewer with its first corner up); only the truncations to whole pixels and
// the speckle generator follow the painter exactly.
const PHI = 1.618033988749895;

const VERTICES = [];
for (const s of [-1, 1]) {
  for (const t of [-PHI, PHI]) VERTICES.push([0, s, t], [s, t, 0], [t, 0, s]);
}
const dist2 = (p, q) => (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 + (p[2] - q[2]) ** 2;
const isEdge = (i, j) => Math.abs(dist2(VERTICES[i], VERTICES[j]) - 4) < 0.01;
export const FACES = [];
for (let i = 0; i < 10; i++) {
  for (let j = i + 1; j < 11; j++) {
    for (let k = j + 1; k < 12; k++) {
      if (isEdge(i, j) && isEdge(i, k) && isEdge(j, k)) FACES.push([i, j, k]);
    }
  }
}

const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const unit = (a) => { const r = 1 / Math.sqrt(dot(a, a)); return [a[0] * r, a[1] * r, a[2] * r]; };
const cross = (u, v) => [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
const centroid = (f) => [0, 1, 2].map((c) => (VERTICES[f[0]][c] + VERTICES[f[1]][c] + VERTICES[f[2]][c]) / 3);

// The die at rest on `face` where the core's layout (readLayout) puts it: the
// painted faces with their grey, screen corners, speckle strokes and (for
// labelled faces) label anchor.
export function restingDie(face, layout) {
  const scale = layout.dieScale;
  const { x: cx, y: cy } = layout.dieCentre;
  const f = FACES[face];
  const c = centroid(f);
  const n = unit(c);
  const u = unit(sub(VERTICES[f[0]], c));
  const w = unit(cross(u, n));
  const rest = (p) => [dot(p, w), dot(p, u), dot(p, n)];
  const faces = [];
  FACES.forEach((tri, index) => {
    const centre = rest(centroid(tri));
    if (centre[2] <= 0) return;
    const corners = tri.map((v) => {
      const p = rest(VERTICES[v]);
      return [cx + Math.trunc(p[0] * scale), cy - Math.trunc(p[1] * scale)];
    });
    const labelled = centre[2] > 1.1;
    faces.push({
      index, z: centre[2], corners, labelled,
      grey: (Math.trunc(13 * centre[2]) + 18) & 255,
      speckles: speckles(index, corners),
      anchor: [Math.trunc(cx + centre[0] * scale), Math.trunc(cy - centre[1] * scale)],
    });
  });
  return { scale, cx, cy, faces };
}

// The 35 strokes of a face: the painter's generator, seeded by the face index.
function speckles(index, [p0, p1, p2]) {
  let s = (173 * index + 51) >>> 0;
  const next = () => { s = (Math.imul(s, 1664525) + 1013904223) >>> 0; return (s % 1000) / 1000; };
  const strokes = [];
  for (let i = 0; i < 35; i++) {
    let k = next(), l = next();
    if (k + l > 1.0) { k = 1.0 - k; l = 1.0 - l; }
    const x = Math.trunc(((p1[0] - p0[0]) * k + p0[0]) + (p2[0] - p0[0]) * l);
    const y = Math.trunc(((p1[1] - p0[1]) * k + p0[1]) + (p2[1] - p0[1]) * l);
    strokes.push([x, y, x + 5, y - 3]);
  }
  return strokes;
}

// Signed distance of a point from each edge of a triangle, positive inside.
function edgeDistances([x, y], corners) {
  const [a, b, c] = corners;
  const area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  const sign = Math.sign(area);
  const out = [];
  for (let i = 0; i < 3; i++) {
    const p = corners[i], q = corners[(i + 1) % 3];
    const len = Math.hypot(q[0] - p[0], q[1] - p[1]);
    out.push(sign * ((q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])) / len);
  }
  return out;
}

export const distanceInside = (pt, corners) => Math.min(...edgeDistances(pt, corners));

function segmentDistance([x, y], [x0, y0, x1, y1]) {
  const dx = x1 - x0, dy = y1 - y0;
  const t = Math.max(0, Math.min(1, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

// The three text boxes around a labelled face's anchor (label, star, number),
// as left, top, right, bottom.
export function labelBoxes([X, Y]) {
  return [[X - 100, Y - 26, X + 100, Y + 30], [X - 50, Y - 55, X + 50, Y - 27], [X - 40, Y + 27, X + 40, Y + 48]];
}

const inBox = ([x, y], [l, t, r, b], margin) => x >= l - margin && x < r + margin && y >= t - margin && y < b + margin;

// Points well inside a face: 5 px from its edges, 3 px from its speckles and
// clear of its texts. Spread over the face, at most `count` of them.
export function samplePoints(face, count = 6) {
  const xs = face.corners.map((p) => p[0]), ys = face.corners.map((p) => p[1]);
  const boxes = face.labelled ? labelBoxes(face.anchor) : [];
  const found = [];
  for (let y = Math.min(...ys); y <= Math.max(...ys); y += 2) {
    for (let x = Math.min(...xs); x <= Math.max(...xs); x += 2) {
      const pt = [x, y];
      if (distanceInside(pt, face.corners) < 5) continue;
      if (face.speckles.some((s) => segmentDistance(pt, s) < 3)) continue;
      if (boxes.some((b) => inBox(pt, b, 2))) continue;
      found.push(pt);
    }
  }
  if (found.length <= count) return found;
  return Array.from({ length: count }, (_, i) => found[Math.floor((i + 0.5) * found.length / count)]);
}

// Points of the die's half of the core's layout (below the title, above the
// history caption, left of the right column) that no painted face comes within
// 6 px of.
export function backgroundPoints(die, layout, count = 8) {
  const X = layout.controls.question.l;
  const found = [];
  for (let y = layout.texts.title.b + 12; y < layout.texts.historyCaption.t - 7; y += 7) {
    for (let x = 4; x < X - 4; x += 7) {
      if (die.faces.some((f) => distanceInside([x, y], f.corners) > -6)) continue;
      found.push([x, y]);
    }
  }
  return Array.from({ length: count }, (_, i) => found[Math.floor((i + 0.5) * found.length / count)]);
}

// Speckles of a face that lie clear of its edges and texts: where a stroke
// must show brighter than the face.
export function clearSpeckles(face) {
  const boxes = face.labelled ? labelBoxes(face.anchor) : [];
  return face.speckles.filter(([x0, y0, x1, y1]) => {
    const mid = [Math.round((x0 + x1) / 2), Math.round((y0 + y1) / 2)];
    return distanceInside([x0, y0], face.corners) > 4 && distanceInside([x1, y1], face.corners) > 4 &&
      !boxes.some((b) => inBox([x0, y0], b, 3) || inBox([x1, y1], b, 3) || inBox(mid, b, 3));
  });
}
