// The page side of the browser host (linked ahead of nuvek.js): the canvas
// the frame is drawn on, the key and pointer events kept until the program
// polls, the waits that give the browser its turn, the speaker through
// WebAudio, and the working directory in the browser's IndexedDB, whose
// saves are also offered as downloads.
Module['nuvekHost'] = (function () {
  'use strict';
  var workingDirectory = '/nuvek';
  var keptName = 'NUVEK.CFG';
  var events = [];
  var wake = null;
  // For benchmarks and tests: while held, events are kept (queued, not taken)
  // so that several reach the program together, as a script gives them.
  var held = false;
  var canvas = null;
  var context = null;
  var pointer = {inside: false, column: 0, row: 0};
  var grab = false;
  var audio = null;
  var syncTimer = null;
  var ended = false;
  var waiting = false; // in a wait for input, not at work
  var syncing = false; // a sync of the working directory under way

  // KeyboardEvent.code to the names the key table and the scripts use.
  var keyNames = {
    Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Semicolon: ';', Quote: "'",
    Backquote: '`', Backslash: '\\', Comma: ',', Period: '.', Slash: '/', Space: 'Space',
    Escape: 'Esc', Backspace: 'Backspace', Tab: 'Tab', Enter: 'Enter',
    Home: 'Home', ArrowUp: 'Up', PageUp: 'PgUp', ArrowLeft: 'Left', ArrowRight: 'Right', End: 'End',
    ArrowDown: 'Down', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del',
    NumpadDecimal: 'Keypad-.', NumpadDivide: 'Keypad-/', NumpadMultiply: 'Keypad-*',
    NumpadSubtract: 'Keypad--', NumpadAdd: 'Keypad-+', NumpadEnter: 'Keypad-Enter'
  };
  var i;
  for (i = 0; i < 26; ++i) keyNames['Key' + String.fromCharCode(65 + i)] = String.fromCharCode(65 + i);
  for (i = 0; i < 10; ++i) {
    keyNames['Digit' + i] = String(i);
    keyNames['Numpad' + i] = 'Keypad-' + i;
  }
  for (i = 1; i <= 12; ++i) keyNames['F' + i] = 'F' + i;
  // Left to the browser: its developer tools and full screen.
  var browserKeys = {F11: true, F12: true};

  // Modifier flags as the key table takes them.
  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState && event.getModifierState('NumLock') ? 8 : 0) |
      (event.getModifierState && event.getModifierState('CapsLock') ? 16 : 0);
  }

  function push(type, first, second, text) {
    if (ended) return;
    // Only the last place of a run of pointer moves matters.
    var last = events[events.length - 1];
    if (type === 2 && last && last.type === 2) events.pop();
    events.push({type: type, first: first || 0, second: second || 0, text: text || ''});
    wakeForEvents();
  }

  // A program waiting for input goes on at once when events are there to
  // take.
  function wakeForEvents() {
    if (wake && !held && events.length > 0) {
      var resume = wake;
      wake = null;
      resume();
    }
  }

  function place(event) {
    var rect = canvas.getBoundingClientRect();
    return {
      column: (event.clientX - rect.left) * canvas.width / Math.max(rect.width, 1),
      row: (event.clientY - rect.top) * canvas.height / Math.max(rect.height, 1)
    };
  }

  function buttonBit(button) { return button === 0 ? 1 : button === 2 ? 2 : button === 1 ? 4 : 0; }

  // The grab ends with the picture: the pointer is the browser's again.
  function releasePointer() {
    if (document.pointerLockElement === canvas && document.exitPointerLock) document.exitPointerLock();
  }

  function startAudio() {
    if (!audio && (window.AudioContext || window.webkitAudioContext)) {
      try { audio = new (window.AudioContext || window.webkitAudioContext)(); } catch (e) { audio = null; }
    }
    if (audio && audio.state === 'suspended') audio.resume();
  }

  function attach() {
    canvas = document.getElementById('screen');
    context = canvas.getContext('2d');
    window.addEventListener('keydown', function (event) {
      if (event.target && event.target.tagName === 'INPUT') return;
      var name = keyNames[event.code];
      startAudio();
      if (!name || browserKeys[event.code]) return;
      // Ctrl-S, Ctrl-L, Ctrl-O, F1 to F10 and the Alt letters are the
      // program's, not the browser's.
      event.preventDefault();
      push(1, modifiers(event), 0, name);
    });
    canvas.addEventListener('pointermove', function (event) {
      if (document.pointerLockElement === canvas) {
        var rect = canvas.getBoundingClientRect();
        push(3, event.movementX * canvas.width / Math.max(rect.width, 1),
          event.movementY * canvas.height / Math.max(rect.height, 1));
        return;
      }
      var at = place(event);
      pointer = {inside: true, column: at.column, row: at.row};
      push(2, at.column, at.row);
    });
    canvas.addEventListener('pointerenter', function (event) {
      var at = place(event);
      pointer = {inside: true, column: at.column, row: at.row};
      push(5);
    });
    canvas.addEventListener('pointerleave', function () { pointer.inside = false; });
    canvas.addEventListener('pointerdown', function (event) {
      startAudio();
      if (grab && document.pointerLockElement !== canvas && canvas.requestPointerLock) canvas.requestPointerLock();
      canvas.setPointerCapture(event.pointerId);
      push(4, buttonBit(event.button), 1);
      event.preventDefault();
    });
    canvas.addEventListener('pointerup', function (event) {
      push(4, buttonBit(event.button), 0);
      event.preventDefault();
    });
    canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    window.addEventListener('resize', function () { push(7); });

    var open = document.getElementById('open');
    if (open) {
      open.addEventListener('change', function () {
        if (open.files && open.files.length > 0) openFile(open.files[0]);
        open.value = '';
      });
    }
    document.addEventListener('dragover', function (event) { event.preventDefault(); });
    document.addEventListener('drop', function (event) {
      event.preventDefault();
      if (event.dataTransfer && event.dataTransfer.files.length > 0) openFile(event.dataTransfer.files[0]);
    });
  }

  // A name the file selector can type: the base name in capitals, with
  // only letters, digits, '.', '-' and '_'.
  function dosName(name) {
    var base = name.replace(/^.*[\/\\]/, '').toUpperCase().replace(/[^A-Z0-9._-]/g, '_');
    return base.length > 0 ? base.slice(-64) : 'PICTURE';
  }

  function openFile(file) {
    file.arrayBuffer().then(function (bytes) {
      var name = dosName(file.name);
      FS.writeFile(workingDirectory + '/' + name, new Uint8Array(bytes));
      push(6, 0, 0, workingDirectory + '/' + name);
    });
  }

  function offerDownload(path) {
    var name = path.replace(/^.*\//, '');
    var blob = new Blob([FS.readFile(path)], {type: 'application/octet-stream'});
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
  }

  // The working directory goes to IndexedDB shortly after a change, once
  // the program waits for input: a sync copies every changed file (a dropped
  // picture of many megabytes) on the page's own thread, and at work the
  // program would stand still for it at its next look at the browser.
  function scheduleSync() {
    if (syncTimer) clearTimeout(syncTimer);
    syncTimer = setTimeout(syncWhenWaiting, 100);
  }

  function syncWhenWaiting() {
    if (!waiting && !ended) {
      syncTimer = setTimeout(syncWhenWaiting, 100);
      return;
    }
    syncTimer = null;
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) console.log('nuvek: the files could not be kept: ' + error);
    });
  }

  function inWorkingDirectory(path) { return path.indexOf(workingDirectory + '/') === 0; }

  function prepareFiles() {
    FS.mkdir(workingDirectory);
    FS.mount(IDBFS, {}, workingDirectory);
    addRunDependency('nuvek-files');
    FS.syncfs(true, function (error) {
      if (error) console.log('nuvek: the kept files could not be read: ' + error);
      FS.chdir(workingDirectory);
      Module['firstVisit'] = !FS.analyzePath(workingDirectory + '/' + keptName).exists;
      // Files replacing a user's file are written beside it and renamed
      // over it: every such save in the working directory (the
      // configuration aside) is also a download.
      var rename = FS.rename;
      FS.rename = function (oldPath, newPath) {
        rename(oldPath, newPath);
        if (!inWorkingDirectory(newPath)) return;
        if (newPath.replace(/^.*\//, '').toUpperCase() !== keptName) offerDownload(newPath);
        scheduleSync();
      };
      var close = FS.close;
      FS.close = function (stream) {
        var path = stream.path;
        close(stream);
        if (path && inWorkingDirectory(path)) scheduleSync();
      };
      removeRunDependency('nuvek-files');
    });
  }

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    // The host is the page: not headless (see host_headless).
    ENV['SDL_VIDEODRIVER'] = 'emscripten';
    ENV['TMPDIR'] = '/tmp';
    var settings = Module['nuvekSettings'] || {};
    for (var name in settings) ENV[name] = settings[name];
    prepareFiles();
  });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', attach);
  else attach();

  return {
    nextEvent: function (numbers, text, textSize, takeKey) {
      if (held) return 0;
      var event = events[0];
      if (!event || (event.type === 1 && !takeKey)) return 0;
      events.shift();
      HEAPF64[numbers >> 3] = event.first;
      HEAPF64[(numbers >> 3) + 1] = event.second;
      stringToUTF8(event.text, text, textSize);
      return event.type;
    },
    pointerInside: function (numbers) {
      if (!pointer.inside || document.pointerLockElement === canvas) return 0;
      HEAPF64[numbers >> 3] = pointer.column;
      HEAPF64[(numbers >> 3) + 1] = pointer.row;
      return 1;
    },
    // Resumes the program after the time, or at once when an event comes;
    // a wait of 0 only lets the browser paint and handle its events.
    wait: function (milliseconds, resume) {
      if ((events.length > 0 && !held) || milliseconds <= 0) {
        setTimeout(resume, 0);
        return;
      }
      waiting = true;
      var timer = setTimeout(function () { wake = null; waiting = false; resume(); }, milliseconds);
      wake = function () { clearTimeout(timer); waiting = false; resume(); };
    },
    // For benchmarks and tests: events are held back while `on`; when let
    // go, the program takes what came meanwhile, in order.
    hold: function (on) {
      held = on;
      wakeForEvents();
    },
    // How many events wait to be taken.
    queued: function () { return events.length; },
    // For tests: the program waits for input and no event is left over.
    idle: function () { return waiting && events.length === 0; },
    // For tests: every change of the working directory is in IndexedDB.
    kept: function () { return !syncTimer && !syncing; },
    screenArea: function (width, height) {
      var place = canvas.parentElement ? canvas.parentElement.getBoundingClientRect() : null;
      HEAP32[width >> 2] = Math.floor(place && place.width > 0 ? place.width : window.innerWidth);
      HEAP32[height >> 2] = Math.floor(window.innerHeight - (place ? Math.max(place.top, 0) : 0));
    },
    showFrame: function (pixels, width, height, shownWidth, shownHeight, filtered) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      // Straight from the program's memory, without a copy of the frame.
      context.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height),
        0, 0);
      canvas.style.width = shownWidth + 'px';
      canvas.style.height = shownHeight + 'px';
      canvas.style.imageRendering = filtered ? 'auto' : 'pixelated';
      canvas.hidden = false;
    },
    setTitle: function (title) { document.title = title; },
    setGrab: function (on) {
      grab = on;
      if (!on) releasePointer();
    },
    textMode: function () {
      releasePointer();
      canvas.hidden = true;
    },
    tone: function (frequency, milliseconds) {
      if (!audio || audio.state !== 'running') return;
      var oscillator = audio.createOscillator();
      var gain = audio.createGain();
      oscillator.type = 'square';
      oscillator.frequency.value = frequency;
      gain.gain.value = 0.05;
      oscillator.connect(gain);
      gain.connect(audio.destination);
      oscillator.start();
      oscillator.stop(audio.currentTime + milliseconds / 1000);
    },
    // A picture already in the working directory, loaded as a dropped one.
    openPath: function (path) { if (FS.analyzePath(path).exists) push(6, 0, 0, path); },
    // The program ended: nothing waits for events any more.
    ended: function () {
      ended = true;
      events = [];
      releasePointer();
    }
  };
})();
