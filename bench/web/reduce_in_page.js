// The reduction of a photograph by nuvek in the page (headless Chromium)
// against the native program: from the moment the dropped picture is taken
// ("command: Load dropped image") until the main loop reads the next key
// (Ctrl-A, "command: About"), which it does once the picture is loaded into
// the row store, reduced and shown. Best and median of the runs of each.
//   node reduce_in_page.js PICTURE NATIVE_BIN PAGE_DIR RUNS
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {spawn, spawnSync} = require('child_process');
const puppeteer = require('puppeteer-core');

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

function serve(directory) {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const server = http.createServer((request, response) => {
    const file = path.join(directory, path.basename(request.url.split('?')[0]) || 'index.html');
    if (!fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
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

    const server = await serve(pageDir);
    const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--user-data-dir=' + fs.mkdtempSync(path.join(work, 'profile-'))];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args: args,
      protocolTimeout: 300000});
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
