// Oracle rolls of a built site against other builds of it (changed copies, for
// design experiments), pages side by side in one browser, rolls alternating:
// the main-thread task time of each roll from its own trace, and the floor
// rolls of both pages. Prints one Markdown row per build and viewport.
//   node tests/web/bench-ab.mjs BASE_SITE SITE... (AB_ROLLS=8, AB_VIEWPORTS=0,2: indexes into VIEWPORTS)
import { launchChromium, closeChromium, startServer } from './harness.mjs';
import { benchSite, openBenchPage, VIEWPORTS, median, sleep, f1, f2 } from './bench-lib.mjs';
import { traced, readRoll, CATEGORIES } from './bench-trace.mjs';

const [baseRoot, ...others] = process.argv.slice(2);
if (!baseRoot || !others.length) {
  console.error('usage: node tests/web/bench-ab.mjs BASE_SITE SITE...');
  process.exit(2);
}
const ROLLS = Number(process.env.AB_ROLLS || 8);
const viewports = (process.env.AB_VIEWPORTS || '0,2').split(',').map((i) => VIEWPORTS[Number(i)]);

async function mainMs(chrome, p, kind) {
  const { events } = await traced(chrome.browser, CATEGORIES, async () => {
    await p.page.evaluate((k) => window.benchRoll(k), kind);
    await sleep(150);
  });
  return readRoll(events, kind).mainMs;
}

const chrome = await launchChromium();
const baseSite = benchSite(baseRoot);
const base = await startServer(baseSite.dir);
try {
  console.log('| build | viewport | base | this build | change | floor, base page | floor, this page |');
  console.log('|---|---|---|---|---|---|---|');
  for (const root of others) {
    const site = benchSite(root);
    const server = await startServer(site.dir);
    try {
      for (const vp of viewports) {
        const a = await openBenchPage(chrome, base, vp), b = await openBenchPage(chrome, server, vp);
        for (const p of [a, b]) for (const kind of ['oracle', 'floor']) await p.page.evaluate((k) => window.benchRoll(k), kind);
        const r = { a: [], b: [], fa: [], fb: [] };
        for (let i = 0; i < ROLLS; i++) {
          r.a.push(await mainMs(chrome, a, 'oracle'));
          r.b.push(await mainMs(chrome, b, 'oracle'));
          if (i % 2 === 0) {
            r.fa.push(await mainMs(chrome, a, 'floor'));
            r.fb.push(await mainMs(chrome, b, 'floor'));
          }
        }
        const ma = median(r.a), mb = median(r.b);
        console.log(`| ${root} | ${vp.name} | ${f1(ma)} ms | ${f1(mb)} ms | ${f2(mb / ma)} | ${f1(median(r.fa))} ms | ${f1(median(r.fb))} ms |`);
        await a.close();
        await b.close();
      }
    } finally {
      await server.close();
      site.remove();
    }
  }
} finally {
  await base.close();
  baseSite.remove();
  await closeChromium(chrome);
}
