// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the README's picture of the page in Chromium: the demo started, the third pull-down
// open, and the catalogue's spectrogram of an effect. Same environment as the tests (VORNABY_SITE); the file is the first argument.
import { launchChromium } from './browser.mjs';

const [file] = process.argv.slice(2);
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1000, height: 900 } });
await page.goto(`${process.env.VORNABY_SITE}/`);
await page.waitForFunction(() => window.vornabyProbe?.ready);
await page.click('#overlay');
await page.waitForFunction(() => vornabyProbe.firstFrameMs !== null);
for (const key of ['s', 'ArrowDown', 'ArrowDown']) await page.keyboard.press(key);
const value = await page.evaluate(() =>
  [...document.querySelectorAll('#item option')].find((o) => o.dataset.routine === 'fx_awaken').value);
await page.selectOption('#item', value);
await page.click('#play');
await page.waitForSelector('#picture', { state: 'visible' });
await page.waitForTimeout(500);
await page.screenshot({ path: file });
await browser.close();
