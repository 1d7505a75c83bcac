// What the page's tests and its seek benchmark share: the page's folder served on the loopback
// interface, headless Chromium, the desktop capture of a key script, and the frame hash both
// sides use. Environment: THREE_WEB_SITE (default build-web/site), THREE_CAPTURE (default
// build-web/native/three-capture), CHROMIUM (default: chromium on PATH).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
export const site = path.resolve(process.env.THREE_WEB_SITE || path.join(root, 'build-web/site'));
export const capture = path.resolve(process.env.THREE_CAPTURE ||
                                    path.join(root, 'build-web/native/three-capture'));
const frameBytes = 320 * 240 * 3;

// ---- 64-bit FNV-1a over RGB24 frames, in 16-bit limbs ---------------------------------------

// The same hash as the desktop tests' frame_hash (tests/support/capture_run.cpp): FNV's offset
// basis 0xcbf29ce484222325 and prime 0x100000001b3 = 2^40 + 0x1b3.
export function fnv1aHex(bytes, offset, length) {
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

// ---- the desktop capture --------------------------------------------------------------------

// The desktop capture of a key script, in a fresh folder under the system's temporary folder
// holding the page's DATA; the folder is removed whatever happens. hashes[F - 1] is frame F's.
export async function runCapture(script) {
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
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// Serves the page's folder. `served` lists every path asked for, worklet modules included (the
// page's own request events do not show those); `overrides` maps a path to the text served for it
// instead of its file (a test's new version of a file, without touching the folder).
export async function serveSite() {
  const served = [];
  const overrides = new Map();
  // Long enough for the hostile links the tests open (a server in the wild refuses them sooner).
  const server = http.createServer({ maxHeaderSize: 4 * 1024 * 1024 }, (req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    served.push(pathname);
    const file = path.join(site, pathname === '/' ? 'index.html' : pathname);
    if (!file.startsWith(site + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    if (overrides.has(pathname)) {
      res.writeHead(200, { 'content-type': types[path.extname(file)] || 'text/plain',
                           'cache-control': 'no-store' }).end(overrides.get(pathname));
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
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, served, overrides, base: `http://127.0.0.1:${server.address().port}/` };
}

// ---- the browser ----------------------------------------------------------------------------

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

// The browser gets a home, settings, caches, a runtime and a temporary folder of its own, in a
// folder under TMPDIR that goes when the browser is closed: it keeps crash-report folders in the
// home; the sound library under it, finding no runtime folder (a container, a CI machine), would
// leave a folder under TMPDIR and a link in the home behind; and a browser that does not get to
// end by itself leaves the folder of its single-instance socket in its TMPDIR.
export async function launchBrowser() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'three-web-browser-'));
  const remove = () => fs.rmSync(dir, { recursive: true, force: true });
  try {
    for (const sub of ['home', 'run', 'tmp']) fs.mkdirSync(path.join(dir, sub), { mode: 0o700 });
    const home = path.join(dir, 'home');
    const browser = await chromium.launch({
      executablePath: chromiumPath(),
      args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync'],
      env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
             XDG_CACHE_HOME: path.join(home, '.cache'), XDG_RUNTIME_DIR: path.join(dir, 'run'),
             TMPDIR: path.join(dir, 'tmp') },
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
      try {
        await close();
      } finally {
        remove();
      }
    };
    return browser;
  } catch (error) {
    remove();
    throw error;
  }
}

// A fresh page (in a context of its own, made with `contextOptions`) that records what it logs,
// what it asks for and what failed; anything outside `base` is refused and noted.
export async function openPage(browser, base, query = '', contextOptions = {}) {
  const page = await browser.newPage({ viewport: { width: 1100, height: 900 },
                                       ...contextOptions });
  const record = { errors: [], requests: [], outside: [], failed: [] };
  page.on('console', (message) => {
    if (message.type() === 'error') record.errors.push(message.text());
  });
  page.on('pageerror', (error) => record.errors.push(`uncaught: ${error.message}`));
  page.on('requestfailed', (request) => record.failed.push(request.url()));
  page.on('response', (response) => {
    if (response.status() >= 400) record.failed.push(`${response.status()} ${response.url()}`);
  });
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

// The pixels of an 8-bit RGB or RGBA PNG without interlace (what a canvas saves), as RGBA.
export function decodePng(file) {
  if (file.subarray(0, 8).toString('latin1') !== '\x89PNG\r\n\x1a\n') throw new Error('not a PNG');
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('not an 8-bit PNG without interlace');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error(`PNG colour type ${body[9]}`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
                    : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      rows[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    for (let k = 0; k < 3; ++k) rgba[i * 4 + k] = rows[i * channels + k];
    rgba[i * 4 + 3] = channels === 4 ? rows[i * 4 + 3] : 255;
  }
  return { width, height, rgba };
}

// The hash of an RGBA picture's RGB24 bytes.
export function rgbaHash(rgba) {
  const rgb = new Uint8Array(rgba.length / 4 * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4) {
    rgb[j++] = rgba[i];
    rgb[j++] = rgba[i + 1];
    rgb[j++] = rgba[i + 2];
  }
  return fnv1aHex(rgb, 0, rgb.length);
}

// The canvas as RGB24 and its hash, as the page shows it.
export async function canvasHash(page) {
  return rgbaHash(await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data);
  }));
}

export function waitForEnd(page, timeout = 90000) {
  return page.waitForFunction(() => window.demo.phase === 'ended', null, { timeout });
}

// Clicks the timeline where `frame` is and waits until a seek has shown its frame; returns the
// frame it landed on (the timeline is narrower than the show is long, so it may be a neighbour).
export async function seekOnTimeline(page, frame) {
  const box = await page.locator('#timeline').boundingBox();
  await page.evaluate(() => { window.demo.seekMs = null; });
  const at = Math.min(box.width - 0.05, Math.max(0.05, (frame - 1) / 1200 * box.width));
  await page.mouse.click(box.x + at, box.y + box.height / 2);
  await page.waitForFunction(() => window.demo.seekMs !== null, null, { timeout: 20000 });
  return page.evaluate(() => window.demo.frame);
}
