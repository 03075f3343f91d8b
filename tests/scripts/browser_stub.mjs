// For tests/scripts/clean_exit_stub.sh: serves the site, opens it in headless
// Chromium, writes the browser's process id to the file named, and stays.
import { writeFileSync } from 'node:fs';
import { startServer, launchChromium } from '../web/harness.mjs';

const server = await startServer();
const chrome = await launchChromium();
const page = await (await chrome.browser.newContext()).newPage();
await page.goto(server.url);
writeFileSync(process.argv[2], `${chrome.browserPid}\n`);
setInterval(() => {}, 1 << 30);
