// SPDX-License-Identifier: GPL-3.0-or-later
// The browsers the tests and measurements drive, found on PATH and never downloaded: Debian's
// chromium through playwright-core, Debian's firefox-esr through puppeteer-core over WebDriver
// BiDi, behind one small page interface, so that every test runs the same in both.
import { accessSync, constants, readFileSync, readdirSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';

function onPath(name) {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    try {
      accessSync(join(dir, name), constants.X_OK);
      return join(dir, name);
    } catch {}
  }
  throw new Error(`${name} is not on PATH`);
}

// The browsers to test: VORNABY_BROWSERS (comma-separated), both by default.
export const browserNames = () => (process.env.VORNABY_BROWSERS ?? 'chromium,firefox').split(',').filter(Boolean);

// CPU time (user and system, ms) of every process under this one: the browser and its helpers.
export function browserCpuMs() {
  const ticksMs = 10; // USER_HZ is 100 on Linux
  const parents = new Map();
  const cpu = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(pid), Number(fields[1]));
      cpu.set(Number(pid), (Number(fields[11]) + Number(fields[12])) * ticksMs);
    } catch {} // gone meanwhile
  }
  let total = 0;
  for (const [pid, ms] of cpu) {
    for (let p = parents.get(pid); p; p = parents.get(p)) {
      if (p === process.pid) {
        total += ms;
        break;
      }
    }
  }
  return total;
}

// Key names as playwright spells them ("Alt+X", "Shift+Tab"), for both drivers.
function splitCombo(combo) {
  const parts = combo.split('+');
  return { modifiers: parts.slice(0, -1), key: parts[parts.length - 1] || '+' };
}

class PlaywrightPage {
  constructor(context, page) {
    this.context = context;
    this.page = page;
    this.keyboard = page.keyboard;
  }
  goto(url) {
    return this.page.goto(url);
  }
  reload() {
    return this.page.reload();
  }
  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }
  async waitFor(fn, arg, timeoutMs = 10000) {
    await this.page.waitForFunction(fn, arg, { timeout: timeoutMs });
  }
  click(selector) {
    return this.page.click(selector);
  }
  focus(selector) {
    return this.page.focus(selector);
  }
  press(combo) {
    return this.page.keyboard.press(combo);
  }
  tap(x, y) {
    return this.page.touchscreen.tap(x, y);
  }
  wait(ms) {
    return this.page.waitForTimeout(ms);
  }
  screenshot(path) {
    return this.page.screenshot({ path });
  }
  select(selector, value) {
    return this.page.selectOption(selector, value);
  }
  text(selector) {
    return this.page.locator(selector).innerText();
  }
  on(event, handler) {
    this.page.on(event, handler);
  }
  // Chromium's own figures of the page's main thread (Performance.getMetrics).
  async metrics() {
    if (!this.cdp) {
      this.cdp = await this.context.newCDPSession(this.page);
      await this.cdp.send('Performance.enable');
    }
    const { metrics } = await this.cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  }
  close() {
    return this.context.close();
  }
}

class PuppeteerPage {
  constructor(page) {
    this.page = page;
    this.keyboard = page.keyboard;
  }
  goto(url) {
    return this.page.goto(url);
  }
  reload() {
    return this.page.reload();
  }
  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }
  async waitFor(fn, arg, timeoutMs = 10000) {
    await this.page.waitForFunction(fn, { timeout: timeoutMs, polling: 50 }, arg);
  }
  click(selector) {
    return this.page.click(selector);
  }
  focus(selector) {
    return this.page.focus(selector);
  }
  async press(combo) {
    const { modifiers, key } = splitCombo(combo);
    for (const m of modifiers) await this.page.keyboard.down(m);
    await this.page.keyboard.press(key.length === 1 && modifiers.length ? key.toLowerCase() : key);
    for (const m of modifiers.reverse()) await this.page.keyboard.up(m);
  }
  tap(x, y) {
    return this.page.touchscreen.tap(x, y);
  }
  wait(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }
  screenshot(path) {
    return this.page.screenshot({ path });
  }
  select(selector, value) {
    return this.page.select(selector, value);
  }
  async text(selector) {
    return (await this.page.$(selector)).evaluate((e) => e.innerText);
  }
  on(event, handler) {
    if (event === 'console') this.page.on('console', (m) => handler({ type: () => m.type(), text: () => m.text() }));
    else this.page.on(event, handler);
  }
  metrics() {
    return Promise.resolve(null);
  }
  close() {
    return this.page.close();
  }
}

// A launched browser: `name` and newPage({ viewport, touch, init, initArg, javaScript }), where
// `init` is a function run in every document before its own scripts (with `initArg`).
export async function launch(name) {
  if (name === 'chromium') {
    const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--autoplay-policy=user-gesture-required'];
    // Chromium's sandbox refuses to run as root.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    const browser = await chromium.launch({ executablePath: onPath('chromium'), headless: true, args });
    return {
      name,
      async newPage({ viewport = { width: 1000, height: 1000 }, touch = false, init, initArg, javaScript = true } = {}) {
        const context = await browser.newContext({ viewport, hasTouch: touch, isMobile: touch, javaScriptEnabled: javaScript });
        if (init) await context.addInitScript(init, initArg);
        return new PlaywrightPage(context, await context.newPage());
      },
      close: () => browser.close(),
    };
  }
  if (name === 'firefox') {
    // Touch events come from BiDi's pointer actions. WebDriver BiDi cannot turn a page's
    // scripts off, so a page without them gets a browser of its own.
    const firefox = (prefs = {}) => puppeteer.launch({
      browser: 'firefox', executablePath: onPath('firefox-esr'), headless: true,
      extraPrefsFirefox: { 'dom.w3c_touch_events.enabled': 1, 'browser.sessionstore.resume_from_crash': false, ...prefs },
    });
    const browser = await firefox();
    return {
      name,
      async newPage({ viewport = { width: 1000, height: 1000 }, touch = false, init, initArg, javaScript = true } = {}) {
        if (!javaScript) {
          const own = await firefox({ 'javascript.enabled': false });
          const page = new PuppeteerPage(await own.newPage());
          page.close = () => own.close();
          return page;
        }
        const page = await browser.newPage();
        await page.setViewport({ ...viewport, hasTouch: touch, isMobile: touch });
        if (init) await page.evaluateOnNewDocument(init, initArg);
        return new PuppeteerPage(page);
      },
      close: () => browser.close(),
    };
  }
  throw new Error(`no browser named ${name}`);
}

