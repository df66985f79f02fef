// The web game in a real browser: Debian's chromium (WebGL on SwiftShader) driven by
// playwright-core. Loads the page from a loopback server with the cross-origin headers, with
// the player server (--allow-origin) as its online address; plays level 1 by touch taps on the
// tubes with the moves prismora-solve finds; sees the win panel; waits for the record's copy to
// IndexedDB; reloads and finds level 2 current; turns the window to landscape; asks for a hint
// on level 2 (the hint search's worker thread answers); screenshots are
// checked with prismora-smokecheck against the page's own tree dumps; any console error or page
// error fails the run. Game time advances through the page's script hook ("wait" runs frames),
// so a loaded machine makes the run slower, not different.
//
//   node browser_game.mjs --site DIR --modules DIR --serve SERVE.py --server SERVER --solve SOLVE
//                         --smokecheck CHECK --levels Level.json --work DIR
import { createRequire } from 'module';
import { spawn, execFileSync } from 'child_process';
import fs from 'fs';
import path from 'path';

const opt = {};
for (let i = 2; i < process.argv.length; i += 2) opt[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const k of ['site', 'modules', 'serve', 'server', 'solve', 'smokecheck', 'levels', 'work'])
  if (!opt[k]) { console.error(`browser_game: --${k} is missing`); process.exit(2); }
const { chromium } = createRequire(path.join(path.resolve(opt.modules), 'node_modules') + '/')('playwright-core');

fs.rmSync(opt.work, { recursive: true, force: true });
fs.mkdirSync(opt.work, { recursive: true });
const children = [];
const errors = [];
let failed = false;
function fail(msg) { console.error('FAIL: ' + msg); failed = true; throw new Error(msg); }
function log(msg) { console.log(msg); }

// Starts a program whose first stdout line names its port ("... on PORT").
function startServer(cmd, args) {
  const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  children.push(child);
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`${cmd} did not start`)), 30000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = / on (\d+)/.exec(out);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    child.on('exit', (code) => reject(new Error(`${cmd} exited (${code})`)));
  });
}

function find(dump, p) { return dump.find((n) => n.path === p); }

// The centre of a node on screen: the game fits its 1080x1920 canvas into the window, centred;
// dumps give rectangles in canvas units from the top-left.
function screenPoint(dump, node, W, H) {
  const root = dump.find((n) => !n.path.includes('/')) || { w: 1080, h: 1920 };
  const s = Math.min(W / root.w, H / root.h);
  const ox = (W - root.w * s) / 2, oy = (H - root.h * s) / 2;
  return [ox + (node.x + node.w / 2) * s, oy + (node.y + node.h / 2) * s];
}

async function main() {
  // The solver's moves for level 1 of the shipped table.
  const levels = JSON.parse(fs.readFileSync(opt.levels, 'utf8'));
  fs.writeFileSync(path.join(opt.work, 'level1.json'), JSON.stringify(levels[0]));
  const answer = JSON.parse(execFileSync(opt.solve, ['--json', '--level', path.join(opt.work, 'level1.json')]));
  if (!answer.solvable || !answer.moves.length) fail('prismora-solve found no solution for level 1');
  if (levels[0].BottleCount >= 8) fail('level 1 is expected on one row of tubes');

  const sitePort = await startServer('python3', [opt.serve, opt.site, '0']);
  const origin = `http://127.0.0.1:${sitePort}`;
  const apiPort = await startServer(opt.server, ['--port', '0', '--db', path.join(opt.work, 'server.db'),
                                                 '--allow-origin', origin]);
  const settings = encodeURIComponent(JSON.stringify({ liveServerUrl: `http://127.0.0.1:${apiPort}` }));
  const url = `${origin}/index.html?settings=${settings}`;

  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
  });
  try {
    const W = 540, H = 960;
    const context = await browser.newContext({ viewport: { width: W, height: H }, hasTouch: true });
    const page = await context.newPage();
    page.setDefaultTimeout(240000);
    page.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
      if (process.env.PRISMORA_WEB_TEST_VERBOSE) log(`console ${m.type()}: ${m.text()}`);
    });
    page.on('pageerror', (e) => errors.push('page error: ' + e.message));

    const load = async () => {
      await page.goto(url);
      await page.evaluate(() => window.prismora.ready);
      return page.evaluate(() => window.prismora.firstFrameMs);
    };
    const wait = (s) => page.evaluate((t) => window.prismora.script(`wait ${t}`), s);
    const dump = () => page.evaluate(() => window.prismora.dump());
    const check = async (name, ...paths) => {
      const png = path.join(opt.work, name + '.png'), json = path.join(opt.work, name + '.json');
      await page.screenshot({ path: png });
      fs.writeFileSync(json, JSON.stringify(await dump()));
      try {
        execFileSync(opt.smokecheck, [png, json, ...paths], { stdio: 'pipe' });
      } catch (e) {
        fail(`${name}: ${String(e.stderr || e.message).trim()}`);
      }
    };

    log(`first frame after ${Math.round(await load())} ms`);
    await wait(0.6);
    await check('web_level1', 'GamePanel/Center/AreaCenter/0', 'GamePanel/Center/AreaCenter/1');

    // Level 1 by touch, tube by tube.
    for (const move of answer.moves) {
      for (const tube of move) {
        const d = await dump();
        const node = find(d, `GamePanel/Center/AreaCenter/${tube}`);
        if (!node || !node.active) fail(`tube ${tube} is not on the board`);
        const [x, y] = screenPoint(d, node, W, H);
        await page.touchscreen.tap(x, y);
        await wait(0.3);
      }
      await wait(0.3);
    }
    await wait(2.5);
    // Sound: SDL opened the browser's audio and resumes it on the first tap (headless chromium
    // lets it run before any gesture, so only the open device and its state after taps are seen).
    const audio = await page.evaluate(() => (window.Module.SDL2 && Module.SDL2.audioContext || {}).state);
    if (audio !== 'running') fail(`the audio is ${audio} after the taps`);
    await check('web_win', 'WinPanel/Content/Bottom/Continue', 'WinPanel/Content/Bottom/Reward');
    const saved = await page.evaluate(() => window.prismora.saved());
    if (!(saved > 0)) fail('the record was never copied to IndexedDB');

    // A reload starts from the record in IndexedDB: level 2 is the current one.
    log(`first frame after reload ${Math.round(await load())} ms`);
    await wait(0.8);
    await check('web_reload', 'HomePanelNew/ScrollView/Content/2/Center/LevelBtn/LevelText=LEVEL 2');

    // The window turned to landscape: the canvas follows it and the board stays whole.
    await page.setViewportSize({ width: 1280, height: 720 });
    await wait(0.5);
    const size = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return [c.width, c.height, window.innerWidth, window.innerHeight];
    });
    if (size[0] !== size[2] || size[1] !== size[3]) fail(`the canvas is ${size[0]}x${size[1]} in a ${size[2]}x${size[3]} window`);
    await check('web_landscape', 'HomePanelNew/ScrollView/Content/2/Center/LevelBtn/LevelText=LEVEL 2');

    // Level 2 and a hint (by advert: a new player has no coins): the search runs on the worker
    // thread and its move pulses two tubes, which the dump shows as tubes of changing width.
    await page.evaluate(() => window.prismora.script(
      'tap HomePanelNew/ScrollView/Content/2/Center/LevelBtn\nwait 1.5\ntap GamePanel/Bottom/HintBtn\nwait 0.6\n' +
      'tap HintAddPanel/Content/Dialog/ADButton'));
    const tubes = (d) => d.filter((n) => /^GamePanel\/Center\/AreaCenter\/\d+$/.test(n.path));
    const widths = new Set();
    for (let i = 0; i < 40 && widths.size < 2; ++i) {
      await wait(0.05);
      for (const t of tubes(await dump())) widths.add(Math.round(t.w));
    }
    if (widths.size < 2) fail('no hint pulsed on level 2 (the hint search gave no move)');
  } finally {
    await browser.close();
  }
  if (errors.length) fail('console errors:\n  ' + errors.join('\n  '));
}

main()
  .catch((e) => { if (!failed) console.error('FAIL: ' + (e.stack || e)); failed = true; })
  .finally(() => {
    for (const c of children) c.kill('SIGTERM');
    console.log(failed ? 'browser game: failed' : 'browser game: ok');
    process.exit(failed ? 1 : 0);
  });
