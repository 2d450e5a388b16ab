// The reduction of a photograph by nuvek in the page (headless Chromium)
// against the native program: from the moment the dropped picture is taken
// ("command: Load dropped image") until the main loop reads the next key
// (Ctrl-A, "command: About"), which it does once the picture is loaded into
// the row store, reduced and shown. Best and median of the runs of each.
//   node reduce_in_page.js PICTURE NATIVE_BIN PAGE_DIR RUNS
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawn, spawnSync} = require('child_process');
const puppeteer = require('puppeteer-core');
const {servePage, launchChromium} = require(path.join(__dirname, '../../web/test/page_server'));

const [picture, nativeBin, pageDir] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const runs = Number(process.argv[5] || 5);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function summary(times) {
  const sorted = times.slice().sort((a, b) => a - b);
  return {best: sorted[0], median: sorted[Math.floor((sorted.length - 1) / 2)]};
}

function nativeRun(directory) {
  return new Promise((done, fail) => {
    const child = spawn(path.join(nativeBin, 'nuvek'), [], {cwd: directory, env: Object.assign({}, process.env,
      {NUVEK_HEADLESS: '1', NUVEK_TRACE: '1', NUVEK_SCRIPT: 'run.script', NUVEKCFG: ''})});
    let start = 0, end = 0, rest = '';
    child.stderr.on('data', (data) => {
      const now = performance.now();
      const lines = (rest + data.toString()).split('\n');
      rest = lines.pop();
      for (const line of lines) {
        if (line === 'command: Load dropped image') start = now;
        if (line === 'command: About' && !end) end = now;
      }
    });
    child.on('exit', () => (start && end ? done(end - start) : fail(new Error('native run: no trace'))));
  });
}

async function pageRun(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({width: 1200, height: 1000});
  // The trace lines' times, as they reach this process (as the native
  // program's lines do).
  const times = {};
  page.on('console', (message) => {
    const line = message.text();
    if (!(line in times)) times[line] = performance.now();
  });
  await page.goto(url);
  const until = async (line) => { while (!(line in times)) await sleep(5); };
  await until('event: About window drawn');
  await page.keyboard.press('Enter');
  await (await page.$('#open')).uploadFile(picture);
  await until('command: Load dropped image');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await until('command: About');
  await page.close();
  return times['command: About'] - times['command: Load dropped image'];
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'nuvek-web-bench-'));
  try {
    fs.copyFileSync(picture, path.join(work, 'BIG.TGA'));
    spawnSync(path.join(nativeBin, 'nvsetup'), ['--mode', '27', '--load-dir', '.', '--save-dir', '.'], {cwd: work});
    fs.writeFileSync(path.join(work, 'run.script'), 'key Enter\ndrop BIG.TGA\nkey Ctrl-A\nkey Enter\nkey Ctrl-X\n');
    const native = [];
    for (let i = 0; i < runs; ++i) native.push(await nativeRun(work));

    const server = await servePage(pageDir);
    const browser = await launchChromium(puppeteer, work);
    const inPage = [];
    try {
      const url = 'http://127.0.0.1:' + server.address().port + '/index.html?trace=1';
      for (let i = 0; i < runs; ++i) inPage.push(await pageRun(browser, url));
    } finally {
      await browser.close();
      server.close();
    }
    const n = summary(native), w = summary(inPage);
    console.log('reduction of ' + path.basename(picture) + ' in nuvek, ' + runs + ' runs each:');
    console.log('  native:  best ' + n.best.toFixed(0) + ' ms, median ' + n.median.toFixed(0) + ' ms');
    console.log('  in page: best ' + w.best.toFixed(0) + ' ms, median ' + w.median.toFixed(0) + ' ms');
    console.log('  page / native: ' + (w.best / n.best).toFixed(2) + ' (best), ' + (w.median / n.median).toFixed(2) +
      ' (median)');
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exitCode = 1;
});
