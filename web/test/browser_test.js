// nuvek's page in Debian's headless Chromium, beside the native program:
// the About window drawn, Enter, Alt-F opening File and the pointer moved
// give the same screen as the native headless snapshot of those steps (the
// driver's arrow aside); a TARGA and a JPEG opened through the page's file
// input and saved as PCX and as GIF download the very bytes the native
// program writes for the same steps; the configuration is kept across a
// reload of the page.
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

function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  return {width: +header[1], height: +header[2], rgb: bytes.subarray(header[0].length)};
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
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 32768) text += String.fromCharCode.apply(null, data.subarray(i, i + 32768));
      return {width: c.width, height: c.height, rgba: btoa(text)};
    });
    const shot = readPpm(path.join(native, 'menu.ppm'));
    const rgba = Buffer.from(canvas.rgba, 'base64');
    let differing = 0;
    for (let y = 0; y < shot.height; ++y) {
      for (let x = 0; x < shot.width; ++x) {
        // The driver's arrow is drawn over the picture at the pointer.
        if (x >= moveTo[0] - 2 && x < moveTo[0] + 14 && y >= moveTo[1] - 2 && y < moveTo[1] + 20) continue;
        const p = y * shot.width + x;
        if (rgba[p * 4] !== shot.rgb[p * 3] || rgba[p * 4 + 1] !== shot.rgb[p * 3 + 1] ||
            rgba[p * 4 + 2] !== shot.rgb[p * 3 + 2]) ++differing;
      }
    }
    if (differing !== 0) {
      const rgb = Buffer.alloc(canvas.width * canvas.height * 3);
      for (let p = 0; p < canvas.width * canvas.height; ++p) rgba.copy(rgb, p * 3, p * 4, p * 4 + 3);
      fs.writeFileSync(path.join(work, 'canvas.ppm'),
        Buffer.concat([Buffer.from('P6\n' + canvas.width + ' ' + canvas.height + '\n255\n'), rgb]));
    }
    check(canvas.width === shot.width && canvas.height === shot.height && differing === 0,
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
