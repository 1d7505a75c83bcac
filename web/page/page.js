// What every part of the page shares: the address's settings, window.demo (what a test or a
// curious viewer reads), the status line, the module's readiness and limits, what is kept for
// the next visit.

export const params = new URLSearchParams(location.search);

// The show's module: whether it is ready, and the player's limits it gives (web_limits): the
// show's length in presents, the events a key script holds, the paces.
export const runtime = { ready: false, limits: null, showFrames: 0 };

export const $ = (id) => document.getElementById(id);
export const playerBox = $('player');
export const stage = $('stage');
export const picture = $('picture');
export const side = $('side');
export const canvas = $('screen');
export const overlay = $('overlay');
export const startButton = $('start');
const statusLine = $('status');
export const consolePanel = $('console');
export const errorLogPanel = $('errorlog');
export const infoText = $('info');
export const helpText = $('help');
export const messageText = $('message');
export const timeline = $('timeline');
export const timelineDone = $('timeline-done');
export const timelineMarks = $('timeline-marks');
export const showKeyRow = $('show-keys');
export const frameLabel = $('frame');
export const paceLabel = $('pace');
export const linkField = $('link');
export const context2d = canvas.getContext('2d', { alpha: false });

// What a test (or a curious viewer) can read: window.demo.
export const demo = {
  phase: 'loading',  // loading, ready, running, ended, failed
  framesPresented: 0,
  hashes: [],        // hex strings, one per shown frame, with hashes=1
  frames: [],        // the frame number of each of those
  frame: 0,          // the frame on screen (presents of the run so far)
  paused: false,
  fps: 60,           // 0: one frame a display refresh
  stdout: '',        // the run's output as the console panel shows it
  stderr: '',
  console: '',       // both streams, in the order written
  errorLog: null,    // the text of Error.log once the show has ended
  exitStatus: null,
  audio: 'none',     // none, opened, playing, paused, stopped, ended, failed
  audioSeconds: 0,   // the module's play position, as the player last told it
  scriptError: '',
  link: '',          // the last link "Copy link" made
  seekMs: null,      // from the last seek's request to its frame on the canvas
};
window.demo = demo;
// The scan code bytes the show has received, in order (the first 100000).
Object.defineProperty(demo, 'keyBytes', {
  enumerable: true,
  get() {
    if (!runtime.ready) return [];
    const count = Module._web_record_byte_count();
    const at = Module._web_record_bytes();
    return Array.from(Module.HEAPU8.subarray(at, at + count));
  },
});

export function setStatus(text) {
  if (statusLine.textContent !== text) statusLine.textContent = text;
}

// A pause says so on the status line; going on brings back what it said before, unless something
// has been said since.
const pausedStatus = 'Paused. Play (or Alt+Pause) goes on.';
let statusPaused = false;
let statusBeforePause = '';

export function followPauseInStatus(paused) {
  if (paused === statusPaused) return;
  statusPaused = paused;
  if (paused) {
    statusBeforePause = statusLine.textContent;
    setStatus(pausedStatus);
  } else if (statusLine.textContent === pausedStatus) {
    setStatus(statusBeforePause);
  }
}

// What the browser keeps for the next visit; nothing where it refuses (a private window may).
export function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch (e) {
    return null;  // storage refused (a private window may): nothing is remembered
  }
}
export function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch (e) {
    // Nothing is remembered then.
  }
}

export function saveBlob(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// The pace of fps=: 0 for one frame a refresh, null for a value that is none.
function paceParameter(text) {
  if (text === 'display') return 0;
  if (!/^[0-9]+$/.test(text)) return null;
  const fps = Number(text);
  return fps >= runtime.limits.paceMin && fps <= runtime.limits.paceMax ? fps : null;
}

// The pace the show starts at: fps= or 60; null for an fps= that is none.
export function startPace() {
  return params.has('fps') ? paceParameter(params.get('fps')) : 60;
}
