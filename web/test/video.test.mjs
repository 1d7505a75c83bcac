// "Download video" in headless Chromium: the file the page offers against three-capture's video
// of the same keys (its length, its sound track, its pictures by ffmpeg's PSNR in RGB, on an idle
// machine and with every core busy), a cancel and a failure that offer nothing, and a browser
// without WebCodecs. Run by web/test/run.sh; by hand:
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
const scale = 2;
// What the page's video must keep of the capture's frames: RGB PSNR, the mean over the frames
// and the worst frame; and how far a busy machine's video may be from an idle one's.
const meanBar = 40;
const worstBar = 30;
const busyTolerance = 0.5;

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

// three-capture's lossless video of a key script, enlarged as the page's, in a folder of its own
// under `work` holding the page's DATA.
async function captureVideo(name, script) {
  const dir = fs.mkdtempSync(path.join(work, `${name}-`));
  const dataSource = path.join(site, '..', 'DATA_SOURCE');
  const data = fs.existsSync(dataSource) ? fs.readFileSync(dataSource, 'utf8').trim() : '';
  if (data !== '') fs.symlinkSync(data, path.join(dir, 'DATA'));
  fs.writeFileSync(path.join(dir, 'keys.txt'), script);
  const status = await new Promise((resolve, reject) => {
    const child = spawn(capture, ['--data', '.', '--keys', 'keys.txt', '--video', 'capture.mkv',
                                  '--scale', String(scale)], { cwd: dir, stdio: 'ignore' });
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

// ffmpeg's RGB PSNR of the page's video against the capture's lossless one, frame by frame at
// the same times: the page's frames are decoded to RGB with the range and matrix its file
// declares (a file that declares them wrongly scores far below the bar). Gives the mean of the
// frames' PSNR (a frame equal to the capture's counted as 100 dB), the worst frame's, how many
// are under the worst bar, and ffmpeg's figure from the mean squared error of all frames.
function rgbPsnr(pageFile, captureFile, stream) {
  const matrix = ['bt470bg', 'smpte170m'].includes(stream.color_space) ? 'bt601'
                                                                       : stream.color_space;
  const stats = path.join(work, 'psnr-stats.txt');
  const graph = `[0:v]scale=in_range=${stream.color_range}:in_color_matrix=${matrix},` +
                `format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=stats_file=${stats}`;
  const result = ffmpegReport(['-nostats', '-i', pageFile, '-i', captureFile, '-lavfi', graph,
                               '-f', 'null', '-']);
  const line = result.match(/PSNR r:\S+ g:\S+ b:\S+ average:(\S+)/);
  assert.ok(line, `ffmpeg gave no PSNR: ${result.slice(-400)}`);
  const frames = fs.readFileSync(stats, 'utf8').trim().split('\n').map((row) => {
    const value = row.match(/psnr_avg:(\S+)/)[1];
    return value === 'inf' ? 100 : Number(value);
  });
  fs.rmSync(stats);
  return {
    mean: frames.reduce((sum, value) => sum + value, 0) / frames.length,
    worst: Math.min(...frames),
    under: frames.filter((value) => value < worstBar).length,
    pooled: Number(line[1]),
    frames: frames.length,
  };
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
async function downloadVideo(page, name, timeout = 180000) {
  const offered = page.waitForEvent('download', { timeout });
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
  // VP8, or VP9 on a machine of few cores.
  assert.ok(['vp8', 'vp9'].includes(mine.video.codec_name), mine.video.codec_name);
  assert.equal(mine.video.width, 320 * scale);
  assert.equal(mine.video.height, 240 * scale);
  assert.equal(mine.video.nb_read_frames, theirs.video.nb_read_frames, 'a different frame count');
  assert.ok(Math.abs(mine.duration - theirs.duration) <= 1 / fps,
            `lasts ${mine.duration} s, the capture ${theirs.duration} s`);
  assert.ok(mine.audio, 'no sound track');
  assert.equal(mine.audio.codec_name, 'opus');
  assert.equal(Number(mine.audio.sample_rate), 48000);
  assert.equal(mine.audio.channels, 2);
  assert.ok(loudest(pageFile) > -30, 'the sound track is silent');
  const score = rgbPsnr(pageFile, captureFile, mine.video);
  assert.equal(score.frames, Number(theirs.video.nb_read_frames));
  const figures = `mean ${score.mean.toFixed(2)} dB, worst ${score.worst.toFixed(2)} dB, ` +
                  `${score.under} frames under ${worstBar} dB, ffmpeg's ${score.pooled} dB`;
  assert.ok(score.mean >= meanBar, `RGB PSNR: ${figures}`);
  assert.ok(score.worst >= worstBar, `RGB PSNR: ${figures}`);
  return { mine, theirs, score, figures };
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
       'music and its pictures', async (t) => {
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
    const { theirs, figures } = compareWithCapture(file, captured);
    t.diagnostic(figures);
    // The progress bar measured this run, not the whole show.
    assert.equal(video.total, Number(theirs.video.nb_read_frames));
    // The controls are back as they were.
    assert.equal(await page.locator('#download-video').textContent(), 'Download video');
    assert.equal(await page.locator('#download-video').isEnabled(), true);
    assert.equal(await page.locator('#video-progress').isVisible(), false);
    assert.deepEqual(record.errors, []);
    assert.deepEqual(record.outside, []);
    await page.close();
  });

  test('a cancelled video offers nothing; then the whole show, still running, gives the ' +
       'capture\'s whole video with its closing hold', async (t) => {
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
    const { mine, figures } = compareWithCapture(file, captured);
    assert.equal(mine.video.nb_read_frames, String(1201 + 2 * fps));
    assert.equal(await page.evaluate(() => window.demo.video.total), 1201 + 2 * fps);
    t.diagnostic(figures);
    assert.deepEqual(record.errors, []);
    await page.close();
  });

  test('with every core busy, a run of the show\'s hardest frames gives the same pictures as ' +
       'on an idle machine', async (t) => {
    // Inversion switched every frame while N is held, the plasma, a called-up picture, 16 bits
    // a pixel and the blur: the frames that lost most in the past.
    const script = ['10 press n', '70 release n', '80 press p', '81 release p', '120 press 1',
                    '140 release 1', '150 press c', '151 release c', '180 press s',
                    '181 release s', '240 press esc', ''].join('\n');
    const captured = await captureVideo('hardest', script);
    const scores = {};
    for (const load of ['idle', 'busy']) {
      const { page, record } = await openPage(`?keys=${encodeURIComponent(script)}&fps=1000`);
      await page.click('#overlay');
      await waitForEnd(page, 30000);
      // A spinning process a core, from the click to the file.
      const spinners = [];
      try {
        if (load === 'busy') {
          for (let i = 0; i < os.availableParallelism(); ++i) {
            spinners.push(spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
          }
        }
        const { file } = await downloadVideo(page, `hardest-${load}.webm`, 600000);
        const { score, figures } = compareWithCapture(file, captured);
        t.diagnostic(`${load}: ${figures}`);
        scores[load] = score;
      } finally {
        await Promise.all(spinners.map((child) => new Promise((resolve) => {
          if (child.exitCode !== null || child.signalCode !== null) return resolve();
          child.on('exit', resolve);
          child.kill('SIGKILL');
        })));
      }
      assert.deepEqual(record.errors, []);
      await page.close();
    }
    for (const figure of ['mean', 'worst']) {
      assert.ok(Math.abs(scores.busy[figure] - scores.idle[figure]) <= busyTolerance,
                `${figure}: ${scores.busy[figure]} dB busy, ${scores.idle[figure]} dB idle`);
    }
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
