// SPDX-License-Identifier: GPL-3.0-or-later
// The page's effect editor: a text area with line numbers, the examples the build copied into
// the site (examples/index.json names them), and a fault marked at its line, with a button
// that takes the focus there. What the editor's buttons do is the page's (page.mjs).

const kCheckDelayMs = 400; // the text is checked once typing pauses this long

// The UTF-16 offset in `text` of `line` and `column`, both from 1, the column counted in
// characters (code points) as the parser counts them; past the line's end, its end.
function offsetOf(text, line, column) {
  let at = 0;
  for (let l = 1; l < line; l++) {
    const end = text.indexOf('\n', at);
    if (end < 0) return text.length;
    at = end + 1;
  }
  const end = text.indexOf('\n', at) < 0 ? text.length : text.indexOf('\n', at);
  for (let c = 1; c < column && at < end; c++) at += text.codePointAt(at) > 0xffff ? 2 : 1;
  return at;
}

export class Editor {
  // `check(text)` resolves to the text's fault ("LINE:COLUMN: message") or null; `changed()`
  // is called after every change of the text.
  constructor({ source, gutter, band, examples, status, check, changed }) {
    Object.assign(this, { source, gutter, band, examples, status, check, changed });
    this.name = 'effect'; // what downloads are named after
    this.loaded = null; // the text as last loaded, to know whether it was edited since
    this.faultLine = 0;
    this.faultOf = null; // the text the fault shown was found in
    this.lines = 0;
    this.checking = 0;
    this.loading = 0; // the last load of an example asked for: an earlier one that ends later is dropped
    source.addEventListener('input', () => this.edited());
    source.addEventListener('scroll', () => this.follow());
    examples.addEventListener('change', () => this.pickExample());
    new ResizeObserver(() => this.follow()).observe(source);
    this.numberLines();
  }

  get text() {
    return this.source.value;
  }

  // Puts `text` in the editor, as a fresh start: no fault, the top shown.
  set(text, name) {
    this.source.value = text;
    this.loaded = text;
    this.name = name;
    this.source.scrollTop = 0;
    this.clearFault();
    this.numberLines();
    this.changed();
  }

  // The examples' names into the picker, and the first into the editor unless it has a text.
  async offerExamples(fillEditor) {
    const response = await fetch(new URL('examples/index.json', import.meta.url));
    if (!response.ok) throw new Error(`examples/index.json: HTTP ${response.status}`);
    const names = await response.json();
    for (const name of names) this.examples.append(new Option(name, name));
    this.examples.disabled = false;
    if (fillEditor && names.length) await this.loadExample(names[0]);
  }

  // True when the example is in the editor, false when another load or an edit came first.
  async loadExample(name) {
    const id = ++this.loading;
    const response = await fetch(new URL(`examples/${encodeURIComponent(name)}`, import.meta.url));
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    const text = await response.text();
    if (id !== this.loading) return false;
    this.set(text, name.replace(/\.vfx$/i, ''));
    this.examples.value = name;
    return true;
  }

  async pickExample() {
    const name = this.examples.value;
    if (!name) return;
    if (this.loaded !== null && this.text !== this.loaded && !confirm(`Replace the text you typed with ${name}?`)) {
      this.examples.value = '';
      return;
    }
    try {
      if (await this.loadExample(name)) this.status.textContent = `${name} is in the editor: press Play to hear it.`;
    } catch (error) {
      this.status.textContent = `The example could not be loaded: ${error.message}.`;
    }
  }

  edited() {
    ++this.loading;
    this.examples.value = '';
    this.numberLines();
    this.changed();
    // A fault shown stays until the check of the new text says otherwise.
    clearTimeout(this.checkTimer);
    this.checkTimer = setTimeout(async () => {
      const id = ++this.checking;
      const text = this.text;
      const fault = await this.check(text);
      if (id !== this.checking) return; // typed meanwhile
      if (fault) this.showFault(fault);
      else if (this.faultOf !== null && this.faultOf !== text) {
        // A fault of an earlier text, mended; one that a run of this text met stays.
        this.clearFault();
        this.status.textContent = '';
      }
    }, kCheckDelayMs);
  }

  numberLines() {
    const lines = this.text.split('\n').length;
    if (lines === this.lines) return;
    this.lines = lines;
    this.gutter.textContent = Array.from({ length: lines }, (_, i) => i + 1).join('\n');
    this.follow();
  }

  // The gutter and the fault's band follow the text as it scrolls.
  follow() {
    this.gutter.scrollTop = this.source.scrollTop;
    if (!this.faultLine) return;
    const style = getComputedStyle(this.source);
    const lineHeight = parseFloat(style.lineHeight);
    const top = parseFloat(style.paddingTop) + (this.faultLine - 1) * lineHeight - this.source.scrollTop;
    this.band.style.top = `${top}px`;
    this.band.style.height = `${lineHeight}px`;
    this.band.hidden = top + lineHeight <= 0 || top >= this.source.clientHeight;
  }

  // Shows `fault` ("LINE:COLUMN: message", or a message without a place) on the status line,
  // its line marked, with a button that puts the cursor at its place.
  showFault(fault) {
    const place = /^(\d+):(\d+): /.exec(fault);
    this.faultLine = place ? Number(place[1]) : 0;
    this.faultOf = this.text;
    this.source.setAttribute('aria-invalid', 'true');
    this.status.textContent = fault;
    if (place) {
      const [line, column] = [Number(place[1]), Number(place[2])];
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = `Go to line ${line}`;
      button.addEventListener('click', () => this.goTo(line, column));
      this.status.append(' ', button);
    }
    this.band.hidden = !this.faultLine;
    this.follow();
  }

  clearFault() {
    this.faultLine = 0;
    this.faultOf = null;
    this.band.hidden = true;
    this.source.removeAttribute('aria-invalid');
  }

  // The focus in the text at `line` and `column`, that line scrolled into the middle.
  goTo(line, column) {
    const at = offsetOf(this.text, line, column);
    this.source.focus();
    this.source.setSelectionRange(at, at);
    const lineHeight = parseFloat(getComputedStyle(this.source).lineHeight);
    this.source.scrollTop = Math.max(0, (line - 1) * lineHeight - this.source.clientHeight / 2);
    this.follow();
  }
}
