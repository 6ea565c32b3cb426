// The web build in a real browser: serves build-web/ on loopback, starts a torvik-server and
// Debian's headless Chromium, and drives the page through the DevTools protocol (over Chromium's
// pipe, so no client library is needed): guest login, level 1 won by taps, a screenshot with
// content, a reload that still knows the saved level, then the heaviest level's frame.
//
//   node tests/web/browser-test.mjs BUILD_WEB_DIR TORVIK_SERVER_BINARY
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname, resolve, sep, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const [webDir, serverBinary] = process.argv.slice(2).map((p) => resolve(p));
const work = mkdtempSync(join(tmpdir(), 'torvik-web-test-'));

// The shipped level with the most plates (the later one of equals).
const levelDir = join(dirname(fileURLToPath(import.meta.url)), '../../content/resources/ScrewNewLevelPrefab');
const [heaviestLevel] = readdirSync(levelDir).map((name) => /^Level (\d+)\.json$/.exec(name)).filter(Boolean)
  .map((m) => [Number(m[1]), (readFileSync(join(levelDir, m[0]), 'utf8').match(/"type":\s*"Plate"/g) || []).length])
  .reduce((best, l) => (l[1] > best[1] || (l[1] === best[1] && l[0] > best[0]) ? l : best), [0, -1]);
const heaviestPath = `obj_TorvikManager/Level ${heaviestLevel}`;
const children = [];
let passed = 0;
let failed = 0;

function check(ok, what) {
  if (ok) {
    passed++;
    console.log(`ok: ${what}`);
  } else {
    failed++;
    console.log(`FAILED: ${what}`);
  }
  return ok;
}

async function cleanUp() {
  await Promise.all(children.map((c) => (c.exitCode !== null || c.signalCode !== null ? null
    : new Promise((ok) => { c.once('exit', ok); c.kill('SIGTERM'); }))));
  // Chromium's helper processes may still be writing to the profile as they end.
  try {
    rmSync(work, { recursive: true, force: true, maxRetries: 10 });
  } catch (e) {
    console.log(`note: ${work} stays (${e.code})`);
  }
}

// ---- the page's files, on loopback ----

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.ttc': 'font/collection', '.ttf': 'font/ttf',
};

function serveFiles(root) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = resolve(root, '.' + (path === '/' ? '/index.html' : path));
    if (!file.startsWith(root + sep) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

// ---- the game server ----

function startGameServer() {
  const child = spawn(serverBinary, ['--port', '0', '--bind', '127.0.0.1', '--db', join(work, 'server.sqlite')],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(child);
  return new Promise((ok, fail) => {
    let seen = '';
    const onData = (chunk) => {
      seen += chunk;
      const m = seen.match(/torvik-server: (ws:\/\/\S+)/);
      if (m) ok(m[1]);
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('error', (e) => fail(new Error(`torvik-server cannot start: ${e.message}`)));
    child.on('exit', (code) => fail(new Error(`torvik-server ended (${code}): ${seen}`)));
  });
}

// ---- Chromium and the DevTools protocol over its pipe ----

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH; set CHROMIUM');
}

class DevTools {
  constructor(chromium) {
    const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${join(work, 'profile')}`, '--remote-debugging-pipe', '--window-size=540,960'];
    if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');  // root only
    this.browser = spawn(chromium, [...flags, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    children.push(this.browser);
    this.browser.stderr.on('data', () => {});
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    let buffer = Buffer.alloc(0);
    this.browser.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf(0)) >= 0;) {
        const message = JSON.parse(buffer.subarray(0, end).toString());
        buffer = buffer.subarray(end + 1);
        this.dispatch(message);
      }
    });
  }

  dispatch(message) {
    if (message.id && this.waiting.has(message.id)) {
      const { ok, fail } = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (message.error) fail(new Error(JSON.stringify(message.error)));
      else ok(message.result);
    } else if (message.method) {
      for (const l of this.listeners) l(message);
    }
  }

  send(method, params = {}, sessionId = this.session) {
    const id = this.next++;
    this.browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((ok, fail) => this.waiting.set(id, { ok, fail }));
  }

  async openPage() {
    const { targetInfos } = await this.send('Target.getTargets', {}, undefined);
    const page = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await this.send('Target.attachToTarget', { targetId: page.targetId, flatten: true }, undefined);
    this.session = sessionId;
    await this.send('Runtime.enable');
    await this.send('Page.enable');
    await this.send('Emulation.setDeviceMetricsOverride', { width: 540, height: 960, deviceScaleFactor: 1, mobile: false });
  }

  // The value of an expression in the page (a promise is awaited).
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  // Resolves on the first animation frame (of the page's own loop) at which the condition holds;
  // fails after `frames` frames.
  waitFor(condition, what, frames = 3600) {
    return this.evaluate(`new Promise((ok, fail) => {
      let n = 0;
      const step = () => {
        let v;
        try { v = (${condition}); } catch (e) { v = undefined; }
        if (v) ok(v);
        else if (++n > ${frames}) fail(new Error('gave up waiting: ' + ${JSON.stringify(what)}));
        else requestAnimationFrame(step);
      };
      step();
    })`);
  }

  probe(what) {
    return this.evaluate(`JSON.parse(Module.ccall('torvik_probe', 'string', ['string'], [${JSON.stringify(what)}]))`);
  }

  // A real mouse tap at a canvas point (window units), as the browser delivers it.
  async tapCanvas(at) {
    const box = await this.evaluate(`(() => { const r = Module.canvas.getBoundingClientRect(); return { x: r.left, y: r.top }; })()`);
    const x = box.x + at.x, y = box.y + at.y;
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await this.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
    await this.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
    // The game reads a tap at its next frame: let two go by.
    await this.evaluate('new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)))');
  }

  async tap(path) {
    await this.waitFor(`JSON.parse(Module.ccall('torvik_probe', 'string', ['string'], [${JSON.stringify(path)}])).active`, `${path} shown`);
    const p = await this.probe(path);
    await this.tapCanvas(p.at);
  }
}

// A figure, not a check: the frame's work in a level, over the frames after it loaded.
async function printFrameWork(tools, level) {
  const start = (await tools.probe('')).frames;
  await tools.waitFor(`JSON.parse(Module.ccall('torvik_probe', 'string', ['string'], [''])).frames > ${start + 130}`, `130 frames of ${level}`);
  const figures = await tools.probe('');
  console.log(`figure: ${level} frame work ${figures.frameMs.toFixed(2)} ms on average, ${figures.worstFrameMs.toFixed(2)} ms at worst (540x960, SDL renderer ${figures.renderer}; 60 Hz is 16.67 ms)`);
}

// ---- the journey ----

async function main() {
  const files = await serveFiles(webDir);
  const serverUrl = await startGameServer();
  const pageUrl = `http://127.0.0.1:${files.address().port}/index.html?server=${encodeURIComponent(serverUrl)}`;
  const tools = new DevTools(findChromium());
  const consoleLines = [];
  tools.listeners.push((m) => {
    if (m.method === 'Runtime.consoleAPICalled') {
      consoleLines.push(m.params.args.map((a) => a.value ?? a.description).join(' '));
    } else if (m.method === 'Runtime.exceptionThrown') {
      consoleLines.push('exception: ' + (m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text));
    }
  });
  try {
    await tools.openPage();
    await tools.send('Page.navigate', { url: pageUrl });
    const firstFrameMs = await tools.waitFor('window.Module && Module.torvikFirstFrameMs', 'the first frame');
    check(firstFrameMs > 0, `first frame drawn (${firstFrameMs.toFixed(0)} ms after the page started)`);

    await tools.waitFor('Module.torvikRestLoaded && Module.torvikFullFont', 'the content and the font that follow the first frame');
    // Raw bytes, as a mini-game host counts them (the test's server sends nothing compressed).
    const bytes = await tools.evaluate(`(() => {
      const all = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
      const sum = (list) => list.reduce((n, e) => n + e.decodedBodySize, 0);
      return { first: sum(all.filter((e) => e.startTime < Module.torvikFirstFrameAt)), all: sum(all) };
    })()`);
    check(bytes.first > 0 && bytes.first <= 3e6, `first download ${bytes.first} bytes (at most 3 MB before the first frame)`);
    check(bytes.all <= 20e6, `whole package ${bytes.all} bytes (at most 20 MB)`);
    check(await tools.evaluate("FS.analyzePath('/content/resources/ScrewNewLevelPrefab/Level 3.json').exists"), 'the later package brought the levels past the first two');

    await tools.tap('Canvas/LoginPanel/YinSi');
    await tools.tap('Canvas/LoginPanel/Btn_GuestLogin');
    await tools.waitFor(`JSON.parse(Module.ccall('torvik_probe', 'string', ['string'], [''])).scene === 'TorviksScene'`, 'the gameplay scene after the guest login');
    check(true, 'guest login opened the gameplay scene');

    await tools.tap('Canvas/MainPanel/Btns/Btn_GameStart');
    await printFrameWork(tools, 'level 1');
    for (const [x, y] of [[-1.4, 0.4], [-1.0, 2.9], [1.4, 0.4], [1.0, 2.9]]) {
      const p = await tools.probe(`world:${x},${y}`);
      await tools.tapCanvas(p.at);
    }
    await tools.waitFor(`JSON.parse(Module.ccall('torvik_probe', 'string', ['string'], ['Canvas/TK_VictoryPopup'])).active`, 'the victory popup');
    const won = await tools.probe('Canvas/TK_VictoryPopup');
    check(won.level === 1, `level 1 won by taps (saved level index ${won.level})`);
    // Saved in the browser: the write-through of the store has finished.
    await tools.waitFor('Module.torvikStorage.syncs > 0 && !Module.torvikStorage.running', 'the saved level written to browser storage');

    const shot = await tools.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(join(webDir, 'test-screenshot.png'), Buffer.from(shot.data, 'base64'));
    const colours = await tools.evaluate(`new Promise((ok) => {
      const img = new Image();
      img.onload = () => {
        const c = document.createElement('canvas');
        c.width = img.width; c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, c.width, c.height).data;
        const seen = new Set();
        for (let i = 0; i < d.length; i += 16) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
        ok(seen.size);
      };
      img.src = 'data:image/png;base64,${shot.data}';
    })`);
    check(colours > 50, `the screenshot shows the game (${colours} colours)`);

    const deviceId = () => tools.evaluate("(() => { try { return FS.readFile('/data/device_id', { encoding: 'utf8' }).trim(); } catch (e) { return ''; } })()");
    const idBefore = await deviceId();
    const reloaded = new Promise((ok) => tools.listeners.push((m) => m.method === 'Page.loadEventFired' && ok()));
    await tools.send('Page.reload', { ignoreCache: false });
    await reloaded;
    await tools.waitFor('window.Module && Module.torvikFirstFrameMs', 'the first frame after the reload');
    const after = await tools.probe('');
    check(after.level === 1, `the saved level survives the reload (index ${after.level})`);
    const idAfter = await deviceId();
    check(idBefore.length === 32 && idAfter === idBefore, `the guest's device id survives the reload (${idAfter})`);

    // The heaviest shipped level (the most plates), opened as a player who has reached it would.
    await tools.waitFor(`(() => { const p = (q) => JSON.parse(Module.ccall('torvik_probe', 'string', ['string'], [q])).active;
      return p('Canvas/MainPanel/Btns/Btn_GameStart') || p('Canvas/LoginPanel/Btn_GuestLogin'); })()`, 'the main menu or the login after the reload');
    if ((await tools.probe('Canvas/LoginPanel/Btn_GuestLogin')).active) {
      await tools.tap('Canvas/LoginPanel/YinSi');
      await tools.tap('Canvas/LoginPanel/Btn_GuestLogin');
    }
    const heaviest = (await tools.probe(`set-level:${heaviestLevel - 1}`)).level;
    check(heaviest === heaviestLevel - 1, `level ${heaviestLevel} saved as reached (index ${heaviest})`);
    await tools.tap('Canvas/MainPanel/Btns/Btn_GameStart');
    await tools.waitFor(`JSON.parse(Module.ccall('torvik_probe', 'string', ['string'], ['${heaviestPath}'])).active`, `level ${heaviestLevel} on the board`);
    check(true, `level ${heaviestLevel} opened from the main menu`);
    await printFrameWork(tools, `level ${heaviestLevel}`);
    // The same once the level's solver has settled its verdict and no longer takes its slice.
    await tools.waitFor(`JSON.parse(Module.ccall('torvik_probe', 'string', ['string'], [''])).solverSearching === false`, `the solver's verdict on level ${heaviestLevel}`);
    await printFrameWork(tools, `level ${heaviestLevel}, the solver idle,`);
    const heavyShot = await tools.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(join(webDir, 'test-screenshot-heaviest.png'), Buffer.from(heavyShot.data, 'base64'));
  } catch (e) {
    check(false, e.message);
  }
  writeFileSync(join(webDir, 'test-console.log'), consoleLines.join('\n') + '\n');
  if (failed) {
    console.log('--- page console ---\n' + consoleLines.slice(-60).join('\n'));
  }
  files.close();
  await cleanUp();
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch(async (e) => {
  console.log(`FAILED: ${e.stack}`);
  await cleanUp();
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
