// The web game's budgets (docs/PERFORMANCE.md, "Web build"): the download (each file of
// build-web/ gzipped at level 6, as web servers compress), the time from navigation to the first
// frame in headless chromium (fresh browser context each load: nothing cached, no record), and
// the CPU time per frame while balls fly in level 1 (two moves, by the page's script hook),
// against the desktop build running the same script in a 540x960 window under Xvfb.
//
//   node bench/web_budget.mjs --site build-web --modules build/web-test --prismora build/prismora
//                             [--runs 5]
import { createRequire } from 'module';
import { spawn, execFileSync } from 'child_process';
import fs from 'fs';
import os from 'os';
import path from 'path';
import zlib from 'zlib';

const opt = { runs: '5' };
for (let i = 2; i < process.argv.length; i += 2) opt[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const runs = Number(opt.runs);
const { chromium } = createRequire(path.join(path.resolve(opt.modules), 'node_modules') + '/')('playwright-core');
const stats = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = (o, unit) => `min ${o.min.toFixed(1)} / median ${o.median.toFixed(1)} / max ${o.max.toFixed(1)} ${unit}`;

// Level 1 as a new player plays it (the tutorial asks for these two moves), timed from the first tap.
const flights = ['wait 0.6', 'frametimes /tmp/before.json',
  'tap GamePanel/Center/AreaCenter/0', 'wait 0.3', 'tap GamePanel/Center/AreaCenter/1', 'wait 0.6',
  'tap GamePanel/Center/AreaCenter/0', 'wait 0.3', 'tap GamePanel/Center/AreaCenter/2', 'wait 0.6'];

// Download size.
let raw = 0, gz = 0;
for (const f of fs.readdirSync(opt.site)) {
  const data = fs.readFileSync(path.join(opt.site, f));
  const z = zlib.gzipSync(data, { level: 6 }).length;
  raw += data.length;
  gz += z;
  console.log(`${f.padEnd(20)} ${(data.length / 1e6).toFixed(2).padStart(6)} MB, gzipped ${(z / 1e6).toFixed(2).padStart(6)} MB`);
}
console.log(`download: ${(raw / 1e6).toFixed(2)} MB, gzipped ${(gz / 1e6).toFixed(2)} MB`);

const server = spawn('python3', [path.join(path.dirname(new URL(import.meta.url).pathname), '../web/serve.py'), opt.site, '0'],
  { stdio: ['ignore', 'pipe', 'inherit'] });
const port = await new Promise((resolve) => {
  let out = '';
  server.stdout.on('data', (d) => {
    out += d;
    const m = /serving on (\d+)/.exec(out);
    if (m) resolve(Number(m[1]));
  });
});
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
});
const first = [], webFrames = [], webInterval = [];
for (let i = 0; i < runs; ++i) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await context.newPage();
  page.setDefaultTimeout(240000);
  await page.goto(`http://127.0.0.1:${port}/index.html`);
  await page.evaluate(() => window.prismora.ready);
  first.push(await page.evaluate(() => window.prismora.firstFrameMs));
  const ms = await page.evaluate(async (s) => {
    await window.prismora.script('wait 0.6');
    const t0 = performance.now();
    await window.prismora.script(s);
    return performance.now() - t0;
  }, [...flights.slice(2), 'frametimes /tmp/fly.json'].join('\n'));
  const fly = JSON.parse(await page.evaluate(() => new TextDecoder().decode(window.prismora.readFile('/tmp/fly.json'))));
  webFrames.push(fly);
  webInterval.push(ms / fly.frames);
  await context.close();
}
await browser.close();
server.kill();

const deskFrames = [];
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'prismora-budget-'));
const deskScript = flights.map((l) => l.replace('/tmp/before.json', `${dir}/before.json`));
fs.writeFileSync(path.join(dir, 'fly.txt'), [...deskScript, `frametimes ${dir}/fly.json`, 'quit'].join('\n') + '\n');
for (let i = 0; i < runs; ++i) {
  fs.rmSync(path.join(dir, 'data'), { recursive: true, force: true });
  execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', opt.prismora, '--data-dir', path.join(dir, 'data'),
    '--window', '540x960', '--script', path.join(dir, 'fly.txt')], { stdio: 'ignore', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
  deskFrames.push(JSON.parse(fs.readFileSync(path.join(dir, 'fly.json'), 'utf8')));
}
fs.rmSync(dir, { recursive: true, force: true });

console.log(`first frame (headless chromium, ${runs} fresh loads): ${fmt(stats(first), 'ms')}`);
console.log(`web frame interval while balls fly (wall time / frames, paced by the browser): ${fmt(stats(webInterval), 'ms')}`);
for (const [name, runsOf] of [['web', webFrames], ['desktop', deskFrames]]) {
  console.log(`${name} frame while balls fly (${runsOf[0].frames} frames a run; per-run median): ` +
    fmt(stats(runsOf.map((r) => r.median_ms)), 'ms') + `; per-run p95: ${fmt(stats(runsOf.map((r) => r.p95_ms)), 'ms')}`);
}
