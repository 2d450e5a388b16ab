// nuvek's page in Debian's headless Chromium, beside the native program:
// the About window drawn, Enter, Alt-F opening File and the pointer moved
// give the same screen as the native headless snapshot of those steps (the
// driver's arrow aside); a TARGA and a JPEG opened through the page's file
// input and saved as PCX and as GIF download the very bytes the native
// program writes for the same steps; the configuration is kept across a
// reload of the page. Then the host's own devices: a beep starts WebAudio
// oscillators at its tones (and a run without one starts none), the keys the
// page keeps from the browser are stopped there and reach nuvek while F11
// and F12 are left to it, and the grab mode locks the pointer to the canvas,
// moves the cursor by the hand's motion and lets the pointer go at the end.
//   node browser_test.js PAGE_DIR NATIVE_BIN_DIR WORK_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const {spawnSync} = require('child_process');
const puppeteer = require('puppeteer-core');
const {servePage, launchChromium} = require('./page_server');

const [pageDir, nativeBin, work] = process.argv.slice(2).map((p) => path.resolve(p));
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) ++passed; else ++failed;
  console.log((ok ? 'ok     ' : 'FAILED ') + what);
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function run(program, args, options) {
  const result = spawnSync(program, args, Object.assign({encoding: 'utf8'}, options));
  if (result.status !== 0) throw new Error(program + ' ' + args.join(' ') + ': ' + result.stderr + result.stdout);
  return result;
}

// The steps both runs take: keys by the scripts' names and typed text.
const chooseSave = (typeSteps, name) => [
  ['key', 'Alt-S'], ['key', 'Shift-Tab'], ...Array(16).fill(['key', 'Up']),
  ...Array(typeSteps).fill(['key', 'Down']), ['key', 'Shift-Tab'], ['key', 'Shift-Tab'],
  ['type', name], ['key', 'Enter']];
const savePcx = chooseSave(0, 'A.PCX');
const saveGif = chooseSave(3, 'B.GIF');

function scriptOf(steps) { return steps.map(([kind, what]) => kind + ' ' + what).join('\n') + '\n'; }

// Puppeteer's keys for a script key name, and for a typed character.
const keyCodes = {Enter: 'Enter', Esc: 'Escape', Tab: 'Tab', Up: 'ArrowUp', Down: 'ArrowDown', '.': 'Period'};
function keyCode(name) {
  if (keyCodes[name]) return keyCodes[name];
  if (/^[A-Z]$/.test(name)) return 'Key' + name;
  if (/^[0-9]$/.test(name)) return 'Digit' + name;
  return name;
}
async function pressKey(page, name) {
  const modifiers = {Alt: 'Alt', Ctrl: 'Control', Shift: 'Shift'};
  const parts = name.split('-');
  const key = parts.pop() || '-';
  for (const m of parts) await page.keyboard.down(modifiers[m]);
  await page.keyboard.press(keyCode(key));
  for (const m of parts.reverse()) await page.keyboard.up(modifiers[m]);
}
async function take(page, steps) {
  for (const [kind, what] of steps) {
    if (kind === 'key') {
      for (const name of what.split(' ')) await pressKey(page, name);
    } else {
      for (const character of what) {
        if (/[A-Z]/.test(character)) await pressKey(page, 'Shift-' + character);
        else await pressKey(page, character.toUpperCase());
      }
    }
  }
}

// Until the program waits for input with nothing left in the page's queue.
async function idle(page) {
  for (let calm = 0, tries = 0; calm < 3 && tries < 600; ++tries) {
    calm = (await page.evaluate(() => Module.nuvekHost.idle())) ? calm + 1 : 0;
    await sleep(50);
  }
}
async function until(what, test, seconds) {
  for (let i = 0; i < seconds * 10; ++i) {
    if (await test()) return true;
    await sleep(100);
  }
  throw new Error('timed out waiting for ' + what);
}

// Installed in every document the page opens: what the host asks of
// WebAudio (each oscillator's frequency and how long it is to sound), the
// keydown events as the page leaves them, and the pointer-lock calls.
function recordHost() {
  const record = window.nuvekRecord = {contexts: 0, tones: [], keys: [], locks: []};
  const Context = window.AudioContext;
  window.AudioContext = window.webkitAudioContext = class extends Context {
    constructor(...settings) {
      super(...settings);
      ++record.contexts;
    }
    createOscillator() {
      const context = this;
      const oscillator = super.createOscillator();
      const start = oscillator.start, stop = oscillator.stop;
      let tone = null;
      oscillator.start = function (...when) {
        tone = {frequency: oscillator.frequency.value, state: context.state, seconds: null,
          quantum: 128 / context.sampleRate};
        record.tones.push(tone);
        return start.apply(this, when);
      };
      oscillator.stop = function (when) {
        if (tone) tone.seconds = when - context.currentTime;
        return stop.call(this, when);
      };
      return oscillator;
    }
  };
  // Before the page's own listener: the event is read once it is through.
  window.addEventListener('keydown', (event) => record.keys.push(event));
  const request = Element.prototype.requestPointerLock;
  Element.prototype.requestPointerLock = function (...options) {
    record.locks.push('request ' + this.id);
    return request.apply(this, options);
  };
  const exit = Document.prototype.exitPointerLock;
  Document.prototype.exitPointerLock = function () {
    record.locks.push('exit');
    return exit.call(this);
  };
}

// The canvas as RGBA bytes, or (digest) only a hash of them.
async function canvasPixels(page, digest) {
  const canvas = await page.evaluate((digest) => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    if (digest) {
      const words = new Uint32Array(data.buffer);
      let hash = 2166136261;
      for (let i = 0; i < words.length; ++i) hash = Math.imul(hash ^ words[i], 16777619);
      return c.width + 'x' + c.height + ':' + (hash >>> 0);
    }
    let text = '';
    for (let i = 0; i < data.length; i += 32768) text += String.fromCharCode.apply(null, data.subarray(i, i + 32768));
    return {width: c.width, height: c.height, rgba: btoa(text)};
  }, digest);
  if (digest) return canvas;
  return {width: canvas.width, height: canvas.height, rgba: Buffer.from(canvas.rgba, 'base64')};
}

function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  return {width: +header[1], height: +header[2], rgb: bytes.subarray(header[0].length)};
}

// The place of the driver's arrow with the cursor at (0, 0): the canvas
// draws it over the picture, the native snapshot leaves it out.
const arrowBox = {left: -2, top: -2, width: 16, height: 22};
function inArrow(x, y, [column, row]) {
  return x >= column + arrowBox.left && x < column + arrowBox.left + arrowBox.width &&
    y >= row + arrowBox.top && y < row + arrowBox.top + arrowBox.height;
}

// How many pixels of the canvas differ from a native snapshot, the arrow's
// place aside.
function pixelsDiffering(canvas, shot, arrowAt) {
  if (canvas.width !== shot.width || canvas.height !== shot.height) return -1;
  let differing = 0;
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const p = y * shot.width + x;
      if ((canvas.rgba[p * 4] !== shot.rgb[p * 3] || canvas.rgba[p * 4 + 1] !== shot.rgb[p * 3 + 1] ||
           canvas.rgba[p * 4 + 2] !== shot.rgb[p * 3 + 2]) && !inArrow(x, y, arrowAt)) ++differing;
    }
  }
  return differing;
}

function keepCanvas(canvas, name) {
  const rgb = Buffer.alloc(canvas.width * canvas.height * 3);
  for (let p = 0; p < canvas.width * canvas.height; ++p) canvas.rgba.copy(rgb, p * 3, p * 4, p * 4 + 3);
  fs.writeFileSync(path.join(work, name),
    Buffer.concat([Buffer.from('P6\n' + canvas.width + ' ' + canvas.height + '\n255\n'), rgb]));
}

// The keys the page keeps from the browser, with what nuvek does with
// them before any picture is loaded: the command its trace names, a menu
// drawn (menu), or nothing of its own (null). Alt-X is left out: it ends
// the run.
const keptCommands = [
  ['Ctrl-S', 'Save'], ['Ctrl-L', 'Reload current'], ['Ctrl-O', 'Options Summary'],
  ['F1', 'Save Options'], ['F2', 'Load Options'], ['F3', 'menu'], ['F4', 'Scrollbars Visible'],
  ['F5', 'Decr. Brightness'], ['F6', 'Incr. Brightness'], ['F7', 'Decr. Contrast'], ['F8', 'Incr. Contrast'],
  ['F9', 'Push Palette'], ['F10', 'Pop Palette'],
  ['Alt-A', null], ['Alt-B', 'Scroll Frame Buffer'], ['Alt-C', 'Target Colorspace'], ['Alt-D', 'Dither Options'],
  ['Alt-E', 'Edit Palette'], ['Alt-F', 'menu'], ['Alt-G', 'Preset VGA 256'], ['Alt-H', 'Threshold/Combine'],
  ['Alt-I', 'View Image Info.'], ['Alt-J', null], ['Alt-K', 'Fine Colours'], ['Alt-L', 'Load image'],
  ['Alt-M', 'menu'], ['Alt-N', 'Negate Palette'], ['Alt-O', 'menu'], ['Alt-P', 'menu'],
  ['Alt-Q', 'Toggle Background'], ['Alt-R', 'Reduction Method'], ['Alt-S', 'Save as'],
  ['Alt-T', 'Preset KessaDither'], ['Alt-U', 'Update Default Options'], ['Alt-V', 'Preset VGA 240'],
  ['Alt-W', 'Set Save Type'], ['Alt-Y', 'Set Rotate Type'], ['Alt-Z', 'Palette Sorting']];

// The last keydown of a key (not a modifier) and whether the page stopped
// the browser's own action for it.
function lastKeyStopped(page) {
  return page.evaluate(() => {
    const keys = nuvekRecord.keys.filter((event) => !/^(Alt|Control|Shift)/.test(event.code));
    const event = keys[keys.length - 1];
    return event ? {code: event.code, stopped: event.defaultPrevented} : null;
  });
}

// Each kept key is stopped in the page and reaches nuvek (each followed by
// Esc, which closes what it opened); F11 and F12 are the browser's, and the
// page says so.
async function keptKeys(page, lines, setLines) {
  const faults = [];
  for (const [name, command] of keptCommands) {
    setLines([]);
    const before = command === 'menu' ? await canvasPixels(page, true) : null;
    await pressKey(page, name);
    await idle(page);
    const key = await lastKeyStopped(page);
    const reached = command === 'menu' ? await canvasPixels(page, true) !== before
      : command ? lines().includes('command: ' + command) : true;
    if (!key || !key.stopped || !reached) faults.push(name + ': ' + JSON.stringify(key) + (reached ? '' : ' not reached'));
    await pressKey(page, 'Esc');
    await idle(page);
  }
  check(faults.length === 0, 'Ctrl-S, Ctrl-L, Ctrl-O, F1 to F10 and the Alt letters are stopped in the page and ' +
    'reach nuvek: ' + faults.join('; '));
  setLines([]);
  const left = [];
  for (const name of ['F11', 'F12']) {
    await pressKey(page, name);
    await idle(page);
    left.push(await lastKeyStopped(page));
  }
  const named = await page.evaluate(() => document.getElementById('keys').textContent);
  check(left.every((key) => key && !key.stopped) && !lines().some((l) => l.startsWith('command:')) &&
    /F11/.test(named) && /F12/.test(named),
  'F11 and F12 are left to the browser and the page names them: ' + JSON.stringify(left) + ' "' + named + '"');
}

// The canvas pixels of the arrow's place with the cursor at `at`, and
// whether two canvases are the same beside the arrow's places.
function arrowPixels(canvas, at) {
  const pixels = [];
  for (let y = at[1] + arrowBox.top; y < at[1] + arrowBox.top + arrowBox.height; ++y)
    pixels.push(canvas.rgba.subarray((y * canvas.width + at[0] + arrowBox.left) * 4,
      (y * canvas.width + at[0] + arrowBox.left + arrowBox.width) * 4));
  return Buffer.concat(pixels);
}
function sameBeside(first, second, places) {
  for (let y = 0; y < first.height; ++y) {
    for (let x = 0; x < first.width; ++x) {
      const p = (y * first.width + x) * 4;
      if (first.rgba.readUInt32LE(p) !== second.rgba.readUInt32LE(p) && !places.some((at) => inArrow(x, y, at)))
        return false;
    }
  }
  return true;
}

// Without the grab mode a click locks nothing; with it (the page opened
// with ?grab=1) a click locks the pointer to the canvas, the hand's motion
// carries the cursor (its arrow seen at the new place, the rest of the
// screen unchanged), and the end of the run gives the pointer back.
async function grabMode(page, grabUrl, lines) {
  const at = [500, 400], by = [60, 45];
  const box = await (await page.$('#screen')).boundingBox();
  const point = (column, row) => [box.x + (column + 0.25) * box.width / 1024, box.y + (row + 0.25) * box.height / 768];
  await page.mouse.move(...point(...at));
  await page.mouse.click(...point(...at));
  await idle(page);
  const unlocked = await page.evaluate(() => ({locks: nuvekRecord.locks, locked: document.pointerLockElement !== null}));
  check(unlocked.locks.length === 0 && !unlocked.locked, 'without the grab mode a click locks no pointer: ' +
    JSON.stringify(unlocked));

  await page.goto(grabUrl);
  await until('the About window in the grab mode', () => lines().includes('event: About window drawn'), 120);
  await pressKey(page, 'Enter');
  await idle(page);
  await page.mouse.move(...point(...at));
  await idle(page);
  await page.mouse.click(...point(...at));
  await until('the pointer lock', () => page.evaluate(() => document.pointerLockElement !== null), 30);
  await idle(page);
  const before = await canvasPixels(page);
  // Locked, the pointer's place on the page counts for nothing: only its
  // motion (the browser's movementX and movementY).
  await page.mouse.move(...point(at[0] + by[0], at[1] + by[1]));
  await idle(page);
  const locked = await page.evaluate(() => ({locks: nuvekRecord.locks,
    element: document.pointerLockElement && document.pointerLockElement.id}));
  const after = await canvasPixels(page);
  const moved = [at[0] + by[0], at[1] + by[1]];
  const carried = arrowPixels(after, moved).equals(arrowPixels(before, at)) &&
    !arrowPixels(after, at).equals(arrowPixels(before, at)) && sameBeside(before, after, [at, moved]);
  if (!carried) {
    keepCanvas(before, 'grab-before.ppm');
    keepCanvas(after, 'grab-after.ppm');
  }
  check(JSON.stringify(locked.locks) === '["request screen"]' && locked.element === 'screen' && carried,
    'in the grab mode a click locks the pointer to the canvas and its motion carries the cursor by ' +
    by.join(', ') + ': ' + JSON.stringify(Object.assign(locked, {carried})));

  await pressKey(page, 'Ctrl-X');
  await until('the end of the run', () => page.evaluate(() => !document.getElementById('ended').hidden), 60);
  const released = await page.evaluate(() => ({locks: nuvekRecord.locks, locked: document.pointerLockElement !== null}));
  check(released.locks[released.locks.length - 1] === 'exit' && !released.locked,
    'the end of the run gives the pointer back: ' + JSON.stringify(released));
}

async function main() {
  fs.rmSync(work, {recursive: true, force: true});
  const native = path.join(work, 'native');
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(native, {recursive: true});
  fs.mkdirSync(downloads);
  // The pictures: a TARGA made by nvsample and a JPEG of it.
  run(path.join(nativeBin, 'nvsample'), ['-w', '320', '-h', '240', 'SHOTA.TGA'], {cwd: native});
  run('convert', ['SHOTA.TGA', '-quality', '90', 'SHOTB.JPG'], {cwd: native});
  run(path.join(nativeBin, 'nvsetup'), ['--mode', '27', '--load-dir', '.', '--save-dir', '.'], {cwd: native});
  // The first place only puts the cursor in step with the pointer that came
  // onto the canvas; the second moves it, as the native run's motion does.
  const enterAt = [500, 400], moveTo = [600, 500];
  const nativeRun = (script) => {
    fs.writeFileSync(path.join(native, 'steps.script'), script);
    run(path.join(nativeBin, 'nuvek'), [], {cwd: native, env: Object.assign({}, process.env,
      {NUVEK_HEADLESS: '1', NUVEK_SCRIPT: 'steps.script', NUVEKCFG: ''})});
  };
  // Down and Up come back to the first item once the menu has drawn its
  // highlight (a snapshot at the next poll after Alt-F comes before it).
  const menuSteps = 'key Enter\nkey Alt-F\nkey Down\nkey Up\nmoveto ' + enterAt.join(' ') + '\nmoveto ' + moveTo.join(' ') + '\n';
  nativeRun(menuSteps + 'snapshot menu.ppm\nkey Esc\nkey Ctrl-X\n');
  nativeRun(menuSteps + 'key Esc\ndrop ' + path.join(native, 'SHOTA.TGA') + '\n' + scriptOf(savePcx) +
            'drop ' + path.join(native, 'SHOTB.JPG') + '\n' + scriptOf(saveGif) + 'key Ctrl-X\n');

  const server = await servePage(pageDir);
  const url = 'http://127.0.0.1:' + server.address().port + '/index.html?trace=1';
  const browser = await launchChromium(puppeteer, work);
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(recordHost);
    await page.setViewport({width: 1200, height: 1000});
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    let lines = [];
    page.on('console', (message) => lines.push(message.text()));
    page.on('pageerror', (error) => lines.push('page error: ' + error.message));
    const seen = (line) => lines.some((l) => l === line);

    await page.goto(url);
    await until('the About window', () => seen('event: About window drawn'), 120);
    check(seen('Wrote NUVEK.CFG (display mode 27: Tseng ET4000 1024 x 768, 256 colours).'),
      'the first visit writes the configuration of mode 27');
    // The page reduces a picture of its own once while the program first
    // waits for input; it leaves no file behind, and the canvas and the
    // saves below are still the native program's.
    await until('the warm-up', () => seen('event: engine warmed up') || seen('event: engine warm-up failed'), 60);
    const leftOver = await page.evaluate(() => FS.readdir('/tmp').concat(FS.readdir('/nuvek'))
      .filter((name) => /WARM/i.test(name)));
    check(seen('event: engine warmed up') && leftOver.length === 0,
      'the engine is warmed up once and leaves no file: ' + JSON.stringify(leftOver));
    await pressKey(page, 'Enter');
    await idle(page);
    for (const name of ['Alt-F', 'Down', 'Up']) {
      await pressKey(page, name);
      await idle(page);
    }
    const box = await (await page.$('#screen')).boundingBox();
    // A quarter into the pixel, so truncating and rounding agree.
    for (const [column, row] of [enterAt, moveTo]) {
      await page.mouse.move(box.x + (column + 0.25) * box.width / 1024, box.y + (row + 0.25) * box.height / 768);
      await idle(page);
    }
    const canvas = await canvasPixels(page);
    const shot = readPpm(path.join(native, 'menu.ppm'));
    const differing = pixelsDiffering(canvas, shot, moveTo);
    if (differing !== 0) keepCanvas(canvas, 'canvas.ppm');
    check(differing === 0,
      'the canvas after About, Enter, Alt-F and a pointer move equals the native snapshot (' + differing +
      ' pixels differ)');
    await pressKey(page, 'Esc');
    await idle(page);

    const open = await page.$('#open');
    const downloaded = async (name) => {
      const file = path.join(downloads, name);
      await until('the download of ' + name, () => fs.existsSync(file), 120);
      return fs.readFileSync(file);
    };
    const loadAndSave = async (picture, steps, saved) => {
      lines = lines.filter((l) => l !== 'command: Load dropped image');
      await open.uploadFile(path.join(native, picture));
      await until('the load of ' + picture, () => seen('command: Load dropped image'), 60);
      await take(page, steps);
      const bytes = await downloaded(saved);
      check(bytes.equals(fs.readFileSync(path.join(native, saved))),
        picture + ' opened through the file input and saved as ' + saved + ' downloads the native bytes');
    };
    await loadAndSave('SHOTA.TGA', savePcx, 'A.PCX');
    await loadAndSave('SHOTB.JPG', saveGif, 'B.GIF');
    check(!lines.some((l) => l.startsWith('error window') || l.startsWith('page error')),
      'no error window and no page error: ' + lines.filter((l) => /error/.test(l)).join(' | '));

    // Update Default Options writes NUVEK.CFG again; it and the saves stay.
    await pressKey(page, 'Alt-U');
    await until('Update Default Options', () => seen('command: Update Default Options'), 60);
    await idle(page);
    await until('the kept files', () => page.evaluate(() => Module.nuvekHost.kept()), 60);
    const config = await page.evaluate(() => Array.from(FS.readFile('/nuvek/NUVEK.CFG')));
    // Nothing so far beeped, though the keys started the page's audio.
    const quiet = await page.evaluate(() => ({contexts: nuvekRecord.contexts, tones: nuvekRecord.tones.length}));
    check(quiet.contexts === 1 && quiet.tones === 0 && !seen('event: error tone'),
      'a run without a beep starts no oscillator: ' + JSON.stringify(quiet));
    lines = [];
    await page.reload();
    await until('the About window after the reload', () => seen('event: About window drawn'), 120);
    const after = await page.evaluate(() => ({
      first: Module.firstVisit, config: Array.from(FS.readFile('/nuvek/NUVEK.CFG')),
      saved: FS.analyzePath('/nuvek/A.PCX').exists
    }));
    check(after.first === false && !lines.some((l) => l.startsWith('Wrote NUVEK.CFG')) &&
      JSON.stringify(after.config) === JSON.stringify(config) && after.saved,
      'after a reload the configuration and the saves are still there, and none is written anew: ' +
      JSON.stringify({first: after.first, same: JSON.stringify(after.config) === JSON.stringify(config),
        saved: after.saved}));
    await pressKey(page, 'Enter');
    await idle(page);

    // Decr. Brightness (F5) with no picture gives the error beep: 850 Hz for
    // 40 ms, then 450 Hz for 20 ms.
    await pressKey(page, 'F5');
    await idle(page);
    const tones = await page.evaluate(() => nuvekRecord.tones);
    // The length is scheduled from the context's clock, which may have gone
    // on by one render quantum between the host's reading and ours.
    const beep = [[850, 0.04], [450, 0.02]];
    check(tones.length === beep.length && beep.every(([frequency, seconds], i) => tones[i].frequency === frequency &&
      tones[i].state === 'running' && Math.abs(tones[i].seconds - seconds) <= tones[i].quantum) &&
      seen('event: error tone'),
      'the error beep of F5 with no picture starts oscillators at its tones: ' + JSON.stringify(tones));

    await keptKeys(page, () => lines, (l) => { lines = l; });
    await grabMode(page, url + '&grab=1', () => lines);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.log('FAILED ' + error.message);
  ++failed;
}).finally(() => {
  console.log(passed + ' passed, ' + failed + ' failed');
  process.exitCode = failed === 0 ? 0 : 1;
});
