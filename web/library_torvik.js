// Runtime helpers SDL's audio and timers call from their inline JavaScript, which emscripten
// cannot see: pulled in by name (emscripten's own SDL port does the same).
mergeInto(LibraryManager.library, {
  torvik_sdl_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
  torvik_sdl_runtime: function () {},
});
