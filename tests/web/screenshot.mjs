// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the README's picture of the page in Chromium: the demo started, the third pull-down
// open, and the catalogue's spectrogram of an effect. Same environment as the tests
// (VORNABY_SITE); the file is the first argument.
import { launch } from './browser.mjs';

const [file] = process.argv.slice(2);
const browser = await launch('chromium');
const page = await browser.newPage({ viewport: { width: 1000, height: 1100 } });
await page.goto(`${process.env.VORNABY_SITE}/#play=awaken`);
await page.waitFor(() => window.vornabyProbe?.ready && !document.getElementById('picture').hidden, undefined, 20000);
await page.click('#overlay');
await page.waitFor(() => vornabyProbe.firstFrameMs !== null);
for (const key of ['s', 'ArrowDown', 'ArrowDown']) await page.press(key);
await page.wait(500);
await page.screenshot(file);
await browser.close();
