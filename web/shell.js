// The page around the game: starts the program with the player record mounted from IndexedDB,
// routes its log to the console by level and offers the hooks the browser test (and a curious
// player's console) uses:
//   prismora.ready                 a promise, settled when the first frame was drawn
//   prismora.script(text)          runs --script commands (tap, wait, dump, shot, ...) between
//                                  frames; resolves with "ok", rejects with the error
//   prismora.dump()                the live node tree (parsed JSON)
//   prismora.saved()               resolves once every copy of the record to IndexedDB finished
//   prismora.frameStats()          CPU time of the last 600 frames: {frames, median_ms, p95_ms, max_ms}
//   prismora.frameStatsReset()     starts that count afresh
//   prismora.firstFrameMs          time from navigation start to the first frame
// Query string: ?debug starts in debug mode; ?settings=JSON gives a settings file (server URL...).
(function () {
  'use strict';
  var status = document.getElementById('status');
  var canvas = document.getElementById('canvas');
  var params = new URLSearchParams(location.search);
  var readyResolve, readyReject;
  var api = window.prismora = {
    ready: new Promise(function (res, rej) { readyResolve = res; readyReject = rej; }),
    firstFrameMs: null,
  };

  function fail(text) {
    status.textContent = text;
    status.classList.remove('hidden');
    readyReject(new Error(text));
  }

  if (!window.crossOriginIsolated) {
    fail('This page needs the headers Cross-Origin-Opener-Policy: same-origin and ' +
         'Cross-Origin-Embedder-Policy: require-corp (see HEADERS.md).');
    return;
  }

  function logLine(text) {
    if (text.startsWith('[error]')) console.error(text);
    else if (text.startsWith('[warning]')) console.warn(text);
    else console.log(text);
  }

  var size = function () {
    return Math.max(100, Math.min(10000, window.innerWidth | 0)) + 'x' +
           Math.max(100, Math.min(10000, window.innerHeight | 0));
  };
  var args = ['--data-dir', '/prismora', '--window', size()];
  if (params.has('debug')) args.push('--debug');

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: logLine,
    printErr: logLine,
    preRun: [function () {
      // The record folder lives in IndexedDB: loaded before the game starts.
      FS.mkdir('/prismora');
      FS.mount(IDBFS, {}, '/prismora');
      if (params.has('settings')) {
        FS.writeFile('/prismora-settings.json', params.get('settings'));
        args.push('--settings', '/prismora-settings.json');
      }
      addRunDependency('record');
      FS.syncfs(true, function (err) {
        if (err) console.warn('prismora: the saved record could not be read from IndexedDB: ' + err);
        removeRunDependency('record');
      });
    }],
    onAbort: function (what) { fail('The game stopped: ' + what); },
    prismoraFirstFrame: function () {
      api.firstFrameMs = performance.now();
      status.classList.add('hidden');
      readyResolve();
    },
  };

  // The program sleeps between frames (ASYNCIFY), so its exports are called directly: ccall
  // would wait for the sleep to end.
  function text(ptr) { return UTF8ToString(ptr); }
  api.script = function (script) {
    var n = lengthBytesUTF8(script) + 1, ptr = Module._malloc(n);
    stringToUTF8(script, ptr, n);
    var busy = Module._prismora_web_script(ptr);
    Module._free(ptr);
    if (busy !== 0) return Promise.reject(new Error('a script is already running'));
    return new Promise(function (resolve, reject) {
      (function poll() {
        var r = text(Module._prismora_web_script_result());
        if (r === 'running') return setTimeout(poll, 20);
        if (r === 'ok') resolve(r); else reject(new Error(r));
      })();
    });
  };
  api.dump = function () { return JSON.parse(text(Module._prismora_web_dump())); };
  api.frameStatsReset = function () { Module._prismora_web_frame_stats_reset(); };
  api.frameStats = function () { return JSON.parse(text(Module._prismora_web_frame_stats())); };
  api.saved = function () {
    return new Promise(function (resolve) {
      (function poll() {
        var s = Module.prismoraRecord;
        if (s && (s.busy || s.again)) return setTimeout(poll, 20);
        resolve(s ? s.saved : 0);
      })();
    });
  };
  api.readFile = function (path) { return FS.readFile(path); };
})();
