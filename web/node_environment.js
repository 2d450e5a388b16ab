// The test programs under Node see the host's environment, as native ones do
// (emscripten's own starts with a fixed few variables).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
