// The drawing surface's geometry, apart from any canvas.

// Whether a convex clip (x, y pairs of GDI pixel points) holds the whole box.
export function clipHolds(clip, l, t, r, b) {
  const n = clip.length;
  let sign = 0;
  for (let i = 0; i < n; i += 2) {
    const ax = clip[i] + 0.5;
    const ay = clip[i + 1] + 0.5;
    const dx = clip[(i + 2) % n] + 0.5 - ax;
    const dy = clip[(i + 3) % n] + 0.5 - ay;
    for (const [x, y] of [[l, t], [r, t], [l, b], [r, b]]) {
      const w = dx * (y - ay) - dy * (x - ax);
      if (w === 0) return false;
      if (sign === 0) sign = Math.sign(w);
      else if (Math.sign(w) !== sign) return false;
    }
  }
  return true;
}

// A filled triangle with a pen of width 2d straddling its edges, as two fills
// (a canvas stroke costs several times a fill): the pen's shape, the band
// within d of the edges with rounded corners, then the brush inside it.
// Null for a flat triangle; no inner shape when the pen covers it all.
export function outlinedTriangle(p, d) {
  let [ax, ay, bx, by, cx, cy] = p;
  const area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (area === 0) return null;
  if (area < 0) [bx, by, cx, cy] = [cx, cy, bx, by];
  const v = [ax, ay, bx, by, cx, cy];
  const n = [];  // outward unit normal of edge i (from corner i to i + 1)
  for (let i = 0; i < 3; i++) {
    const dx = v[(2 * i + 2) % 6] - v[2 * i];
    const dy = v[(2 * i + 3) % 6] - v[2 * i + 1];
    const len = Math.hypot(dx, dy);
    n.push(dy / len, -dx / len);
  }
  const outer = [];
  const inner = [];
  for (let i = 0; i < 3; i++) {
    const x = v[2 * i];
    const y = v[2 * i + 1];
    const j = (i + 2) % 3;  // the edge that ends here
    const [px, py, qx, qy] = [n[2 * j], n[2 * j + 1], n[2 * i], n[2 * i + 1]];
    let mx = px + qx;
    let my = py + qy;
    const ml = Math.hypot(mx, my);
    mx /= ml;
    my /= ml;
    // Round corner, approximated by its ends and middle.
    outer.push(x + px * d, y + py * d, x + mx * d, y + my * d, x + qx * d, y + qy * d);
    const k = d / (1 + px * qx + py * qy);
    inner.push(x - (px + qx) * k, y - (py + qy) * k);
  }
  // Thinner than the pen: all of it is outline.
  const perimeter = Math.hypot(bx - ax, by - ay) + Math.hypot(cx - bx, cy - by) + Math.hypot(ax - cx, ay - cy);
  return { outer, inner: Math.abs(area) / perimeter > d ? inner : null };
}
