// "Download video" in headless Chromium: the file the page offers against three-capture's video
// of the same keys (its length, its sound track, its pictures by ffmpeg's PSNR), a cancel and a
// failure that offer nothing, and a browser without WebCodecs. Run by web/test/run.sh; by hand:
//   node --test web/test/video.test.mjs      (after web/build.sh)
// Needs Debian's ffmpeg (ffmpeg and ffprobe). Everything it writes goes into one folder under the
// system's temporary folder, removed at the end.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { capture, launchBrowser, openPage as openPageIn, serveSite, site,
         waitForEnd } from './harness.mjs';

const fps = 60;

let server;
let base;
let browser;
let work;  // this file's temporary folder

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no page in ${site}: run web/build.sh`);
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'three-web-video-'));
  ({ server, base } = await serveSite());
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

function openPage(query = '', contextOptions = {}) {
  return openPageIn(browser, base, query, contextOptions);
}

// three-capture's video of a key script, 3 times enlarged, in a folder of its own under `work`
// holding the page's DATA.
async function captureVideo(name, script) {
  const dir = fs.mkdtempSync(path.join(work, `${name}-`));
  const dataSource = path.join(site, '..', 'DATA_SOURCE');
  const data = fs.existsSync(dataSource) ? fs.readFileSync(dataSource, 'utf8').trim() : '';
  if (data !== '') fs.symlinkSync(data, path.join(dir, 'DATA'));
  fs.writeFileSync(path.join(dir, 'keys.txt'), script);
  const status = await new Promise((resolve, reject) => {
    const child = spawn(capture, ['--data', '.', '--keys', 'keys.txt', '--video', 'capture.mkv',
                                  '--scale', '3'], { cwd: dir, stdio: 'ignore' });
    child.on('error', reject);
    child.on('close', resolve);
  });
  assert.equal(status, 0, 'three-capture failed');
  return path.join(dir, 'capture.mkv');
}

function probe(file) {
  const text = execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-show_entries',
                                        'format=duration:stream=codec_type,codec_name,width,' +
                                        'height,nb_read_frames,sample_rate,channels,color_range,' +
                                        'color_space', '-of', 'json', file], { encoding: 'utf8' });
  const info = JSON.parse(text);
  return {
    duration: Number(info.format.duration),
    video: info.streams.find((s) => s.codec_type === 'video'),
    audio: info.streams.find((s) => s.codec_type === 'audio'),
  };
}

// ffmpeg's PSNR of the page's video against the capture's, frame by frame at the same times, in
// the page's own pixel format: the capture's frames are converted with the range and matrix the
// page's file declares (a file that declares them wrongly scores far below the bar).
function psnr(pageFile, captureFile, range, matrix) {
  const graph = `[0:v]format=yuv420p[a];[1:v]scale=out_range=${range}:` +
                `out_color_matrix=${matrix},format=yuv420p[b];[a][b]psnr`;
  const result = ffmpegReport(['-nostats', '-i', pageFile, '-i', captureFile, '-lavfi',
                                      graph, '-f', 'null', '-']);
  const line = result.match(/PSNR y:\S+ u:\S+ v:\S+ average:(\S+) min:(\S+)/);
  assert.ok(line, `ffmpeg gave no PSNR: ${result.slice(-400)}`);
  return { average: Number(line[1]), min: Number(line[2]) };
}

// The loudest sample of the file's sound track, in dB below full scale.
function loudest(file) {
  const result = ffmpegReport(['-nostats', '-i', file, '-map', '0:a', '-af',
                                      'volumedetect', '-f', 'null', '-']);
  const line = result.match(/max_volume: (\S+) dB/);
  assert.ok(line, `ffmpeg found no sound: ${result.slice(-400)}`);
  return Number(line[1]);
}

// What ffmpeg reports on standard error.
function ffmpegReport(args) {
  const result = spawnSync('ffmpeg', args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  assert.equal(result.status, 0, `ffmpeg failed: ${result.stderr}`);
  return result.stderr;
}

// Clicks Download video and saves the file the page offers into `work`.
async function downloadVideo(page, name) {
  const offered = page.waitForEvent('download', { timeout: 180000 });
  await page.click('#download-video');
  const download = await offered;
  const file = path.join(work, name);
  await download.saveAs(file);
  await download.delete();
  return { file, suggested: download.suggestedFilename() };
}

// The page's file against the capture's, for the same keys.
function compareWithCapture(pageFile, captureFile) {
  const mine = probe(pageFile);
  const theirs = probe(captureFile);
  assert.equal(mine.video.codec_name, 'vp8');
  assert.equal(mine.video.width, 960);
  assert.equal(mine.video.height, 720);
  assert.equal(mine.video.nb_read_frames, theirs.video.nb_read_frames, 'a different frame count');
  assert.ok(Math.abs(mine.duration - theirs.duration) <= 1 / fps,
            `lasts ${mine.duration} s, the capture ${theirs.duration} s`);
  assert.ok(mine.audio, 'no sound track');
  assert.equal(mine.audio.codec_name, 'opus');
  assert.equal(Number(mine.audio.sample_rate), 48000);
  assert.equal(mine.audio.channels, 2);
  assert.ok(loudest(pageFile) > -30, 'the sound track is silent');
  const score = psnr(pageFile, captureFile, mine.video.color_range,
                     mine.video.color_space === 'bt470bg' || mine.video.color_space === 'smpte170m'
                         ? 'bt601' : mine.video.color_space);
  assert.ok(score.average >= 35, `PSNR ${score.average} dB on average`);
  assert.ok(score.min >= 30, `PSNR ${score.min} dB at the worst frame`);
  return { mine, theirs, score };
}

async function noDownloadFor(page, milliseconds) {
  let offered = false;
  const listener = () => { offered = true; };
  page.on('download', listener);
  await page.waitForTimeout(milliseconds);
  page.off('download', listener);
  return !offered;
}

describe('Download video', () => {
  test('a short run ended by Escape gives a WebM as long as the capture\'s video, with its ' +
       'music and its pictures', async () => {
    const script = ['5 press n', '7 release n', '20 press 1', '35 release 1', '40 press c',
                    '41 release c', '60 press esc', ''].join('\n');
    const captured = await captureVideo('short', script);
    const { page, record } = await openPage(`?keys=${encodeURIComponent(script)}`);
    await page.click('#overlay');
    await waitForEnd(page, 30000);
    const { file, suggested } = await downloadVideo(page, 'short.webm');
    assert.equal(suggested, 'three-video.webm');
    const video = await page.evaluate(() => window.demo.video);
    assert.equal(video.state, 'done');
    assert.equal(video.format, 'webm');
    assert.equal(video.bytes, fs.statSync(file).size);
    compareWithCapture(file, captured);
    // The controls are back as they were.
    assert.equal(await page.locator('#download-video').textContent(), 'Download video');
    assert.equal(await page.locator('#download-video').isEnabled(), true);
    assert.equal(await page.locator('#video-progress').isVisible(), false);
    assert.deepEqual(record.errors, []);
    assert.deepEqual(record.outside, []);
    await page.close();
  });

  test('a cancelled video offers nothing; then the whole show, still running, gives the ' +
       'capture\'s whole video with its closing hold', async () => {
    const captured = await captureVideo('whole', '# no keys\n');
    const { page, record } = await openPage();
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.frame >= 2, null, { timeout: 20000 });
    await page.click('#download-video');
    assert.equal(await page.locator('#video-cancel').isVisible(), true);
    await page.waitForFunction(() => window.demo.video.frames >= 30, null, { timeout: 60000 });
    assert.ok(await page.locator('#video-progress').evaluate((bar) => bar.value) > 0);
    await page.click('#video-cancel');
    assert.equal(await page.evaluate(() => window.demo.video.state), 'cancelled');
    assert.ok(await noDownloadFor(page, 1500), 'a cancelled video was offered');
    assert.equal(await page.locator('#video-cancel').isVisible(), false);
    assert.equal(await page.locator('#video-progress').isVisible(), false);
    assert.equal(await page.locator('a[download]').count(), 0);

    const { file } = await downloadVideo(page, 'whole.webm');
    const { mine } = compareWithCapture(file, captured);
    assert.equal(mine.video.nb_read_frames, String(1201 + 2 * fps));
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('a video that fails offers nothing and says why', async () => {
    // A worker whose encoder gives up at once, put in place of the real one; the page's service
    // worker would serve the real one from its cache past any route.
    const { page } = await openPage(`?keys=${encodeURIComponent('30 press esc\n')}`,
                                    { serviceWorkers: 'block' });
    await page.route('**/video-worker.js', (route) => route.fulfill({
      contentType: 'text/javascript',
      body: "onmessage = () => postMessage({ type: 'failed', reason: 'the encoder gave up' });",
    }));
    await page.click('#overlay');
    await waitForEnd(page, 30000);
    await page.click('#download-video');
    await page.waitForFunction(() => window.demo.video.state === 'failed', null,
                               { timeout: 20000 });
    assert.equal(await page.evaluate(() => window.demo.video.error), 'the encoder gave up');
    assert.match(await page.locator('#status').textContent(), /the encoder gave up/);
    assert.ok(await noDownloadFor(page, 1000), 'a failed video was offered');
    assert.equal(await page.locator('#download-video').isEnabled(), true);
    await page.close();
  });

  test('where MP4 is offered too, both formats are listed; MP4 gives H.264 and AAC, or ' +
       'nothing when its encoder refuses after all', async () => {
    const context = await browser.newContext();
    // The page is told the browser encodes AAC; the worker finds out whether it does.
    await context.addInitScript(() => {
      const check = AudioEncoder.isConfigSupported.bind(AudioEncoder);
      window.realAacSupport = check({ codec: 'mp4a.40.2', sampleRate: 48000,
                                      numberOfChannels: 2, bitrate: 128000 })
        .then((answer) => answer.supported, () => false);
      AudioEncoder.isConfigSupported = async (config) =>
        (config.codec === 'mp4a.40.2' ? { supported: true, config } : check(config));
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(base + 'index.html?keys=' + encodeURIComponent('30 press esc\n'));
    await page.waitForFunction(() => window.demo && window.demo.phase === 'ready', null,
                               { timeout: 30000 });
    await page.waitForFunction(() => document.querySelectorAll('#video-format option').length > 1,
                               null, { timeout: 20000 });
    const labels = await page.locator('#video-format option').allTextContents();
    assert.deepEqual(labels.map((label) => label.split(' ')[0]), ['WebM', 'MP4']);
    assert.equal(await page.locator('#video-format').isVisible(), true);
    await page.selectOption('#video-format', 'mp4');
    await page.click('#overlay');
    await waitForEnd(page, 30000);
    let offered = null;
    page.on('download', (download) => { offered = download; });
    await page.click('#download-video');
    await page.waitForFunction(() => ['done', 'failed'].includes(window.demo.video.state), null,
                               { timeout: 120000 });
    const video = await page.evaluate(() => window.demo.video);
    if (await page.evaluate(() => window.realAacSupport)) {
      assert.equal(video.state, 'done', video.error);
      await page.waitForTimeout(500);
      assert.ok(offered, 'no file was offered');
      const file = path.join(work, 'short.mp4');
      await offered.saveAs(file);
      await offered.delete();
      const { video: pictures, audio } = probe(file);
      assert.equal(pictures.codec_name, 'h264');
      assert.equal(audio.codec_name, 'aac');
    } else {
      assert.equal(video.state, 'failed');
      assert.notEqual(video.error, '');
      assert.ok(await noDownloadFor(page, 1000), 'a failed video was offered');
      assert.equal(offered, null);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a browser without WebCodecs says so on the disabled button', async () => {
    const context = await browser.newContext();
    await context.addInitScript(() => {
      delete window.VideoEncoder;
      delete window.AudioEncoder;
    });
    const page = await context.newPage();
    await page.goto(base + 'index.html');
    await page.waitForFunction(() => window.demo && window.demo.video &&
                                     window.demo.video.state === 'unavailable', null,
                               { timeout: 20000 });
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.frame >= 2, null, { timeout: 20000 });
    await page.waitForTimeout(600);
    const button = page.locator('#download-video');
    assert.equal(await button.isEnabled(), false);
    assert.match(await button.textContent(), /no WebCodecs/);
    await context.close();
  });
});
