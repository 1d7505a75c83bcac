// The page on any device, in headless Chromium: a phone's touch screen (the show's keys by touch,
// the layout, fullscreen from a tap), links that stay short for long runs, the page without the
// network, what the labels say, and links made to harm. Run by web/test/run.sh after the build;
// by hand: node --test web/test/device.test.mjs (after web/build.sh).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import {
  canvasHash, decodePng, launchBrowser, openPage as openPageIn, runCapture, serveSite, site, waitForEnd,
} from './harness.mjs';

const artifacts = path.join(path.dirname(fileURLToPath(import.meta.url)), 'artifacts');
let server;
let base;
let overrides;
let browser;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no page in ${site}: run web/build.sh`);
  fs.mkdirSync(artifacts, { recursive: true });
  ({ server, base, overrides } = await serveSite());
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

const phone = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 3,
                                    isMobile: true, hasTouch: true });

function openPage(query = '', contextOptions = {}) {
  return openPageIn(browser, base, query, contextOptions);
}

function recordText(page) {
  return page.evaluate(() => window.Module.UTF8ToString(window.Module._web_record_text()));
}

// The shown frames that differ from `hashes` (hashes[F - 1] is frame F's), from index `from` on.
async function framesUnlike(page, hashes, from = 0) {
  const { frames, shown } = await page.evaluate(
      () => ({ frames: window.demo.frames, shown: window.demo.hashes }));
  const unlike = [];
  for (let i = from; i < frames.length; ++i) {
    if (shown[i] !== hashes[frames[i] - 1]) unlike.push(`${frames[i]}: ${shown[i]}`);
  }
  return unlike;
}

// A finger on the middle of `selector` (CDP touch events, which a tap cannot hold).
async function touch(page, session, selector, type, id = 1) {
  const box = await page.locator(selector).boundingBox();
  const touchPoints = type === 'touchEnd' || type === 'touchCancel' ? []
                      : [{ x: box.x + box.width / 2, y: box.y + box.height / 2, id }];
  await session.send('Input.dispatchTouchEvent', { type, touchPoints });
}

// A screenshot of the whole page on a phone. Chromium leaves its touch emulation for a capture
// beyond the viewport, and older playwright-core releases (1.61 among them) do not turn it back
// on: the page would go on as under a mouse, with neither (hover: none) nor (pointer: coarse).
// The session that turns it back on stays with the page (closing it would take it off again).
async function phoneScreenshot(page, file) {
  await page.screenshot({ path: file, fullPage: true });
  const session = await page.context().newCDPSession(page);
  await session.send('Emulation.setTouchEmulationEnabled', { enabled: true });
}

const touchScreen = (page) => page.evaluate(
    () => window.matchMedia('(hover: none) and (pointer: coarse)').matches);

const showKey = (label) => `#show-keys button:text-is("${label}")`;
const isHeld = (page, label) => page.locator(showKey(label))
                                    .evaluate((button) => button.classList.contains('held'));

// ---- a phone ---------------------------------------------------------------------------------

describe('on a phone', () => {
  test('the show\'s keys by touch: held while the finger stays, one toggle a tap with Taps on, ' +
       'and the downloaded keys give the capture\'s frames', async () => {
    const { page, record } = await openPage('?hashes=1', phone(390, 844));
    const labels = await page.locator('#show-keys button').allTextContents();
    assert.deepEqual(labels.map((label) => label.trim()),
                     ['Esc', '1', 'M', 'N', 'S', 'P', 'V', 'R', 'C']);
    await page.tap('#overlay');
    await page.waitForFunction(() => window.demo.frame >= 30, null, { timeout: 30000 });
    const session = await page.context().newCDPSession(page);

    // The 1 key held by a finger for a while, then let go; the V key's finger is cancelled.
    await touch(page, session, showKey('1'), 'touchStart');
    const down = await page.evaluate(() => window.demo.frame);
    await page.waitForFunction((f) => window.demo.frame >= f + 12, down);
    assert.equal(await isHeld(page, '1'), true);
    await touch(page, session, showKey('1'), 'touchEnd');
    await touch(page, session, showKey('V'), 'touchStart');
    await page.waitForFunction((f) => window.demo.frame >= f + 20, down);
    await touch(page, session, showKey('V'), 'touchCancel');
    await page.waitForFunction((f) => window.demo.frame >= f + 25, down);
    const held = (await recordText(page)).split('\n').filter((line) => /^\d/.test(line));
    assert.equal(held.length, 4, held.join('; '));
    const [[pressed1], [released1]] = held.slice(0, 2).map((line) => line.split(' '));
    assert.deepEqual(held.map((line) => line.replace(/^\d+ /, '')),
                     ['press 1', 'release 1', 'press v', 'release v']);
    assert.ok(Number(released1) - Number(pressed1) >= 10, held.join('; '));

    // With Taps on, a tap on N inverts the picture from then on.
    await page.tap('#taps');
    await page.tap('#info-toggle');
    await page.tap(showKey('N'));
    await page.waitForFunction(() => /invert/.test(document.getElementById('info').textContent),
                               null, { timeout: 5000 });
    await page.waitForFunction((f) => window.demo.frame >= f + 60, down);
    assert.equal(await isHeld(page, 'N'), false);
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.tap('#download-keys')]);
    const keys = fs.readFileSync(await download.path(), 'utf8');
    await download.delete();
    const taps = keys.split('\n').filter((line) => / n$/.test(line));
    assert.equal(taps.length, 2, keys);
    assert.equal(Number(taps[1].split(' ')[0]), Number(taps[0].split(' ')[0]) + 1, keys);
    const desktop = await runCapture(keys);
    assert.equal(desktop.status, 0, desktop.stderr);
    // Every frame, the 1 key's pictures and the inversion among them.
    assert.deepEqual(await framesUnlike(page, desktop.hashes), []);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  // [screen, device pixels of the picture's width]: the largest whole factor that fits (3 device
  // pixels a show pixel on a 390-wide screen, 4 on a phone on its side, beside the controls).
  for (const [width, height, pictureWidth] of [[390, 844, 960], [844, 390, 1280]]) {
    test(`at ${width} x ${height} with touch: the picture at an exact whole factor, every show ` +
         'pixel a square of device pixels; the timeline, play/pause and the keys on the screen; ' +
         'every control at least 44 pixels tall; fullscreen from a tap, its bar idle-hidden',
         async () => {
      const { page, record } = await openPage('', phone(width, height));
      await page.tap('#overlay');
      await page.waitForFunction(() => window.demo.frame >= 5, null, { timeout: 30000 });
      const layout = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        // The buttons on show (Download video's Cancel is hidden until a video is made).
        const boxes = [...document.querySelectorAll('#controls button, #show-keys button')]
                          .filter((button) => button.getClientRects().length > 0)
                          .map((button) => button.getBoundingClientRect());
        const timeline = document.getElementById('timeline').getBoundingClientRect();
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth &&
                              r.bottom <= innerHeight;
        const picture = canvas.getBoundingClientRect();
        return {
          onScreen: ['timeline', 'pause', 'show-keys'].filter((id) => !inside(box(id))),
          device: { x: picture.left * devicePixelRatio, y: picture.top * devicePixelRatio,
                    width: picture.width * devicePixelRatio,
                    height: picture.height * devicePixelRatio },
          scrollWidth: document.documentElement.scrollWidth, innerWidth: window.innerWidth,
          cssWidth: canvas.getBoundingClientRect().width, ratio: window.devicePixelRatio,
          rendering: getComputedStyle(canvas).imageRendering,
          lowest: Math.min(...boxes.map((box) => box.height)),
          rightmost: Math.max(...boxes.map((box) => box.right), timeline.right),
          leftmost: Math.min(...boxes.map((box) => box.left), timeline.left),
          timelineHeight: timeline.height,
        };
      });
      await phoneScreenshot(page, path.join(artifacts, `phone-${width}x${height}.png`));
      assert.equal(await touchScreen(page), true, 'the page no longer has a touch screen');
      assert.equal(layout.innerWidth, width, 'the page is wider than the screen');
      assert.ok(layout.scrollWidth <= width, JSON.stringify(layout));
      assert.deepEqual(layout.onScreen, [], JSON.stringify(layout));
      assert.ok(Math.abs(layout.device.width - pictureWidth) < 0.01 &&
                Math.abs(layout.device.height - pictureWidth * 3 / 4) < 0.01,
                JSON.stringify(layout));
      // What the screen shows: every show pixel a square of device pixels of one colour.
      const factor = pictureWidth / 320;
      const shot = decodePng(await page.screenshot());
      let best = Infinity;
      for (let dy = -1; dy <= 1; ++dy) {
        for (let dx = -1; dx <= 1; ++dx) {
          const left = Math.round(layout.device.x) + dx;
          const top = Math.round(layout.device.y) + dy;
          let mixed = 0;
          for (let by = 0; by < 240; by += 3) {
            for (let bx = 0; bx < 320; bx += 3) {
              const at = (x, y) => ((top + by * factor + y) * shot.width + left + bx * factor + x) * 4;
              const first = at(0, 0);
              let same = true;
              for (let y = 0; y < factor && same; ++y) {
                for (let x = 0; x < factor && same; ++x) {
                  const q = at(x, y);
                  same = shot.rgba[q] === shot.rgba[first] && shot.rgba[q + 1] === shot.rgba[first + 1] &&
                         shot.rgba[q + 2] === shot.rgba[first + 2];
                }
              }
              if (!same) ++mixed;
            }
          }
          best = Math.min(best, mixed);
        }
      }
      assert.equal(best, 0, `${best} show pixels are resampled`);
      assert.equal(layout.rendering, 'pixelated');
      assert.ok(layout.lowest >= 44, JSON.stringify(layout));
      assert.ok(layout.leftmost >= 0 && layout.rightmost <= width, JSON.stringify(layout));
      assert.ok(layout.timelineHeight >= 24, JSON.stringify(layout));
      await page.tap('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement !== null, null,
                                 { timeout: 5000 });
      // The controls come along over the picture, the show's keys and the way out among them;
      // idle, they go, and a touch brings them back.
      await page.waitForTimeout(100);
      const full = await page.evaluate(() => {
        const keys = document.getElementById('show-keys').getBoundingClientRect();
        const exit = document.getElementById('fullscreen').getBoundingClientRect();
        const picture = document.getElementById('screen').getBoundingClientRect();
        return { keysBottom: keys.bottom, exitBottom: exit.bottom, height: window.innerHeight,
                 exit: document.getElementById('fullscreen').textContent,
                 scale: picture.width * window.devicePixelRatio / 320 };
      });
      await page.screenshot({ path: path.join(artifacts, `phone-${width}x${height}-full.png`) });
      assert.ok(full.keysBottom <= full.height && full.exitBottom <= full.height,
                JSON.stringify(full));
      assert.equal(full.exit, 'Leave fullscreen');
      assert.ok(Math.abs(full.scale - Math.round(full.scale)) < 0.01, JSON.stringify(full));
      await page.waitForFunction(() => document.getElementById('player').classList.contains('idle'),
                                 null, { timeout: 6000 });
      await page.tap('#screen');
      assert.equal(await page.evaluate(
          () => document.getElementById('player').classList.contains('idle')), false);
      await page.tap('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement === null);
      assert.deepEqual(record.errors, []);
      await page.close();
    });
  }
});

// ---- short links -----------------------------------------------------------------------------

// A run of `count` events of the show's keys (Escape aside) over the whole show, each key pressed
// and let go in turn, from a fixed seed.
function busyScript(count, keys = ['1', 'm', 'n', 's', 'p', 'v', 'r', 'c']) {
  let seed = 12345;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const frames = Array.from({ length: count }, () => Math.floor(random() * 1195)).sort(
      (a, b) => a - b);
  const held = new Set();
  const lines = ['# a busy run'];
  for (const frame of frames) {
    const key = keys[Math.floor(random() * keys.length)];
    lines.push(`${frame} ${held.has(key) ? 'release' : 'press'} ${key}`);
    if (held.has(key)) held.delete(key); else held.add(key);
  }
  return lines.join('\n') + '\n';
}

// Copy link once a page has replayed `script` to the end (quickly: links keep the keys of the run
// so far): the link, or '' and the status.
async function copyLinkOf(script) {
  const { page, record } = await openPage('?fps=1000');
  assert.equal(await page.evaluate((text) => window.demoRunScript(text), script), '');
  await waitForEnd(page, 30000);
  await page.click('#copy-link');
  await page.waitForFunction(() => window.demo.link !== '' ||
                                   /too long/.test(document.getElementById('status').textContent));
  const link = await page.evaluate(() => window.demo.link);
  const status = await page.locator('#status').textContent();
  return { page, record, link, status };
}

describe('links', () => {
  test('a run of 2,000 key events makes a link under 8,000 characters that replays to the ' +
       'capture\'s frames', async (t) => {
    const script = busyScript(2000);
    const { page, link } = await copyLinkOf(script);
    t.diagnostic(`${link.length} characters`);
    const keys = await recordText(page);
    await page.close();
    assert.ok(link.length <= 8000, `${link.length} characters`);
    assert.match(link, /\?k=[A-Za-z0-9_-]+$/);
    const desktop = await runCapture(keys);
    assert.equal(desktop.status, 0, desktop.stderr);
    const replay = await openPage(`${new URL(link).search}&hashes=1&fps=240`);
    await replay.page.click('#overlay');
    await waitForEnd(replay.page, 60000);
    assert.equal(await recordText(replay.page), keys);
    const shown = await replay.page.evaluate(() => window.demo.frames.length);
    assert.ok(shown > 200, `${shown} frames shown`);
    assert.deepEqual(await framesUnlike(replay.page, desktop.hashes), []);
    assert.deepEqual(replay.record.errors, []);
    await replay.page.close();
  });

  // [events, keys pressed, whether the link fits]
  for (const [count, keys, fits] of [
    [5000, ['1', 'm', 'n', 's', 'p', 'v', 'r', 'c'], true],
    [30000, Array.from({ length: 80 }, (_, i) => `0x${(i + 2).toString(16).padStart(2, '0')}`),
     false],
  ]) {
    test(`a run of ${count} events over ${keys.length} keys: ` +
         (fits ? 'its link fits in 8,000 characters and gives back its keys'
               : 'no link, the page says so, and Download keys still saves the keys'),
         async (t) => {
      const script = busyScript(count, keys);
      const { page, record, link, status } = await copyLinkOf(script);
      if (fits) t.diagnostic(`${link.length} characters`);
      const keysText = await recordText(page);
      if (fits) {
        assert.ok(link.length <= 8000, `${link.length} characters`);
        const opened = await openPage(`${new URL(link).search}&fps=1000`);
        await opened.page.click('#overlay');
        await waitForEnd(opened.page, 30000);
        assert.equal(await recordText(opened.page), keysText);
        await opened.page.close();
      } else {
        assert.equal(link, '');
        assert.match(status, /too long .*Download keys/);
        const [download] = await Promise.all([page.waitForEvent('download'),
                                              page.click('#download-keys')]);
        assert.equal(fs.readFileSync(await download.path(), 'utf8'), keysText);
        await download.delete();
      }
      assert.deepEqual(record.errors, []);
      await page.close();
    });
  }
});

// ---- offline, labels -------------------------------------------------------------------------

describe('the page without the network, and what it says', () => {
  test('the first visit after a new version is deployed says so, and reload shows it',
       async () => {
    const { page, record } = await openPage();
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
                               { timeout: 20000 });
    assert.equal(await page.locator('#update').isVisible(), false);
    // A new build: its worker names a new cache.
    const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
    overrides.set('/sw.js', worker.replace(/const cacheName = 'three-[0-9a-f]+'/,
                                           'const cacheName = \'three-0123456789abcdef\''));
    try {
      await page.reload();
      await page.waitForFunction(() => window.demo.phase === 'ready', null, { timeout: 30000 });
      await page.waitForFunction(() => window.demo.newVersion === true, null, { timeout: 20000 });
      assert.match(await page.locator('#update').textContent(),
                   /^A new version is ready:\s+reload$/);
      await Promise.all([page.waitForNavigation(), page.click('#reload')]);
      await page.waitForFunction(() => window.demo.phase === 'ready', null, { timeout: 30000 });
      assert.equal(await page.locator('#update').isVisible(), false);
      const names = await page.evaluate(() => caches.keys());
      assert.deepEqual(names, ['three-0123456789abcdef']);
    } finally {
      overrides.delete('/sw.js');
    }
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('after the first load the page, the show and its music work offline; the manifest ' +
       'names the icons', async () => {
    const { page, record } = await openPage('?hashes=1');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
                               { timeout: 20000 });
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      return (await fetch(link.href)).json();
    });
    assert.ok(manifest.icons.length > 0, JSON.stringify(manifest));
    for (const icon of manifest.icons) {
      const size = await page.evaluate(async (src) => {
        const bitmap = await createImageBitmap(await (await fetch(src)).blob());
        return `${bitmap.width}x${bitmap.height}`;
      }, icon.src);
      assert.equal(size, icon.sizes);
    }
    await page.context().setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.demo && window.demo.phase === 'ready', null,
                               { timeout: 30000 });
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.frame >= 200, null, { timeout: 30000 });
    await page.waitForFunction(() => window.demo.audio === 'playing', null, { timeout: 15000 });
    const hashes = await page.evaluate(() => window.demo.hashes);
    assert.ok(new Set(hashes).size > 1);
    assert.deepEqual(record.errors, []);
    await page.context().setOffline(false);
    await page.close();
  });

  test('the pace before the start, the status while paused, and after the end the last frame ' +
       'on the canvas with the overlay saying ended', async () => {
    const straight = await runCapture('');
    assert.equal(straight.status, 0, straight.stderr);
    const { page, record } = await openPage('?fps=240');
    await page.waitForFunction(() => document.getElementById('pace').textContent === '240 fps');
    await page.close();
    const { page: show, record: showRecord } = await openPage();
    await show.evaluate(() => new Promise((resolve) => {
      requestAnimationFrame(() => requestAnimationFrame(resolve));
    }));
    assert.equal(await show.locator('#pace').textContent(), '60 fps');
    await show.click('#overlay');
    await show.waitForFunction(() => window.demo.frame >= 10, null, { timeout: 30000 });
    await show.click('#pause');
    await show.waitForFunction(() => window.demo.paused);
    assert.match(await show.locator('#status').textContent(), /^Paused/);
    await show.click('#pause');
    await show.waitForFunction(() => !window.demo.paused);
    assert.doesNotMatch(await show.locator('#status').textContent(), /Paused/);
    await show.click('#faster');
    await show.click('#faster');
    await waitForEnd(show, 30000);
    await show.waitForTimeout(200);
    assert.equal(await show.evaluate(() => window.demo.frame), 1201);
    assert.equal(await canvasHash(show), straight.hashes[1200], 'the canvas lost the last frame');
    await show.click('#info-toggle');
    const info = await show.locator('#info').textContent();
    assert.match(info.split('\n')[2], /  ended$/, info);
    assert.deepEqual(record.errors, []);
    assert.deepEqual(showRecord.errors, []);
    await show.close();
  });
});

// ---- hostile links ---------------------------------------------------------------------------

const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

// The page's packed form by hand: a format byte, the keys' names, the events' count, their frame
// steps and their keys (the index of the name, twice, and 1 where a press or release is not the
// one expected).
function packed(names, steps, keys) {
  const out = [1];
  const count = (value) => {
    for (; value >= 0x80; value = Math.floor(value / 0x80)) out.push((value % 0x80) | 0x80);
    out.push(value);
  };
  count(names.length);
  for (const name of names) {
    count(name.length);
    out.push(...Buffer.from(name));
  }
  count(steps.length);
  steps.forEach(count);
  keys.forEach(count);
  return Buffer.from(out);
}

describe('hostile links', () => {
  const many = 70000;
  const cases = [
    ['garbage in k', `?k=${encodeURIComponent('<script>%%')}`, /damaged \(not base64url\)/],
    ['k that is not deflate data', `?k=${base64url(Buffer.from('not deflate at all, no'))}`,
     /do not unpack/],
    ['a compressed bomb', `?k=${base64url(zlib.deflateRawSync(Buffer.alloc(32 << 20)))}`,
     /unpack to more than any run holds/],
    ['events past the limit',
     `?k=${base64url(zlib.deflateRawSync(packed(['n'], new Array(many).fill(0),
                                                new Array(many).fill(0))))}`,
     /70000 key events, more than the 65536/],
    ['a key that is no name', `?k=${base64url(zlib.deflateRawSync(packed(['n'], [3], [2])))}`,
     /damaged/],
    ['an unknown form', `?k=${base64url(zlib.deflateRawSync(Buffer.from([7, 0, 0])))}`,
     /form this page does not know/],
    ['a huge keys', `?keys=${'x'.repeat(1500000)}`, /Key script: line 1/],
    ['a packed key the show has no key for',
     `?k=${base64url(zlib.deflateRawSync(packed(['banana'], [3], [0])))}`,
     /Key script: line 2: unknown key/],
  ];
  for (const [name, query, message] of cases) {
    test(`${name}: one message on the start button, no show, no script error`, async () => {
      const started = Date.now();
      const { page, record } = await openPage(query);
      await page.waitForFunction(() => window.demo.phase === 'failed', null, { timeout: 15000 });
      assert.ok(Date.now() - started < 15000);
      const button = await page.locator('#start').textContent();
      assert.match(button, message);
      assert.equal(await page.locator('#start').isDisabled(), true);
      await page.click('#overlay', { force: true });
      await page.waitForTimeout(200);
      assert.equal(await page.locator('#start').textContent(), button);
      assert.equal(await page.evaluate(() => window.demo.framesPresented), 0);
      assert.deepEqual(record.errors, []);
      await page.close();
    });
  }
});

// ---- the offline cache's name ----------------------------------------------------------------

describe('the offline cache', () => {
  test('two builds from the same source give the same cache name', { timeout: 600000 }, () => {
    const cacheName = () => fs.readFileSync(path.join(site, 'sw.js'), 'utf8')
                                .match(/const cacheName = '(three-[0-9a-f]+)'/)[1];
    const build = () => execFileSync(
        'bash', [path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build.sh')],
        { stdio: ['ignore', 'ignore', 'pipe'] });
    // The page as the sources are now; then the show's script linked again (its data packed
    // anew), and the page put together again.
    build();
    const first = cacheName();
    fs.rmSync(path.join(site, 'three.js'));
    build();
    assert.ok(fs.existsSync(path.join(site, 'three.js')), 'the build made no three.js');
    assert.equal(cacheName(), first);
  });
});
