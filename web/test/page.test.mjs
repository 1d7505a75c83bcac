// The web build in headless Chromium: the page as a viewer meets it, and its frames against the
// desktop capture's. Run by web/test/run.sh, which builds first; by hand:
//   node --test web/test/page.test.mjs      (after web/build.sh)
// Environment: THREE_WEB_SITE (default build-web/site), THREE_CAPTURE (default
// build-web/native/three-capture), CHROMIUM (default: chromium on PATH). Screenshots go to
// web/test/artifacts/.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = path.resolve(process.env.THREE_WEB_SITE || path.join(root, 'build-web/site'));
const capture = path.resolve(process.env.THREE_CAPTURE ||
                             path.join(root, 'build-web/native/three-capture'));
const artifacts = path.join(here, 'artifacts');
const frameBytes = 320 * 240 * 3;

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

// ---- what the show writes ------------------------------------------------------------------

// The greeting block and the log's banner are taken from a desktop capture (see before()), whose
// texts the desktop tests check.
let reference;

const frameRateLine = / Message -->  \d+\.\d{6} Frames pro second \( (\d+) Frames \)  $/;

// ---- 64-bit FNV-1a over RGB24 frames, in 16-bit limbs ---------------------------------------

// The same hash as the desktop tests' frame_hash (tests/support/capture_run.cpp): FNV's offset
// basis 0xcbf29ce484222325 and prime 0x100000001b3 = 2^40 + 0x1b3.
function fnv1aHex(bytes, offset, length) {
  let h0 = 0x2325, h1 = 0x8422, h2 = 0x9ce4, h3 = 0xcbf2;
  for (let i = offset, end = offset + length; i < end; ++i) {
    h0 ^= bytes[i];
    const r0 = h0 * 0x1b3;
    const r1 = h1 * 0x1b3 + (r0 >>> 16);
    const r2 = h2 * 0x1b3 + h0 * 0x100 + (r1 >>> 16);
    const r3 = h3 * 0x1b3 + h1 * 0x100 + (r2 >>> 16);
    h0 = r0 & 0xffff;
    h1 = r1 & 0xffff;
    h2 = r2 & 0xffff;
    h3 = r3 & 0xffff;
  }
  const hex = (v) => v.toString(16).padStart(4, '0');
  return hex(h3) + hex(h2) + hex(h1) + hex(h0);
}

// The desktop capture of a key script, in a fresh folder under the system's temporary folder
// holding the page's DATA; the folder is removed whatever happens.
async function runCapture(script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'three-web-capture-'));
  try {
    const dataSource = path.join(site, '..', 'DATA_SOURCE');
    const data = fs.existsSync(dataSource) ? fs.readFileSync(dataSource, 'utf8').trim() : '';
    if (data !== '') fs.symlinkSync(data, path.join(dir, 'DATA'));
    fs.writeFileSync(path.join(dir, 'keys.txt'), script);
    return await new Promise((resolve, reject) => {
      // The folder's DATA (or none), as the page has it, whatever the capture was built with.
      const child = spawn(capture, ['--data', '.', '--keys', 'keys.txt', '--raw', '-'],
                          { cwd: dir });
      const hashes = [];
      let carry = Buffer.alloc(0);
      child.stdout.on('data', (chunk) => {
        let buffer = carry.length ? Buffer.concat([carry, chunk]) : chunk;
        let at = 0;
        for (; at + frameBytes <= buffer.length; at += frameBytes) {
          hashes.push(fnv1aHex(buffer, at, frameBytes));
        }
        carry = Buffer.from(buffer.subarray(at));
      });
      let stderr = '';
      child.stderr.on('data', (chunk) => { stderr += chunk; });
      child.on('error', reject);
      child.on('close', (status) => {
        const log = fs.existsSync(path.join(dir, 'Error.log'))
                        ? fs.readFileSync(path.join(dir, 'Error.log'), 'latin1') : null;
        // Standard output carries the frames alone; the show's text for it, the greeting block,
        // comes last on standard error, after the frame-rate line.
        const rateEnd = stderr.lastIndexOf(' Frames )  ');
        const cut = rateEnd < 0 ? stderr.length : rateEnd + ' Frames )  '.length;
        resolve({ status, hashes, stdoutTail: carry.toString('latin1'),
                  stderr: stderr.slice(0, cut), greetings: stderr.slice(cut), log });
      });
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// ---- a static server on the loopback interface, for the site folder only --------------------

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
};

// Every path the server was asked for, worklet modules included (the page's own request
// events do not show those).
const served = [];

function serveSite() {
  const server = http.createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    served.push(pathname);
    const file = path.join(site, pathname === '/' ? 'index.html' : pathname);
    if (!file.startsWith(site + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        res.writeHead(404).end();
        return;
      }
      const type = types[path.extname(file)] || (path.basename(file) === 'LICENSE'
                                                      ? 'text/plain; charset=utf-8'
                                                      : 'application/octet-stream');
      res.writeHead(200, { 'content-type': type, 'cache-control': 'no-store' }).end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- the browser ----------------------------------------------------------------------------

let server;
let base;
let browser;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no page in ${site}: run web/build.sh`);
  const escape = await runCapture('0 press esc\n');
  assert.equal(escape.status, 0, escape.stderr);
  assert.ok(escape.log, 'the desktop capture wrote no Error.log');
  // The banner is the log up to its first empty line.
  assert.equal(escape.stdoutTail, '', 'standard output holds whole frames and nothing else');
  reference = { greetings: escape.greetings,
                banner: escape.log.slice(0, escape.log.indexOf('\n\n') + 2) };
  assert.ok(reference.greetings.length > 0 && reference.banner.length > 2);
  fs.mkdirSync(artifacts, { recursive: true });
  server = await serveSite();
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// A fresh page that records what it logs, what it asks for and what failed.
async function openPage(query = '') {
  const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  const record = { errors: [], requests: [], outside: [], failed: [] };
  page.on('console', (message) => {
    if (message.type() === 'error') record.errors.push(message.text());
  });
  page.on('pageerror', (error) => record.errors.push(`uncaught: ${error.message}`));
  page.on('requestfailed', (request) => record.failed.push(request.url()));
  page.on('response', (response) => {
    if (response.status() >= 400) record.failed.push(`${response.status()} ${response.url()}`);
  });
  // Anything the page asks for outside its folder is refused and noted.
  await page.route('**/*', (route) => {
    const url = route.request().url();
    record.requests.push(url);
    if (url.startsWith(base)) return route.continue();
    record.outside.push(url);
    return route.abort();
  });
  await page.goto(base + 'index.html' + query);
  await page.waitForFunction(() => window.demo && window.demo.phase !== 'loading', null,
                             { timeout: 30000 });
  return { page, record };
}

// The canvas as RGB24 and its hash, as the page shows it.
async function canvasHash(page) {
  const rgba = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return Array.from(data);
  });
  const rgb = new Uint8Array(rgba.length / 4 * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4) {
    rgb[j++] = rgba[i];
    rgb[j++] = rgba[i + 1];
    rgb[j++] = rgba[i + 2];
  }
  return fnv1aHex(rgb, 0, rgb.length);
}

async function holdKey(page, key, milliseconds = 150) {
  await page.keyboard.down(key);
  await page.waitForTimeout(milliseconds);
  await page.keyboard.up(key);
}

function waitForEnd(page, timeout = 90000) {
  return page.waitForFunction(() => window.demo.phase === 'ended', null, { timeout });
}

describe('the page', () => {
  test('loads from its own folder alone, with no console error, and waits for a click',
       async () => {
    const { page, record } = await openPage();
    await page.screenshot({ path: path.join(artifacts, '1-ready.png') });
    const state = await page.evaluate(() => window.demo.phase);
    assert.equal(state, 'ready');
    assert.equal(await page.locator('#start').textContent(), 'Click or press a key to start');
    assert.deepEqual(record.outside, []);
    assert.deepEqual(record.failed, []);
    assert.deepEqual(record.errors, []);
    for (const name of ['three.js', 'three.wasm', 'chiptune3/chiptune3.js']) {
      assert.ok(record.requests.includes(base + name), `${name} was not loaded`);
    }
    // The key help is on the page.
    const help = await page.locator('table').textContent();
    for (const words of ['ends the show', 'plasma', 'voxel landscape', 'fullscreen']) {
      assert.ok(help.includes(words), `key help lacks "${words}"`);
    }
    await page.close();
  });

  test('after a click the show runs, the canvas shows its frames, and Escape ends it with ' +
       'the verdict, the frame-rate line and the greeting block', async () => {
    const { page, record } = await openPage('?hashes=1');
    const before = await canvasHash(page);
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.framesPresented >= 60, null, { timeout: 20000 });
    await page.screenshot({ path: path.join(artifacts, '2-running.png') });
    // The page keeps drawing: wait for some more frames, then compare what the canvas holds
    // with the frame last presented.
    await page.waitForFunction(() => window.demo.framesPresented >= 200, null, { timeout: 20000 });
    await page.screenshot({ path: path.join(artifacts, '3-running.png') });
    const sample = await page.evaluate(async () => {
      // Between two animation frames nothing presents, so canvas and last hash agree.
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return { rgba: Array.from(data), last: window.demo.hashes[window.demo.hashes.length - 1],
               presented: window.demo.framesPresented, hashes: window.demo.hashes.length };
    });
    const rgb = new Uint8Array(sample.rgba.length / 4 * 3);
    for (let i = 0, j = 0; i < sample.rgba.length; i += 4) {
      rgb[j++] = sample.rgba[i];
      rgb[j++] = sample.rgba[i + 1];
      rgb[j++] = sample.rgba[i + 2];
    }
    assert.equal(sample.hashes, sample.presented);
    assert.equal(fnv1aHex(rgb, 0, rgb.length), sample.last, 'the canvas is not the last frame');
    // The music plays, through the player in the page's own folder.
    await page.waitForFunction(() => window.demo.audioSeconds > 1, null, { timeout: 15000 });
    assert.equal(await page.evaluate(() => window.demo.audio), 'playing');
    for (const file of ['chiptune3.worklet.js', 'libopenmpt.worklet.js']) {
      assert.ok(served.includes(`/chiptune3/${file}`), `${file} did not come from the page's folder`);
    }
    const distinct = new Set(await page.evaluate(() => window.demo.hashes));
    assert.ok(distinct.size > 1, 'the show presented one and the same frame throughout');
    assert.notEqual(sample.last, before, 'the canvas did not change after the click');

    await holdKey(page, 'Escape');
    await waitForEnd(page, 20000);
    await page.screenshot({ path: path.join(artifacts, '4-ended.png'), fullPage: true });
    const demo = await page.evaluate(() => window.demo);
    const panel = await page.locator('#console').textContent();
    const logPanel = await page.locator('#errorlog').textContent();
    assert.equal(demo.exitStatus, 0);
    assert.equal(demo.stdout, reference.greetings);
    assert.ok(panel.endsWith(reference.greetings),
              'the greeting block is not the last text on the panel');
    const verdict = /No Errors  -->  Have a nice day|Errors detected --> ErrorLogFile/;
    assert.match(demo.stderr, verdict);
    const line = demo.stderr.match(frameRateLine);
    assert.ok(line, `no frame-rate line in ${JSON.stringify(demo.stderr.slice(-200))}`);
    assert.ok(Number(line[1]) < 801, `Escape did not end the show early (${line[1]} passes)`);
    assert.ok(panel.includes(line[0].trim()), 'the frame-rate line is not on the panel');
    assert.ok(demo.errorLog.startsWith(reference.banner), 'Error.log lacks its banner');
    assert.equal(logPanel, demo.errorLog);
    assert.deepEqual(record.errors, []);
    assert.deepEqual(record.outside, []);
    await page.close();
  });

  test('a key script gives the desktop capture\'s frames, log and greetings', async () => {
    // Toggles of every effect, the picture key, two depth switches (16 bits for a while),
    // an extended key and keys held across the opening transition.
    const script = [
      '# toggles and the picture key',
      '20 press n', '22 release n',
      '40 press 1', '70 release 1',
      '80 press m', '81 release m',
      '100 press s', '101 release s',
      '120 press c', '121 release c',
      '150 press p', '152 release p',
      '170 press c', '171 release c',
      '190 press v', '191 release v',
      '210 press r', '211 release r',
      '230 press e0:0x48', '240 release e0:0x48',
      '250 press m', '251 release m',
      '390 press n', '620 release n',
      '700 press s', '702 release s',
      '900 press 0x39', '905 release 0x39',
      '',
    ].join('\n');
    const desktop = await runCapture(script);
    assert.equal(desktop.status, 0, desktop.stderr);
    assert.ok(desktop.hashes.length > 1000, `the capture gave ${desktop.hashes.length} frames`);

    const { page, record } = await openPage(`?hashes=1&keys=${encodeURIComponent(script)}`);
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.framesPresented >= 700, null, { timeout: 60000 });
    await page.screenshot({ path: path.join(artifacts, '5-scripted.png') });
    await waitForEnd(page, 90000);
    const demo = await page.evaluate(() => window.demo);
    assert.equal(demo.hashes.length, desktop.hashes.length, 'a different number of frames');
    const first = demo.hashes.findIndex((hash, i) => hash !== desktop.hashes[i]);
    assert.equal(first, -1, `frame ${first} differs: page ${demo.hashes[first]}, ` +
                            `desktop ${desktop.hashes[first]}`);
    assert.equal(demo.stdout, reference.greetings);
    assert.equal(desktop.greetings, reference.greetings);
    assert.equal(desktop.stdoutTail, '');
    assert.equal(demo.errorLog, desktop.log);
    // The same errors in the same order, and the same pass count on the frame-rate line.
    const errors = (text) => text.replace(frameRateLine, '').replace(/\r/g, '');
    assert.equal(errors(demo.stderr), errors(desktop.stderr));
    assert.equal(demo.stderr.match(frameRateLine)[1], desktop.stderr.match(frameRateLine)[1]);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('a key starts the show; keys reach it as their scan code set 1 bytes; Alt+Enter and ' +
       'the button toggle fullscreen at a whole scale', async () => {
    const { page, record } = await openPage();
    // A key starts the show as a click does; that key is not the show's.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.demo.framesPresented >= 5, null, { timeout: 20000 });
    await page.waitForFunction(() => window.demo.audio === 'playing', null, { timeout: 10000 });
    for (const key of ['KeyN', 'ArrowUp', 'NumpadEnter', 'Pause']) {
      await page.keyboard.press(key, { delay: 30 });
    }
    // Alt+Enter is the host's: Alt reaches the show, Enter does not.
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
    // A key held while the page loses focus is let go.
    await page.keyboard.down('KeyV');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await page.keyboard.up('KeyV');
    // A key the PC keyboard does not have goes nowhere and stays the browser's.
    const unknownLeftToBrowser = await page.evaluate(
        () => document.dispatchEvent(new KeyboardEvent('keydown', { code: 'Lang1',
                                                                     cancelable: true })));
    assert.equal(unknownLeftToBrowser, true);
    const hex = (bytes) => bytes.map((b) => b.toString(16).padStart(2, '0')).join(' ');
    assert.equal(hex(await page.evaluate(() => window.demo.keyBytes)),
                 '31 b1 e0 48 e0 c8 e0 1c e0 9c e1 1d 45 e1 9d c5 38 b8 2f af');

    const scale = () => page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const ratio = window.devicePixelRatio || 1;
      return { x: parseFloat(canvas.style.width) * ratio / canvas.width,
               y: parseFloat(canvas.style.height) * ratio / canvas.height,
               fullscreen: document.fullscreenElement && document.fullscreenElement.id };
    });
    const full = await scale();
    assert.equal(full.fullscreen, 'stage');
    assert.ok(Number.isInteger(full.x) && full.x >= 1 && full.x === full.y, JSON.stringify(full));
    await page.screenshot({ path: path.join(artifacts, '6-fullscreen.png') });
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
    // The button gives the keyboard back to the show, and the show's frame covers it.
    assert.equal(await page.evaluate(() => document.activeElement.id), '');
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });

    // A smaller window gets a smaller whole scale.
    await page.setViewportSize({ width: 700, height: 620 });
    await page.waitForFunction(() => document.getElementById('screen').style.width !== '960px',
                               null, { timeout: 5000 }).catch(() => {});
    const small = await scale();
    assert.equal(small.x, 2, JSON.stringify(small));
    assert.equal(small.y, 2, JSON.stringify(small));

    await holdKey(page, 'Escape');
    await waitForEnd(page, 20000);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('window.demoRunScript starts a scripted show: Escape held from the start ends it after ' +
       'one frame', async () => {
    const { page, record } = await openPage();
    assert.equal(await page.evaluate(() => window.demoRunScript('0 press esc\n')), '');
    await waitForEnd(page, 20000);
    const demo = await page.evaluate(() => window.demo);
    assert.equal(demo.framesPresented, 1);
    assert.equal(demo.stderr.match(frameRateLine)[1], '1');
    assert.equal(demo.stdout, reference.greetings);
    assert.equal(await page.evaluate(() => window.demoRunScript('0 press esc\n')),
                 'the show has already started');
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('a key script that cannot be read is reported and the show does not start', async () => {
    const { page } = await openPage(`?keys=${encodeURIComponent('10 press esc\n12 jump n\n')}`);
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.phase === 'failed', null, { timeout: 10000 });
    const demo = await page.evaluate(() => window.demo);
    assert.match(demo.scriptError, /line 2/);
    assert.equal(demo.framesPresented, 0);
    assert.match(await page.locator('#status').textContent(), /Key script: line 2/);
    await page.close();
  });
});
