// The web build in headless Chromium: the page as a viewer meets it, and its frames against the
// desktop capture's. Run by web/test/run.sh, which builds first; by hand:
//   node --test web/test/page.test.mjs      (after web/build.sh)
// Environment: THREE_WEB_SITE (default build-web/site), THREE_CAPTURE (default
// build-web/native/three-capture), CHROMIUM (default: chromium on PATH). Screenshots go to
// web/test/artifacts/.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  canvasHash, decodePng, launchBrowser, openPage as openPageIn, rgbaHash, runCapture, seekOnTimeline,
  serveSite, site, waitForEnd,
} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const artifacts = path.join(here, 'artifacts');

// ---- what the show writes ------------------------------------------------------------------

// The greeting block and the log's banner are taken from a desktop capture (see before()), whose
// texts the desktop tests check.
let reference;

const frameRateLine = / Message -->  \d+\.\d{6} Frames pro second \( (\d+) Frames \)  $/;

// ---- the browser ----------------------------------------------------------------------------

let server;
let served;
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
  ({ server, served, base } = await serveSite());
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

function openPage(query = '', contextOptions = {}) {
  return openPageIn(browser, base, query, contextOptions);
}

async function holdKey(page, key, milliseconds = 150) {
  await page.keyboard.down(key);
  await page.waitForTimeout(milliseconds);
  await page.keyboard.up(key);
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
    // The player's keys on the page are the window's: the lines of the help Ctrl+F1 shows in
    // both (one table makes them), each key and what it does.
    const pageRows = await page.evaluate(() => Array.from(
        document.querySelectorAll('#host-keys tr'), (row) => Array.from(row.cells, (cell) =>
            cell.textContent)).filter((cells) => cells.length === 2));
    const windowHelp = await page.evaluate(
        () => window.Module.UTF8ToString(window.Module._web_help_text()));
    const windowRows = windowHelp.split('\n').slice(1, -1)
        .map((line) => line.match(/^(\S+) +(.*)$/).slice(1));
    assert.ok(windowRows.length >= 10, windowHelp);
    assert.deepEqual(pageRows, windowRows);
    assert.ok(windowRows.some(([keys, what]) => keys === 'Ctrl+Right' && what === 'next frame'),
              windowHelp);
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
    assert.equal(sample.hashes, sample.presented);
    assert.equal(rgbaHash(sample.rgba), sample.last, 'the canvas is not the last frame');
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
    // The show presents the capture's frames, as many as it wrote; each the canvas showed is the
    // capture's of that number (on a busy machine the refreshes come slower than 60 a second,
    // and the canvas then skips some, as it would on a slower display).
    assert.equal(demo.frame, desktop.hashes.length, 'a different number of frames');
    assert.equal(demo.frames.at(-1), desktop.hashes.length, 'the last frame was not shown');
    assert.deepEqual(await framesUnlike(page, desktop.hashes), []);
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
    // Alt+Enter is the host's: neither Alt (which the show never reads) nor Enter reaches it.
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
                 '31 b1 e0 48 e0 c8 e0 1c e0 9c e1 1d 45 e1 9d c5 2f af');

    const scale = () => page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const ratio = window.devicePixelRatio || 1;
      const box = canvas.getBoundingClientRect();
      return { x: Math.round(box.width * ratio * 1000) / 1000 / canvas.width,
               y: Math.round(box.height * ratio * 1000) / 1000 / canvas.height,
               fullscreen: document.fullscreenElement && document.fullscreenElement.id };
    });
    const full = await scale();
    assert.equal(full.fullscreen, 'player');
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
    await page.waitForFunction(() => document.getElementById('screen').style.transform !==
                                     'scale(3)', null, { timeout: 5000 }).catch(() => {});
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

// ---- the player -----------------------------------------------------------------------------

// The frames of a straight run without keys, from the desktop capture (made once).
let straightRun = null;
async function straight() {
  if (!straightRun) {
    straightRun = await runCapture('');
    assert.equal(straightRun.status, 0, straightRun.stderr);
    assert.equal(straightRun.hashes.length, 1201);
  }
  return straightRun.hashes;
}

// What the page shows of the player, and of the music, now.
function playerState(page) {
  return page.evaluate(() => {
    const { frame, paused, fps, framesPresented, audio, audioSeconds, phase } = window.demo;
    return { frame, paused, fps, framesPresented, audio, audioSeconds, phase };
  });
}

async function pressChord(page, modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

// The frames the page has shown that differ from `hashes` (hashes[F - 1] is frame F's), as
// "frame: page hash" texts; `keep(frame, index)` picks the shown frames to compare.
async function framesUnlike(page, hashes, keep = () => true) {
  const { frames, shown } = await page.evaluate(
      () => ({ frames: window.demo.frames, shown: window.demo.hashes }));
  const unlike = [];
  for (let i = 0; i < frames.length; ++i) {
    if (keep(frames[i], i) && shown[i] !== hashes[frames[i] - 1]) {
      unlike.push(`${frames[i]}: ${shown[i]}`);
    }
  }
  return unlike;
}

// The page's text of the keys the show has received (what Copy link and Download keys give).
function recordText(page) {
  return page.evaluate(() => window.Module.UTF8ToString(window.Module._web_record_text()));
}

async function startAndWait(page, frames) {
  await page.click('#overlay');
  await page.waitForFunction((n) => window.demo.frame >= n, frames, { timeout: 30000 });
}

describe('the player in the page', () => {
  test('pause stops the frames and the music on a frame of the straight run; Alt+Pause and ' +
       'the button go on; a seek moves the music to its frame', async () => {
    const hashes = await straight();
    const { page, record } = await openPage('?hashes=1');
    await startAndWait(page, 90);
    await page.waitForFunction(() => window.demo.audioSeconds > 0.5, null, { timeout: 15000 });
    await pressChord(page, 'Alt', 'Pause');
    await page.waitForFunction(() => window.demo.paused);
    await page.waitForTimeout(200);  // a position the worklet sent before it paused
    const paused = await playerState(page);
    await page.waitForTimeout(800);
    const later = await playerState(page);
    assert.equal(later.frame, paused.frame, 'frames went on while paused');
    assert.equal(later.framesPresented, paused.framesPresented);
    assert.equal(later.audioSeconds, paused.audioSeconds, 'the music went on while paused');
    assert.equal(later.audio, 'paused');
    assert.equal(await canvasHash(page), hashes[paused.frame - 1]);
    assert.equal(await page.locator('#pause').textContent(), 'Play');
    // Neither Alt (the show never reads it) nor Pause, the host's, reached the show.
    assert.deepEqual(await page.evaluate(() => window.demo.keyBytes), []);

    await page.click('#pause');
    await page.waitForFunction((f) => window.demo.frame > f + 30, paused.frame);
    await page.waitForFunction((s) => window.demo.audioSeconds > s + 0.3, paused.audioSeconds);
    assert.equal((await playerState(page)).audio, 'playing');
    // A seek moves the music to the frame's time at the pace of the moment.
    for (const [slower, fps] of [[0, 60], [1, 30]]) {
      for (let i = 0; i < slower; ++i) await page.click('#slower');
      await page.waitForFunction((n) => window.demo.fps === n, fps);
      const landed = await seekOnTimeline(page, 601);
      const seconds = (landed - 1) / fps;
      await page.waitForFunction(
          (s) => window.demo.audioSeconds >= s - 0.05 && window.demo.audioSeconds < s + 1.5,
          seconds, { timeout: 5000 });
    }
    await pressChord(page, 'Alt', 'Pause');
    await page.waitForFunction(() => window.demo.paused);
    assert.deepEqual(await framesUnlike(page, hashes), []);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('a key tapped while paused reaches the show when it goes on, and steps by the keyboard ' +
       'add nothing to the record', async () => {
    const hashes = await straight();
    const { page, record } = await openPage('?hashes=1');
    await startAndWait(page, 60);
    await pressChord(page, 'Alt', 'Pause');
    await page.waitForFunction(() => window.demo.paused);
    const { frame } = await playerState(page);
    await page.keyboard.press('KeyN');
    for (let i = 0; i < 5; ++i) await pressChord(page, 'Control', 'ArrowRight');
    await page.waitForFunction((f) => window.demo.frame === f + 5, frame);
    await page.click('#pause');
    await page.waitForFunction((f) => window.demo.frame > f + 20, frame);
    const events = (await recordText(page)).split('\n').filter((l) => l !== '' && l[0] !== '#');
    assert.deepEqual(events, [`${frame} press n`, `${frame + 1} release n`]);
    const desktop = await runCapture(await recordText(page));
    assert.deepEqual(await framesUnlike(page, desktop.hashes), []);
    assert.equal(desktop.hashes[frame - 1], hashes[frame - 1]);
    assert.notEqual(desktop.hashes[frame], hashes[frame], 'the tap toggled nothing');
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('steps and seeks land on the frames of the straight run, and the panel shows none of ' +
       'the runs a seek hides', async (t) => {
    const hashes = await straight();
    const { page, record } = await openPage('?hashes=1');
    await startAndWait(page, 30);
    await page.click('#pause');
    await page.waitForFunction(() => window.demo.paused);
    const from = (await playerState(page)).frame;
    const steps = [
      [() => pressChord(page, 'Control', 'ArrowRight'), 1],
      [() => pressChord(page, 'Control', 'ArrowRight'), 2],
      [() => page.click('#forward'), 3],
      [() => pressChord(page, 'Control', 'ArrowLeft'), 2],
      [() => page.click('#back'), 1],
    ];
    for (const [step, offset] of steps) {
      await step();
      await page.waitForFunction((f) => window.demo.frame === f, from + offset);
      assert.equal(await canvasHash(page), hashes[from + offset - 1], `frame ${from + offset}`);
    }
    // Across the whole show: the fly-in's first and last frames, the counter's end, the fly-out,
    // the last frame.
    const times = [];
    for (const target of [2, 400, 401, 600, 601, 1000, 1001, 1200, 1201, 150]) {
      const landed = await seekOnTimeline(page, target);
      assert.ok(Math.abs(landed - target) <= 1, `aimed at ${target}, landed on ${landed}`);
      assert.equal(await canvasHash(page), hashes[landed - 1], `frame ${landed}`);
      times.push(`${landed}: ${Math.round(await page.evaluate(() => window.demo.seekMs))} ms`);
    }
    t.diagnostic(`seeks: ${times.join(', ')}`);
    // A drag from the middle to a tenth shows the frame under the pointer as it goes, each the
    // straight run's; let go, it stays there, paused as before.
    const box = await page.locator('#timeline').boundingBox();
    const y = box.y + box.height / 2;
    const frameAt = (fraction) => 1 + Math.round(fraction * 1200);
    const shownBefore = (await page.evaluate(() => window.demo.frames)).length;
    await page.mouse.move(box.x + box.width * 0.5, y);
    await page.mouse.down();
    const under = [];
    for (let fraction = 0.5; fraction >= 0.0999; fraction -= 0.05) {
      await page.mouse.move(box.x + box.width * fraction, y);
      const target = frameAt(fraction);
      await page.waitForFunction(
          (f) => Math.abs(window.demo.frame - f) <= 2 && !window.Module._web_hidden(), target,
          { timeout: 2000 });
      under.push(`${target}: ${await page.evaluate(() => window.demo.frame)}`);
      assert.equal(await canvasHash(page), hashes[(await playerState(page)).frame - 1]);
    }
    await page.mouse.up();
    await page.waitForTimeout(1000);
    const released = await playerState(page);
    assert.ok(Math.abs(released.frame - frameAt(0.1)) <= 2 && released.paused,
              `${JSON.stringify(released)} after ${under.join(', ')}`);
    assert.deepEqual(await framesUnlike(page, hashes, (frame, i) => i >= shownBefore), []);
    // Dragged while the show plays, it is paused while held and plays on from where it was let
    // go.
    await page.click('#pause');
    await page.mouse.move(box.x + box.width * 0.3, y);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.2, y, { steps: 4 });
    await page.waitForTimeout(300);
    assert.equal((await playerState(page)).paused, true, 'the show ran on under the finger');
    await page.mouse.up();
    await page.waitForFunction((f) => window.demo.frame > f + 20, frameAt(0.2), { timeout: 5000 });
    const after = await playerState(page);
    assert.ok(!after.paused && after.frame < frameAt(0.2) + 200, JSON.stringify(after));
    await page.click('#pause');
    await page.waitForFunction(() => window.demo.paused);
    await pressChord(page, 'Control', 'Home');
    await page.waitForFunction(() => window.demo.frame === 1);
    assert.equal(await canvasHash(page), hashes[0]);
    assert.equal((await playerState(page)).paused, true, 'the first frame lost the pause');

    // Running again, then a seek while running: the show goes on from there to its end, and
    // prints its end once.
    await page.click('#pause');
    await page.waitForFunction(() => window.demo.frame >= 20);
    assert.equal(await page.evaluate(() => window.demo.console), '',
                 'the panel shows what a hidden run printed');
    const landed = await seekOnTimeline(page, 1150);
    assert.equal((await playerState(page)).paused, false);
    await page.waitForFunction((f) => window.demo.frame > f + 10, landed);
    await waitForEnd(page, 20000);
    const demo = await page.evaluate(() => window.demo);
    assert.equal(demo.stdout, reference.greetings);
    assert.equal(demo.stderr.match(new RegExp(frameRateLine.source, 'gm')).length, 1);
    assert.equal(demo.stderr.match(frameRateLine)[1], '801');
    assert.equal(await page.locator('#console').textContent(), demo.console);
    assert.deepEqual(await framesUnlike(page, hashes), []);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('Backwards plays the show back frame by frame from 1100, each frame the straight run\'s, ' +
       'the music still; pressed again, paused as before, then forward', async () => {
    const hashes = await straight();
    const { page, record } = await openPage('?hashes=1');
    await startAndWait(page, 30);
    await page.click('#pause');
    await page.waitForFunction(() => window.demo.paused);
    const landed = await seekOnTimeline(page, 1100);
    const shownBefore = (await page.evaluate(() => window.demo.hashes)).length;
    await page.click('#backwards');
    await page.waitForFunction((f) => window.demo.frame < f - 40, landed, { timeout: 20000 });
    assert.equal((await playerState(page)).audio === 'playing', false, 'the music plays on');
    await page.click('#backwards');
    await page.waitForFunction(() => window.demo.paused, null, { timeout: 5000 });
    await page.click('#pause');  // paused before, paused again; then forward
    await page.waitForFunction((f) => window.demo.frame > f + 5,
                               (await playerState(page)).frame, { timeout: 20000 });
    const { frames } = await page.evaluate(() => window.demo);
    const back = frames.slice(shownBefore);
    const turn = back.findIndex((frame, i) => i > 0 && frame > back[i - 1]);
    assert.ok(turn > 40, `went back ${turn} frames`);
    for (let i = 1; i < turn; ++i) assert.equal(back[i], back[i - 1] - 1, `frame ${back[i]}`);
    assert.deepEqual(await framesUnlike(page, hashes, (frame, i) => i >= shownBefore), []);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('after the end, Play again and the timeline run the show again; Escape stops the music',
       async () => {
    const hashes = await straight();
    const { page, record } = await openPage('?hashes=1');
    await startAndWait(page, 60);
    await page.waitForFunction(() => window.demo.audioSeconds > 0.5, null, { timeout: 15000 });
    await holdKey(page, 'Escape');
    await waitForEnd(page, 20000);
    await page.waitForTimeout(300);
    const ended = await playerState(page);
    assert.equal(ended.audio, 'stopped');
    await page.waitForTimeout(500);
    assert.equal((await playerState(page)).audioSeconds, ended.audioSeconds,
                 'the music plays on after Escape');
    assert.equal(await page.locator('#start').textContent(), 'Play again');
    assert.equal(await page.locator('#overlay').isVisible(), true);

    const shownBefore = (await page.evaluate(() => window.demo.hashes)).length;
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.frame >= 30);
    const again = await page.evaluate(() => window.demo);
    assert.equal(again.frames[shownBefore], 1, 'Play again did not start at the first frame');
    assert.deepEqual(await framesUnlike(page, hashes, (frame, i) => i >= shownBefore), []);
    assert.equal(again.console, '', 'the panel kept the last run\'s output');
    assert.equal(again.errorLog, null);
    assert.equal(await page.locator('#overlay').isVisible(), false);
    await page.waitForFunction((s) => window.demo.audio === 'playing' && window.demo.audioSeconds < s,
                               ended.audioSeconds, { timeout: 10000 });

    // Ended again. The keys hold that Escape: past it the timeline ends the show once more,
    // unseen; before it, the show goes on from there without it.
    await holdKey(page, 'Escape');
    await waitForEnd(page, 20000);
    const end = await page.evaluate(() => window.demo);
    assert.equal(end.stdout, reference.greetings);
    const box = await page.locator('#timeline').boundingBox();
    await page.mouse.click(box.x + box.width * 0.8, box.y + box.height / 2);
    await waitForEnd(page, 5000);
    const past = await page.evaluate(() => window.demo);
    assert.equal(past.framesPresented, end.framesPresented, 'a frame past the end was shown');
    assert.equal(past.stdout, reference.greetings);
    assert.equal(past.stderr.match(frameRateLine)[1], end.stderr.match(frameRateLine)[1]);
    const landed = await seekOnTimeline(page, 10);
    assert.equal((await playerState(page)).phase, 'running');
    await page.waitForFunction((f) => window.demo.frame > f + 5, landed);
    assert.equal(await page.evaluate(() => window.demo.console), '');
    assert.deepEqual(await framesUnlike(page, hashes, (frame, i) => i >= shownBefore), []);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('above the display\'s rate the canvas skips frames, but the show\'s last frame stays ' +
       'through its closing pause', async () => {
    const hashes = await straight();
    const { page, record } = await openPage('?hashes=1&fps=240');
    await startAndWait(page, 1);
    // The show's frames are done within about 5 s; then it waits 2 s on its last frame.
    await page.waitForFunction(() => window.demo.frame === 1201, null, { timeout: 30000 });
    await page.waitForTimeout(300);
    const pause = await page.evaluate(() => window.demo);
    assert.equal(pause.phase, 'running', 'the closing pause was over before it was looked at');
    assert.ok(pause.frames.length < 1201, 'no frame was skipped at 240 frames a second');
    assert.equal(pause.frames.at(-1), 1201, 'the canvas does not show the last frame');
    assert.equal(pause.hashes.at(-1), hashes[1200]);
    await waitForEnd(page, 10000);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('the keys of a live run with a step back, shared by link and by file, replay exactly as ' +
       'three-capture shows them', async () => {
    const { page, record } = await openPage('?hashes=1', {
      permissions: ['clipboard-read', 'clipboard-write'],
    });
    await startAndWait(page, 40);
    await holdKey(page, 'KeyN', 60);
    await page.waitForFunction(() => window.demo.frame >= 70);
    await holdKey(page, 'KeyP', 60);
    await page.waitForFunction(() => window.demo.frame >= 120);
    await page.click('#pause');
    await page.waitForFunction(() => window.demo.paused);
    for (let i = 0; i < 4; ++i) await page.click('#back');
    await page.waitForFunction(() => !window.Module._web_hidden());
    const cut = (await playerState(page)).frame;
    const mark = (await page.evaluate(() => window.demo.hashes)).length;
    await page.click('#pause');
    await holdKey(page, 'KeyS', 60);
    await holdKey(page, 'KeyC', 60);
    await page.waitForFunction((f) => window.demo.frame >= f + 40, cut);
    await holdKey(page, 'Escape');
    await waitForEnd(page, 20000);

    await page.click('#copy-link');
    await page.waitForFunction(() => window.demo.link !== '');
    const link = await page.evaluate(() => window.demo.link);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.click('#download-keys')]);
    assert.equal(download.suggestedFilename(), 'three-keys.txt');
    const file = fs.readFileSync(await download.path(), 'utf8');
    await download.delete();
    // The link holds the keys packed; the file is their text.
    assert.ok(new URL(link).searchParams.has('k'), link);
    const keys = file;
    assert.match(keys, /^# .*\n/);
    assert.match(keys, /\n\d+ press esc\n$/);

    const desktop = await runCapture(keys);
    assert.equal(desktop.status, 0, desktop.stderr);
    // What the page showed after the step back is what a straight run of the keys shows; before
    // it, up to the frame it went back to.
    assert.deepEqual(await framesUnlike(page, desktop.hashes, (f, i) => i >= mark || f < cut), []);
    assert.deepEqual(record.errors, []);
    await page.close();

    // The link replays the run, at any pace; the viewer's show keys do not change it.
    const url = new URL(link);
    assert.equal(url.origin + url.pathname, `${base}index.html`);
    const replay = await openPage(`${url.search}&hashes=1&fps=display`);
    await replay.page.click('#overlay');
    await replay.page.waitForFunction(() => window.demo.frame >= 20);
    assert.match(await replay.page.locator('#status').textContent(), /Replaying/);
    await holdKey(replay.page, 'KeyM', 60);
    await waitForEnd(replay.page, 30000);
    const replayed = await replay.page.evaluate(() => window.demo);
    assert.equal(replayed.hashes.length, desktop.hashes.length, 'a different number of frames');
    const first = replayed.hashes.findIndex((hash, i) => hash !== desktop.hashes[i]);
    assert.equal(first, -1, `frame ${first + 1} differs`);
    assert.equal(await recordText(replay.page), keys);
    assert.deepEqual(replay.record.errors, []);
    await replay.page.close();
  });

  test('the link of a run without keys keeps the keyboard\'s show keys out too', async () => {
    const hashes = await straight();
    const { page, record } = await openPage(`?keys=${encodeURIComponent('# no keys\n')}&hashes=1`);
    await startAndWait(page, 10);
    await holdKey(page, 'KeyN', 60);
    await holdKey(page, 'KeyP', 60);
    await page.waitForFunction(() => window.demo.frame >= 60);
    assert.deepEqual(await page.evaluate(() => window.demo.keyBytes), []);
    assert.deepEqual(await framesUnlike(page, hashes), []);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('pace, taps, the overlay, the help and the messages: the player\'s texts over the canvas, ' +
       'never in it', async () => {
    const { page, record } = await openPage('?hashes=1');
    await startAndWait(page, 20);
    const paceSteps = [
      [() => pressChord(page, 'Control', 'F12'), 120],
      [() => page.click('#slower'), 60],
      [() => pressChord(page, 'Control', 'F11'), 30],
      [() => page.click('#slower'), 20],
      [() => page.click('#faster'), 30],
      [() => pressChord(page, 'Control', 'F11'), 20],
      [() => pressChord(page, 'Control', 'F11'), 10],
      [() => pressChord(page, 'Control', 'F11'), 5],
      [() => pressChord(page, 'Control', 'F11'), 5],
    ];
    for (const [step, fps] of paceSteps) {
      await step();
      await page.waitForFunction((n) => window.demo.fps === n, fps);
      assert.equal(await page.locator('#pace').textContent(), `${fps} fps`);
      assert.equal(await page.locator('#message').textContent(), `pace ${fps} frames a second`);
    }
    // At 5 frames a second the show takes its time.
    const slow = (await playerState(page)).frame;
    await page.waitForTimeout(1500);
    const moved = (await playerState(page)).frame - slow;
    assert.ok(moved >= 1 && moved <= 10, `${moved} frames in 1.5 s at 5 frames a second`);
    await page.waitForFunction(() => document.getElementById('message').hidden, null,
                               { timeout: 5000 });
    await pressChord(page, 'Control', 'F12');
    await pressChord(page, 'Control', 'F12');
    await pressChord(page, 'Control', 'F12');
    await pressChord(page, 'Control', 'F12');
    await page.waitForFunction(() => window.demo.fps === 60);

    // Taps: a long press reaches the show as a press held for one frame.
    await pressChord(page, 'Control', 'F3');
    assert.equal(await page.locator('#taps').getAttribute('aria-pressed'), 'true');
    assert.equal(await page.locator('#message').textContent(), 'one tap, one toggle: on');
    await holdKey(page, 'KeyN', 300);
    const taps = (await recordText(page)).split('\n').filter((line) => / n$/.test(line));
    assert.equal(taps.length, 2, taps.join('; '));
    const [pressFrame] = taps[0].split(' ');
    assert.deepEqual(taps, [`${pressFrame} press n`, `${Number(pressFrame) + 1} release n`]);
    await page.click('#taps');
    assert.equal(await page.locator('#taps').getAttribute('aria-pressed'), 'false');

    // The overlay and the help come from the player and lie over the picture.
    await page.click('#pause');
    await page.waitForFunction(() => window.demo.paused);
    await pressChord(page, 'Control', 'F2');
    await pressChord(page, 'Control', 'F1');
    await page.waitForFunction(() => !document.getElementById('help').hidden);
    const { frame } = await playerState(page);
    const info = await page.locator('#info').textContent();
    const lines = info.split('\n');
    assert.equal(lines.length, 3, info);
    assert.ok(lines[0].startsWith(`frame ${frame}  pass `), info);
    assert.equal(lines[2], '32 bits  60 fps  paused');
    assert.match(await page.locator('#help').textContent(), /^Host keys/);
    await page.screenshot({ path: path.join(artifacts, '7-texts.png') });
    const desktop = await runCapture(await recordText(page));
    assert.equal(await canvasHash(page), desktop.hashes[frame - 1], 'the texts are in the frame');
    assert.deepEqual(await framesUnlike(page, desktop.hashes), []);
    await page.click('#info-toggle');
    await page.click('#help-toggle');
    assert.equal(await page.locator('#info').isVisible(), false);
    assert.equal(await page.locator('#help').isVisible(), false);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('Ctrl+F5 saves the frame on screen as a 320 x 240 PNG', async () => {
    const hashes = await straight();
    const { page, record } = await openPage();
    await startAndWait(page, 50);
    await page.click('#pause');
    await page.waitForFunction(() => window.demo.paused);
    const { frame } = await playerState(page);
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          pressChord(page, 'Control', 'F5')]);
    assert.equal(download.suggestedFilename(), `three-frame-${String(frame).padStart(5, '0')}.png`);
    const png = decodePng(fs.readFileSync(await download.path()));
    await download.delete();
    assert.equal(png.width, 320);
    assert.equal(png.height, 240);
    assert.equal(rgbaHash(png.rgba), hashes[frame - 1]);
    assert.equal((await playerState(page)).phase, 'running', 'the page was reloaded');
    assert.deepEqual(record.errors, []);
    await page.close();
  });
});

describe('the player by keyboard, sound and time', () => {
  test('Tab reaches the picture, the timeline and play/pause; Enter and Space operate the ' +
       'control and never reach the record; the timeline takes a slider\'s keys; a click on ' +
       'the picture gives it the show\'s keys', async () => {
    const hashes = await straight();
    const { page, record } = await openPage('?hashes=1');
    await startAndWait(page, 30);
    // The click that started the show gave the picture the focus; Tab goes on from there.
    const stops = [await page.evaluate(() => document.activeElement.id)];
    while (stops.length < 6 && stops[stops.length - 1] !== 'pause') {
      await page.keyboard.press('Tab');
      stops.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(stops, ['stage', 'timeline', 'pause']);
    const focus = await page.evaluate(() => {
      const style = getComputedStyle(document.activeElement);
      return { outline: style.outlineStyle, name: document.activeElement.textContent };
    });
    assert.deepEqual(focus, { outline: 'solid', name: 'Pause' });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.demo.paused);
    assert.equal(await page.locator('#pause').textContent(), 'Play');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !window.demo.paused);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.demo.paused);
    assert.deepEqual(await page.evaluate(() => window.demo.keyBytes), []);
    assert.doesNotMatch(await recordText(page), /press/);

    // The timeline: Right and Left a frame, Page Up a second, Home the first frame.
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'timeline');
    const from = (await playerState(page)).frame;
    for (const [key, frame] of [['ArrowRight', from + 1], ['ArrowRight', from + 2],
                                ['ArrowLeft', from + 1], ['PageUp', from + 61],
                                ['PageDown', from + 1], ['Home', 1]]) {
      await page.keyboard.press(key);
      await page.waitForFunction((f) => window.demo.frame === f && !window.Module._web_hidden(),
                                 frame, { timeout: 5000 });
      assert.equal(await canvasHash(page), hashes[frame - 1], `${key} to ${frame}`);
    }
    assert.deepEqual(await page.evaluate(() => window.demo.keyBytes), []);
    assert.equal((await playerState(page)).paused, true);

    // A click on the picture gives it the keyboard: N reaches the show, and is marked on the
    // timeline.
    await page.click('#screen');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'stage');
    await page.keyboard.press('KeyN');
    // A control clicked with the mouse leaves the keyboard with the picture.
    await page.click('#pause');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'stage');
    await page.waitForFunction(() => window.demo.keyBytes.length === 2);
    const hex = (bytes) => bytes.map((b) => b.toString(16).padStart(2, '0')).join(' ');
    assert.equal(hex(await page.evaluate(() => window.demo.keyBytes)), '31 b1');
    await page.waitForFunction(() => window.demo.marks === 1);
    // The show's key on screen, reached by the keyboard, is held while Space is.
    await page.locator('#show-keys button[data-code="KeyN"]').focus();
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.demo.keyBytes.length === 4);
    assert.equal(hex(await page.evaluate(() => window.demo.keyBytes)), '31 b1 31 b1');
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('a 3-second stall of the page leaves the picture within 0.1 s of the music a second ' +
       'later; hidden, the show pauses with its music and goes on when seen again', async () => {
    const { page, record } = await openPage();
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.audio === 'playing' && window.demo.frame >= 30,
                               null, { timeout: 30000 });
    // In step as the player puts them, after a seek: the music at the frame's time.
    const landed = await seekOnTimeline(page, 120);
    await page.waitForFunction((f) => window.demo.frame >= f + 60, landed, { timeout: 10000 });
    const apartOf = () => page.evaluate(
        () => window.demo.audioSeconds - (window.demo.frame - 1) / window.demo.fps);
    const inStep = await apartOf();
    await page.evaluate(() => {
      const end = performance.now() + 3000;
      while (performance.now() < end) { /* the page is stalled */ }
    });
    await page.waitForTimeout(1000);
    const apart = await apartOf() - inStep;
    const before = await page.evaluate(() => window.demo.audioSeconds);
    assert.ok(Math.abs(apart) <= 0.1, `picture and music ${apart.toFixed(3)} s further apart ` +
                                      `than before the stall (${inStep.toFixed(3)} s)`);

    const setVisibility = (state) => page.evaluate((value) => {
      Object.defineProperty(document, 'visibilityState', { value, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, state);
    await setVisibility('hidden');
    await page.waitForFunction(() => window.demo.paused && window.demo.audio === 'paused');
    const hidden = await playerState(page);
    await page.waitForTimeout(500);
    assert.equal((await playerState(page)).frame, hidden.frame);
    await setVisibility('visible');
    await page.waitForFunction((f) => !window.demo.paused && window.demo.frame > f + 10,
                               hidden.frame);
    assert.ok((await playerState(page)).audioSeconds > before);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('volume and mute are kept for the next visit; the notice about flashing is shown until ' +
       'the first start', async () => {
    const context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
    const page = await context.newPage();
    await page.goto(base + 'index.html');
    await page.waitForFunction(() => window.demo.phase === 'ready', null, { timeout: 30000 });
    assert.equal(await page.locator('#flash-notice').isVisible(), true);
    assert.match(await page.locator('#flash-notice').textContent(), /flashes/);
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.audio === 'playing', null, { timeout: 20000 });
    await page.locator('#volume').fill('40');
    await page.click('#mute');
    assert.deepEqual(await page.evaluate(() => window.demo.volume),
                     { volume: 40, muted: true, gain: 0 });
    await page.reload();
    await page.waitForFunction(() => window.demo.phase === 'ready', null, { timeout: 30000 });
    assert.equal(await page.locator('#flash-notice').isVisible(), false);
    assert.equal(await page.locator('#volume').inputValue(), '40');
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.audio === 'playing', null, { timeout: 20000 });
    await page.click('#mute');
    const volume = await page.evaluate(() => window.demo.volume);
    assert.equal(volume.muted, false);
    assert.ok(Math.abs(volume.gain - 0.16) < 1e-9, JSON.stringify(volume));
    await context.close();
  });

  // What fails, and how the page answers: in plain words, with Retry, within 5 seconds.
  for (const [name, answer, words] of [
    ['three.data', { status: 404 }, /three\.data\) could not be loaded: the server answered 404/],
    ['three.wasm', { status: 200, contentType: 'application/wasm', body: 'not a module' },
     /three\.wasm\) is damaged/],
    ['three.js', { status: 503 }, /three\.js\) could not be loaded/],
  ]) {
    test(`${name} answered with ${answer.status}${answer.body ? ' and no module' : ''}: the page ` +
         'says what failed, and Retry loads the show', async () => {
      const page = await browser.newPage();
      let refused = true;
      await page.route(`**/${name}`, (route) => (refused ? route.fulfill(answer)
                                                         : route.continue()));
      const started = Date.now();
      await page.goto(base + 'index.html');
      await page.waitForFunction(() => window.demo && window.demo.phase === 'failed', null,
                                 { timeout: 5000 });
      assert.ok(Date.now() - started < 5000);
      assert.match(await page.locator('#load-text').textContent(), words);
      assert.equal(await page.locator('#retry').isVisible(), true);
      refused = false;
      // After the program has failed to start, Retry loads the page again.
      if (name === 'three.wasm') {
        await Promise.all([page.waitForNavigation(), page.click('#retry')]);
      } else {
        await page.click('#retry');
      }
      await page.waitForFunction(() => window.demo.phase === 'ready', null, { timeout: 30000 });
      assert.equal(await page.locator('#retry').isVisible(), false);
      await page.close();
    });
  }
});
