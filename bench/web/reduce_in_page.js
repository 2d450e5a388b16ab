// The reduction of a photograph by nuvek in the page (headless Chromium)
// against the native program: from the moment the dropped picture is taken
// ("command: Load dropped image") until the main loop reads the next key
// (Ctrl-A, "command: About"), which it does once the picture is loaded into
// the row store, reduced and shown; it is opened once the page's warm-up
// (web/warm_up.h) is over, as a user opens one. The native program's script
// gives it the picture and the key together; the page is timed the same way
// (both held in the page until both are there, then let go) and, besides,
// with Ctrl-A pressed once the picture is taken, when the key reaches the
// program only after the browser has had its turn (it shows the frame and
// dispatches the key). Best and median of the runs of each; the runs
// alternate, native and page, so a busy moment of the machine falls on all
// alike. With a PROFILE path, the page's CPU profile of that span (one more
// run, the key with the picture, not counted) is written there (Chromium's
// .cpuprofile) and its largest self times are printed; a page linked with
// --profiling-funcs names the program's own functions there.
//   node reduce_in_page.js PICTURE NATIVE_BIN PAGE_DIR RUNS [PROFILE]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawn, spawnSync} = require('child_process');
const puppeteer = require('puppeteer-core');
const {servePage, launchChromium} = require(path.join(__dirname, '../../web/test/page_server'));

const [picture, nativeBin, pageDir] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const runs = Number(process.argv[5] || 5);
const profilePath = process.argv[6] ? path.resolve(process.argv[6]) : '';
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

async function pageRun(browser, url, profiled, queued) {
  const page = await browser.newPage();
  await page.setViewport({width: 1200, height: 1000});
  // The trace lines' times, as they reach this process (as the native
  // program's lines do).
  const times = {};
  page.on('console', (message) => {
    const line = message.text();
    if (!(line in times)) times[line] = performance.now();
  });
  let profile = null;
  if (profiled) {
    // The page starts and stops the profiler at the two trace lines itself.
    const session = await page.target().createCDPSession();
    await session.send('Profiler.enable');
    await session.send('Profiler.setSamplingInterval', {interval: 100}); // microseconds
    session.on('Profiler.consoleProfileFinished', (event) => { profile = event.profile; });
    await page.evaluateOnNewDocument(() => {
      const log = console.log.bind(console);
      console.log = function (text) {
        if (text === 'command: Load dropped image') console.profile('span');
        log(text);
        if (text === 'command: About') console.profileEnd('span');
      };
    });
  }
  await page.goto(url);
  const until = async (line) => { while (!(line in times)) await sleep(5); };
  await until('event: About window drawn');
  // The picture is opened once the page has warmed up, as a user opens one.
  while (!('event: engine warmed up' in times) && !('event: engine warm-up failed' in times)) await sleep(5);
  await page.keyboard.press('Enter');
  const ctrlA = async () => {
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Control');
  };
  if (queued) {
    // The picture and Ctrl-A reach the program together, as the native
    // program's script gives them: held in the page until both are there.
    await page.evaluate(() => Module.nuvekHost.hold(true));
    await (await page.$('#open')).uploadFile(picture);
    await page.waitForFunction(() => Module.nuvekHost.queued() > 0);
    const before = await page.evaluate(() => Module.nuvekHost.queued());
    await ctrlA();
    await page.waitForFunction((count) => Module.nuvekHost.queued() > count, {}, before);
    await page.evaluate(() => Module.nuvekHost.hold(false));
    await until('command: Load dropped image');
  } else {
    // Ctrl-A pressed once the picture is taken: it reaches the program
    // through the browser once the program lets go.
    await (await page.$('#open')).uploadFile(picture);
    await until('command: Load dropped image');
    await ctrlA();
  }
  await until('command: About');
  while (profiled && !profile) await sleep(5);
  await page.close();
  return {milliseconds: times['command: About'] - times['command: Load dropped image'], profile};
}

// The functions with the largest self time in a CPU profile.
function selfTimes(profile, count) {
  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  const totals = new Map();
  for (let i = 0; i + 1 < profile.samples.length; ++i) {
    const name = nodes.get(profile.samples[i]).callFrame.functionName || '(anonymous)';
    totals.set(name, (totals.get(name) || 0) + profile.timeDeltas[i + 1] / 1000);
  }
  return [...totals.entries()].sort((a, b) => b[1] - a[1]).slice(0, count);
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'nuvek-web-bench-'));
  try {
    fs.copyFileSync(picture, path.join(work, 'BIG.TGA'));
    spawnSync(path.join(nativeBin, 'nvsetup'), ['--mode', '27', '--load-dir', '.', '--save-dir', '.'], {cwd: work});
    fs.writeFileSync(path.join(work, 'run.script'), 'key Enter\ndrop BIG.TGA\nkey Ctrl-A\nkey Enter\nkey Ctrl-X\n');
    const server = await servePage(pageDir);
    const browser = await launchChromium(puppeteer, work);
    const native = [], inPage = [], keyAfter = [];
    let profile = null;
    try {
      const url = 'http://127.0.0.1:' + server.address().port + '/index.html?trace=1';
      for (let i = 0; i < runs; ++i) {
        native.push(await nativeRun(work));
        inPage.push((await pageRun(browser, url, false, true)).milliseconds);
        keyAfter.push((await pageRun(browser, url, false, false)).milliseconds);
      }
      // One more run for the profile, slowed by the profiler and not counted.
      if (profilePath) profile = (await pageRun(browser, url, true, true)).profile;
    } finally {
      await browser.close();
      server.close();
    }
    const n = summary(native), w = summary(inPage), k = summary(keyAfter);
    const line = (name, times) => console.log('  ' + name + 'best ' + times.best.toFixed(1) + ' ms, median ' +
      times.median.toFixed(1) + ' ms');
    console.log('reduction of ' + path.basename(picture) + ' in nuvek, ' + runs + ' runs each:');
    line('native (script: picture and key together):   ', n);
    line('in page (picture and key together):           ', w);
    line('in page (key pressed once the picture is taken): ', k);
    console.log('  page / native: ' + (w.best / n.best).toFixed(2) + ' (best), ' + (w.median / n.median).toFixed(2) +
      ' (median); key pressed after: ' + (k.best / n.best).toFixed(2) + ' (best)');
    // Every run, fastest first: the native program's first load of a fresh
    // process sometimes waits for the system to clear its new memory.
    const sorted = (times) => times.slice().sort((a, b) => a - b).map((t) => t.toFixed(1)).join(' ');
    console.log('  runs (ms): native ' + sorted(native) + '\n             page ' + sorted(inPage) +
      '\n             key after ' + sorted(keyAfter));
    if (profile) {
      fs.writeFileSync(profilePath, JSON.stringify(profile));
      console.log('  the page\'s largest self times in a profiled run (' + profilePath + '):');
      for (const [name, milliseconds] of selfTimes(profile, 15))
        console.log('    ' + milliseconds.toFixed(1).padStart(6) + ' ms  ' + name.slice(0, 100));
    }
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exitCode = 1;
});
