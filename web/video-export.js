// "Download video": the run on screen (the keys of its record, from the first frame to where the
// show ended, or to its natural end when it has not ended yet) as a video file with its music,
// made unseen by video-worker.js, faster than it plays. Frames are timed as three-capture's
// --video times them and enlarged 2 times (640 x 480), nearest neighbour: at an even factor each
// 2 x 2 colour sample of 4:2:0 video lies inside one show pixel, so no colour bleeds across a
// pixel's edge (at 3 times it did everywhere). 2 rather than 4 times: a quarter of the pixels to
// encode, so a 4-core machine makes the video about 4 times faster than it plays (at 4 times,
// under 2 times), as sharp against the capture's frames. WebM (VP8 or VP9 and Opus) wherever the browser's
// WebCodecs can encode them, MP4 (H.264 and AAC) where it offers those; a browser without
// WebCodecs says so on the button.
//
// It reads the page through window.Module (the record, the DATA in its file system) and
// window.demo (the phase), and publishes what it does in window.demo.video:
//   state     idle, rendering, done, cancelled, failed, unavailable
//   frames    video frames made so far
//   total     video frames of the run being made, which the progress bar measures
//   format    the container of the last video ('webm' or 'mp4')
//   name, bytes, seconds   of the last file offered
//   ms        from the click to the file offered
//   error     why the last one failed
const scale = 2;
const fps = 60;
// A whole show presents 1201 frames; its video holds the last for the 2-second pause after them.
const wholeShowPresents = 1201;
const closingHoldFrames = 2 * fps;
const width = 320 * scale;
const height = 240 * scale;

const $ = (id) => document.getElementById(id);
const button = $('download-video');
const choice = $('video-format');
const progress = $('video-progress');
const cancel = $('video-cancel');

const video = { state: 'idle', frames: 0, total: 0, format: null, name: null, bytes: 0, seconds: 0,
                ms: null, error: '' };
let started = 0;

// A browser's software encoder runs threads of its own, and VP8's wait for each other by
// spinning: where they share the cores with the show and anything else, VP8 is the slower (at
// 4 times the size a VP8 video of the whole show took minutes on 4 cores, against 24 s for VP9,
// whose threads sleep while they wait). VP8 is the quicker where it has cores to itself.
const vp8Cores = 6;
const webmVideos = [['vp8', 'vp8'], ['vp9', 'vp09.00.40.08']];  // VP9 at level 4
// Each container with the codecs tried for it, the first the browser encodes taken.
const containers = [
  { id: 'webm', label: 'WebM', mime: 'video/webm',
    videos: navigator.hardwareConcurrency >= vp8Cores ? webmVideos : [...webmVideos].reverse(),
    audios: [['opus', 'opus']] },
  { id: 'mp4', label: 'MP4', mime: 'video/mp4',
    // Main, then constrained baseline, at level 4.2.
    videos: [['avc', 'avc1.4d402a'], ['avc', 'avc1.42e02a']], audios: [['aac', 'mp4a.40.2']] },
];
// The encoders' settings. Quality mode, not real-time: real time lets an encoder drop frames to
// keep up, which would break the file's one frame for each of the capture's. VP9 at a fixed
// quantizer, every frame as good as the next: 40.6 dB on average over the whole show against the
// capture's, 39.2 dB at the worst frame, 12 MB (at 40 the average fell under 40 dB). VP8 and
// H.264 have no fixed quantizer in a browser: a variable bit rate, the busy frames (the plasma,
// inversion switched every frame, saturated text) taking the bits the still ones leave; 10 Mbit/s
// keeps VP8's worst frame of the show at 35 dB (42 dB on average, 13 MB). A browser's rate
// control counts bits, not time, so a busy machine makes the same file, more slowly.
const byBitRate = { bitrate: 10e6, latencyMode: 'quality', bitrateMode: 'variable' };
const encodings = {
  vp8: byBitRate,
  vp9: { latencyMode: 'quality', bitrateMode: 'quantizer', quantizer: 34 },
  avc: byBitRate,
};

let usable = [];  // the containers with the codecs chosen
let worker = null;

function publish() {
  if (window.demo) window.demo.video = video;
}

// The first of [name, codec string] the browser encodes, or null.
async function firstSupported(list, check) {
  for (const [name, codec] of list) {
    try {
      if ((await check(codec, name)).supported) return { name, codec };
    } catch (e) {
      // A codec string the browser does not know: not this one.
    }
  }
  return null;
}

async function findFormats() {
  if (typeof VideoEncoder === 'undefined' || typeof AudioEncoder === 'undefined' ||
      typeof Worker === 'undefined') {
    return 'this browser has no WebCodecs';
  }
  for (const container of containers) {
    const videoCodec = await firstSupported(container.videos, (codec, name) => {
      const { quantizer, ...settings } = encodings[name];
      return VideoEncoder.isConfigSupported({ codec, width, height, framerate: fps, ...settings });
    });
    const audioCodec = await firstSupported(container.audios, (codec) =>
      AudioEncoder.isConfigSupported({ codec, sampleRate: 48000, numberOfChannels: 2,
                                       bitrate: 128000 }));
    if (videoCodec && audioCodec) usable.push({ ...container, video: videoCodec,
                                                audio: audioCodec });
  }
  if (usable.length === 0) return 'this browser encodes neither WebM nor MP4';
  choice.textContent = '';
  for (const container of usable) {
    const option = document.createElement('option');
    option.value = container.id;
    option.textContent = `${container.label} (${container.video.name.toUpperCase()})`;
    choice.appendChild(option);
  }
  choice.hidden = usable.length < 2;
  return '';
}

// The files of the page's DATA, as [path under DATA, bytes].
function dataFiles() {
  const files = [];
  const walk = (dir, prefix) => {
    let names = [];
    try {
      names = window.Module.FS.readdir(dir);
    } catch (e) {
      return;
    }
    for (const name of names) {
      if (name === '.' || name === '..') continue;
      const path = `${dir}/${name}`;
      const mode = window.Module.FS.stat(path).mode;
      if (window.Module.FS.isDir(mode)) {
        walk(path, `${prefix}${name}/`);
      } else {
        files.push([`${prefix}${name}`, window.Module.FS.readFile(path).slice().buffer]);
      }
    }
  };
  walk('/show/DATA', '');
  return files;
}

function showRendering(on) {
  progress.hidden = !on;
  cancel.hidden = !on;
  button.disabled = on;
  choice.disabled = on;
}

const outcomes = {
  done: () => `Saved ${video.name}: ${video.seconds.toFixed(1)} s, ${video.frames} frames.`,
  cancelled: () => 'The video was cancelled.',
  failed: () => `The video could not be made: ${video.error}.`,
};

function stop(state, error = '') {
  if (worker) worker.terminate();
  worker = null;
  video.state = state;
  video.error = error;
  showRendering(false);
  button.textContent = 'Download video';
  $('status').textContent = outcomes[state]();
  publish();
}

function offer(buffer, container) {
  const name = `three-video.${container.id}`;
  const blob = new Blob([buffer], { type: container.mime });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  video.name = name;
  video.bytes = buffer.byteLength;
}

// Video frames of the run the page would make now: the run on screen up to where the show ended
// (with the closing hold when it ended at its natural end), or the whole show while it runs.
function runFrames(demo) {
  if (demo.phase !== 'ended') return wholeShowPresents + closingHoldFrames;
  return demo.frame >= wholeShowPresents ? demo.frame + closingHoldFrames : demo.frame;
}

function start() {
  const demo = window.demo;
  if (worker || !demo || (demo.phase !== 'running' && demo.phase !== 'ended')) return;
  const container = usable.find((c) => c.id === choice.value) || usable[0];
  const keys = window.Module.UTF8ToString(window.Module._web_record_text());
  const files = dataFiles();
  started = performance.now();
  video.state = 'rendering';
  video.frames = 0;
  video.total = runFrames(demo);
  video.ms = null;
  video.format = container.id;
  video.error = '';
  progress.value = 0;
  showRendering(true);
  button.textContent = 'Making the video…';
  publish();
  worker = new Worker('video-worker.js', { type: 'module' });
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'progress') {
      video.frames = message.frames;
      progress.value = Math.min(1, message.frames / video.total);
    } else if (message.type === 'done') {
      video.frames = message.frames;
      video.seconds = message.seconds;
      offer(message.buffer, container);
      video.ms = performance.now() - started;
      stop('done');
    } else if (message.type === 'failed') {
      stop('failed', message.reason);
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    stop('failed', event.message || 'the video worker failed');
  };
  worker.postMessage({ keys, files, scale, fps, container: container.id, video: container.video,
                       audio: container.audio, encoding: encodings[container.video.name] }, files.map(([, bytes]) => bytes));
}

// The button follows the page: a video needs a run.
function follow() {
  if (video.state === 'unavailable' || worker) return;
  const phase = window.demo ? window.demo.phase : 'loading';
  button.disabled = phase !== 'running' && phase !== 'ended';
}

for (const control of [button, cancel]) {
  control.addEventListener('mousedown', (event) => event.preventDefault());
}
button.addEventListener('click', () => {
  button.blur();
  start();
});
// The show's keys go on reaching the show, not the list.
choice.addEventListener('change', () => choice.blur());
cancel.addEventListener('click', () => {
  cancel.blur();
  if (worker) stop('cancelled');
});

publish();
findFormats().then((reason) => {
  if (reason !== '') {
    video.state = 'unavailable';
    video.error = reason;
    button.disabled = true;
    button.textContent = `Download video: ${reason}`;
    button.title = `No video can be made here: ${reason}.`;
    publish();
    return;
  }
  setInterval(follow, 250);
  follow();
});
