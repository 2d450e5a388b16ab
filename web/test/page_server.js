// The page's files (build-web/) served on a loopback port of its own, and
// Debian's headless Chromium to open them in, for the browser test and the
// page's benchmark.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

// Resolves to the listening server; its address().port is the port.
function servePage(directory) {
  const server = http.createServer((request, response) => {
    const name = path.basename(decodeURIComponent(request.url.split('?')[0])) || 'index.html';
    const file = path.join(directory, name);
    if (!fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// Chromium with a fresh profile under `work`, talking to nothing but the
// page; without the sandbox only when run as root, which it refuses.
function launchChromium(puppeteer, work) {
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--user-data-dir=' + fs.mkdtempSync(path.join(work, 'profile-'))];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args: args, protocolTimeout: 300000});
}

module.exports = {servePage, launchChromium};
