// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the README's picture of the page in Chromium: the demo started, the third pull-down
// open. Same environment as the tests (VORNABY_SITE); the file is the first argument.
import { launchChromium } from './browser.mjs';

const [file] = process.argv.slice(2);
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
await page.goto(`${process.env.VORNABY_SITE}/`);
await page.waitForFunction(() => window.vornabyProbe?.ready);
await page.click('#overlay');
await page.waitForFunction(() => vornabyProbe.firstFrameMs !== null);
for (const key of ['s', 'ArrowDown', 'ArrowDown']) await page.keyboard.press(key);
await page.waitForTimeout(500);
await page.screenshot({ path: file });
await browser.close();
