// A program under Node has no screen to show: it runs as headless as with
// NUVEK_HEADLESS=1 (after the host's environment is read).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['NUVEK_HEADLESS'] = '1';
});
