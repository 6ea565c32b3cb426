// The data directory lives in the browser's IndexedDB: read in before main runs, and written back
// after every change to a file in it (a file written and closed, renamed or removed: the settings
// store saves by renaming a new file over the old one), so a reload or a closed tab keeps what was
// saved.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var root = '/data';
  var state = { syncs: 0, running: false, queued: false, again: false, failed: 0 };
  Module.torvikStorage = state;

  // After the game's current call: a save closes a new file, then renames it over the old one.
  function persistSoon() {
    if (!state.queued) {
      state.queued = true;
      Promise.resolve().then(function () {
        state.queued = false;
        persist();
      });
    }
  }
  function persist() {
    if (state.running) {
      state.again = true;
      return;
    }
    state.running = true;
    FS.syncfs(false, function (err) {
      state.running = false;
      if (err) {
        state.failed++;
        console.error('Browser storage: cannot save the data directory: ' + err);
      } else {
        state.syncs++;
      }
      if (state.again) {
        state.again = false;
        persist();
      }
    });
  }
  function inRoot(path) {
    return typeof path === 'string' && path.indexOf(root + '/') === 0;
  }

  FS.mkdir(root);
  FS.mount(IDBFS, {}, root);
  addRunDependency('torvik-storage');
  FS.syncfs(true, function (err) {
    if (err) console.error('Browser storage: cannot read the data directory: ' + err);
    var close = FS.close, rename = FS.rename, unlink = FS.unlink;
    FS.close = function (stream) {
      var written = inRoot(stream.path) && (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
      var result = close.apply(this, arguments);
      if (written) persistSoon();
      return result;
    };
    FS.rename = function (from, to) {
      var result = rename.apply(this, arguments);
      if (inRoot(to)) persistSoon();
      return result;
    };
    FS.unlink = function (path) {
      var result = unlink.apply(this, arguments);
      if (inRoot(path)) persistSoon();
      return result;
    };
    removeRunDependency('torvik-storage');
  });
});
