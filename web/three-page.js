// The page's half of the browser host: canvas, keys, controls, audio, console panel. The compiled
// show (three.js, three.wasm, three.data) reaches it through Module.demoHost; the page drives the
// player through the web_* calls of src/platform/web/web_player.cpp.
//
// Query parameters:
//   keys=<text>   a key script, as three-capture's --keys file (URL-encoded): the show replays it
//                 and the keyboard's show keys are ignored ("Copy link" makes such links)
//   fps=<N>       the pace, 1 to 1000 frames a second (default 60), or fps=display: one frame an
//                 animation frame
//   taps=1        each press of a show key reaches the show held for exactly one frame
//   hashes=1      record the 64-bit FNV-1a hash of every shown RGB24 frame in demo.hashes, and
//                 its frame number in demo.frames
// A script can also be given with window.demoRunScript(text), which starts the show.
import { ChiptuneJsPlayer } from './chiptune3/chiptune3.js';

const params = new URLSearchParams(location.search);

// Presents of a whole show: 801 passes and the two transitions of 200 frames.
const showFrames = 1201;

const $ = (id) => document.getElementById(id);
const stage = $('stage');
const canvas = $('screen');
const overlay = $('overlay');
const startButton = $('start');
const statusLine = $('status');
const consolePanel = $('console');
const errorLogPanel = $('errorlog');
const infoText = $('info');
const helpText = $('help');
const messageText = $('message');
const timeline = $('timeline');
const timelineDone = $('timeline-done');
const frameLabel = $('frame');
const paceLabel = $('pace');
const linkField = $('link');
const context2d = canvas.getContext('2d', { alpha: false });

// What a test (or a curious viewer) can read: window.demo.
const demo = {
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
    if (!runtimeReady) return [];
    const count = Module._web_record_byte_count();
    const at = Module._web_record_bytes();
    return Array.from(Module.HEAPU8.subarray(at, at + count));
  },
});

let runtimeReady = false;

function setStatus(text) {
  statusLine.textContent = text;
}

// ---- console panel: the run's standard output and standard error, byte by byte -------------
//
// While a seek runs the show unseen, its output is collected apart; what the run winding down
// prints is dropped, and when the seek's frame is on screen the panel shows what the new run has
// printed up to there, which is what a straight run prints up to that frame.

const decoders = { out: new TextDecoder(), err: new TextDecoder() };
const emptyOutput = () => ({ out: '', err: '', all: '', runs: [] });
let shown = emptyOutput();  // on the panel
let unseen = null;          // collected while the player is hidden
let pendingRuns = [];       // [stream, text] of `shown` not yet on the panel
let flushScheduled = false;

function flushConsole() {
  flushScheduled = false;
  for (const [stream, text] of pendingRuns) {
    const last = consolePanel.lastChild;
    if (last && last.dataset && last.dataset.stream === stream) {
      last.textContent += text;
    } else {
      const span = document.createElement('span');
      span.dataset.stream = stream;
      if (stream === 'err') span.className = 'err';
      span.textContent = text;
      consolePanel.appendChild(span);
    }
  }
  pendingRuns = [];
}

function scheduleFlush() {
  if (!flushScheduled) {
    flushScheduled = true;
    setTimeout(flushConsole, 50);
  }
}

function appendRun(runs, stream, text) {
  const last = runs[runs.length - 1];
  if (last && last[0] === stream) last[1] += text; else runs.push([stream, text]);
}

function publishOutput() {
  demo.stdout = shown.out;
  demo.stderr = shown.err;
  demo.console = shown.all;
}

function consoleWrite(stream, byte) {
  const text = decoders[stream].decode(new Uint8Array([byte]), { stream: true });
  if (text === '') return;
  const target = unseen || shown;
  if (stream === 'out') target.out += text; else target.err += text;
  target.all += text;
  appendRun(target.runs, stream, text);
  if (target !== shown) return;
  appendRun(pendingRuns, stream, text);
  publishOutput();
  scheduleFlush();
}

function consoleHidden(hidden) {
  if (hidden) {
    unseen = emptyOutput();
    return;
  }
  if (!unseen) return;
  shown = unseen;
  unseen = null;
  flushConsole();
  consolePanel.textContent = '';
  pendingRuns = shown.runs.map(([stream, text]) => [stream, text]);
  flushConsole();
  publishOutput();
  // A new run: its Error.log is written when it ends.
  demo.errorLog = null;
  demo.exitStatus = null;
  errorLogPanel.textContent = '(written when the show ends)';
}

function runRewound() {
  if (unseen) unseen = emptyOutput();
}

// ---- display --------------------------------------------------------------------------------

let imageData = null;

// The largest whole scale that fits, in device pixels, so every show pixel is the same size. The
// timeline under the picture is as wide as the picture.
function fitCanvas() {
  const inFullscreen = document.fullscreenElement === stage;
  const ratio = window.devicePixelRatio || 1;
  const availableWidth = inFullscreen ? window.innerWidth : stage.clientWidth;
  const availableHeight = inFullscreen ? window.innerHeight
                                       : Math.max(canvas.height, window.innerHeight - 140);
  const scale = Math.max(1, Math.floor(Math.min(availableWidth * ratio / canvas.width,
                                                availableHeight * ratio / canvas.height)));
  canvas.style.width = `${canvas.width * scale / ratio}px`;
  canvas.style.height = `${canvas.height * scale / ratio}px`;
  timeline.style.width = canvas.style.width;
}

function clearCanvas() {
  context2d.fillStyle = '#000';
  context2d.fillRect(0, 0, canvas.width, canvas.height);
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen().catch(() => setStatus('Fullscreen was refused by the browser.'));
  }
}

window.addEventListener('resize', fitCanvas);
document.addEventListener('fullscreenchange', fitCanvas);

// The frame on the canvas as a PNG download: 320 x 240, lossless, numbered by its frame.
function screenshot() {
  if (demo.phase !== 'running' && demo.phase !== 'ended') return;
  const name = `three-frame-${String(demo.frame).padStart(5, '0')}.png`;
  canvas.toBlob((blob) => {
    if (!blob) return;
    saveBlob(blob, name);
    setStatus(`Saved ${name}.`);
  }, 'image/png');
}

function saveBlob(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---- waits of the show: animation frames, the viewer, the next run ---------------------------
//
// The show waits for one thing at a time. Every action of the viewer ends the wait at once (the
// show then looks at what changed); the wait for the next run ends only when a seek, a step back
// or Play again starts one.

let waiter = null;      // { resolve, due (ms; -1 for the next animation frame) or null, timer }
let runWaiter = null;
let refreshMs = 1000 / 60;
const refreshSamples = [];
let lastTick = null;

// Ends the show's wait; `frameCame` tells a wait for an animation frame (which resolves to 1)
// that its frame is here.
function release(frameCame = false) {
  if (!waiter) return;
  const { resolve, timer } = waiter;
  waiter = null;
  if (timer) clearTimeout(timer);
  resolve(frameCame ? 1 : 0);
}

function frameAt(dueMs) {
  return new Promise((resolve) => { waiter = { resolve, due: dueMs, timer: null }; });
}

function viewerOrTimeout(milliseconds) {
  return new Promise((resolve) => {
    waiter = { resolve, due: null, timer: setTimeout(() => release(), milliseconds) };
  });
}

function nextRun() {
  return new Promise((resolve) => { runWaiter = resolve; });
}

// Measures the display's refresh (the median of the last animation frames), lets a frame due
// now be drawn, and keeps the texts and controls up to date.
function tick() {
  requestAnimationFrame(tick);
  const now = performance.now();
  if (lastTick !== null && document.visibilityState === 'visible') {
    refreshSamples.push(now - lastTick);
    if (refreshSamples.length > 31) refreshSamples.shift();
    const sorted = [...refreshSamples].sort((a, b) => a - b);
    refreshMs = Math.min(100, Math.max(2, sorted[sorted.length >> 1]));
  }
  lastTick = now;
  if (waiter && waiter.due !== null && (waiter.due < 0 || now >= waiter.due - refreshMs / 2)) {
    release(true);
  }
  updateUi();
}

// ---- audio: libopenmpt's AudioWorklet, on a context opened by the viewer's gesture -----------
//
// The player keeps one module: a play of the module it holds starts it again from the start, a
// stop pauses it (so that a seek can take it up again without decoding it anew), and it pauses
// while the show is paused or a seek runs unseen.

let audioContext = null;
let player = null;
let playerReady = false;
const music = {
  id: 0,            // the module the show plays
  bytes: null,      // its file
  loop: false,
  playing: false,   // between the show's play and stop
  paused: false,    // the player is paused or hidden
  restart: false,   // to start again from the first order
  position: null,   // seconds to move to
  sentId: 0,        // the module the worklet holds
  running: false,   // whether the worklet renders
  ended: false,     // its song has ended
};

// Called inside the click or key handler that starts the show: browsers let audio start there.
function prepareAudio() {
  if (audioContext) return;
  try {
    audioContext = new AudioContext();
    audioContext.resume().catch(() => {});
  } catch (e) {
    audioContext = null;
  }
}

function audioOpen() {
  if (player) return true;
  if (!audioContext || !audioContext.audioWorklet) {
    demo.audio = 'none';
    return false;
  }
  try {
    player = new ChiptuneJsPlayer({ context: audioContext, repeatCount: 0 });
  } catch (e) {
    demo.audio = 'failed';
    return false;
  }
  // Given a context, the player leaves the routing to its output to us.
  player.gain.connect(audioContext.destination);
  player.onInitialized(() => {
    playerReady = true;
    syncMusic();
  });
  // Nothing about the music is reported on the console: the show says nothing about it either.
  player.onError(() => { demo.audio = 'failed'; });
  player.onProgress((progress) => { demo.audioSeconds = progress.pos; });
  player.onEnded(() => {
    music.ended = true;
    syncMusic();
  });
  demo.audio = 'opened';
  return true;
}

// Brings the worklet to what `music` asks for.
function syncMusic() {
  if (!player || !playerReady || demo.audio === 'failed') return;
  if (music.playing && (music.sentId !== music.id ||
                        (music.ended && (music.restart || music.position !== null)))) {
    player.setRepeatCount(music.loop ? -1 : 0);
    player.play(music.bytes);
    music.sentId = music.id;
    music.running = true;
    music.ended = false;
    music.restart = false;
  } else if (music.restart) {
    player.setRepeatCount(music.loop ? -1 : 0);
    player.setPos(0);
    music.ended = false;
    music.restart = false;
  }
  if (music.position !== null) {
    player.setPos(music.position);
    demo.audioSeconds = music.position;
    music.position = null;
  }
  const run = music.playing && !music.paused && !music.ended;
  if (run !== music.running) {
    if (run) player.unpause(); else player.pause();
    music.running = run;
  }
  if (music.ended) demo.audio = 'ended';
  else if (!music.playing) demo.audio = 'stopped';
  else demo.audio = music.paused ? 'paused' : 'playing';
}

function audioPlay(id, bytes, loop) {
  if (!player) return;
  if (id !== music.id) {
    music.id = id;
    music.bytes = bytes();
  }
  music.loop = loop;
  music.playing = true;
  music.restart = true;
  music.position = null;
  syncMusic();
}

function audioStop() {
  music.playing = false;
  syncMusic();
}

function audioPause(paused) {
  music.paused = paused;
  syncMusic();
}

function audioPosition(seconds) {
  music.position = seconds;
  syncMusic();
}

// ---- the player's controls ------------------------------------------------------------------

let seekStarted = null;  // when the seek under way was asked for

// Runs one of the player's calls for the viewer, then lets the show see it at once. After the
// end a call that seeks starts the next run.
function act(call) {
  if (demo.phase !== 'running' && demo.phase !== 'ended') return;
  call();
  if (demo.phase === 'ended' && Module._web_hidden()) {
    demo.phase = 'running';
    overlay.hidden = true;
    setStatus('Running.');
    const resolve = runWaiter;
    runWaiter = null;
    if (resolve) resolve();
  }
  if (Module._web_hidden()) seekStarted = performance.now();
  release();
  updateUi();
}

const actions = {
  pause: () => act(() => Module._web_toggle_pause()),
  next: () => { if (demo.phase === 'running') act(() => Module._web_step(1)); },
  previous: () => act(() => Module._web_step(-1)),
  backwards: () => act(() => Module._web_play_backwards(Module._web_backwards() ? 0 : 1)),
  first: () => act(() => Module._web_restart()),
  slower: () => act(() => Module._web_pace_step(-1)),
  faster: () => act(() => Module._web_pace_step(1)),
  taps: () => act(() => Module._web_toggle_taps()),
  overlay: () => act(() => Module._web_toggle_overlay()),
  help: () => act(() => Module._web_toggle_help()),
  seek: (frame) => act(() => Module._web_seek(frame)),
  screenshot,
  fullscreen: toggleFullscreen,
};

function updateUi() {
  if (!runtimeReady) return;
  demo.frame = Module._web_frame();
  demo.paused = Module._web_paused() !== 0;
  demo.fps = Module._web_fps();
  const active = demo.phase === 'running' || demo.phase === 'ended';
  const running = demo.phase === 'running';
  $('pause').textContent = demo.paused ? 'Play' : 'Pause';
  $('pause').disabled = !running;
  $('forward').disabled = !running;
  $('backwards').setAttribute('aria-pressed', String(Module._web_backwards() !== 0));
  for (const id of ['back', 'backwards', 'restart', 'slower', 'faster', 'taps', 'info-toggle', 'help-toggle',
                    'copy-link', 'download-keys']) {
    $(id).disabled = !active;
  }
  $('taps').setAttribute('aria-pressed', String(Module._web_taps() !== 0));
  $('info-toggle').setAttribute('aria-pressed', String(Module._web_overlay_on() !== 0));
  $('help-toggle').setAttribute('aria-pressed', String(Module._web_help_on() !== 0));
  paceLabel.textContent = demo.fps === 0 ? 'a frame a refresh' : `${demo.fps} fps`;
  const state = demo.paused && running ? ', paused' : '';
  frameLabel.textContent = `frame ${demo.frame} of ${showFrames}${state}`;
  const done = Math.min(1, Math.max(0, (demo.frame - 1) / (showFrames - 1)));
  timelineDone.style.width = `${done * 100}%`;
  timeline.setAttribute('aria-valuenow', String(demo.frame));
  showText(infoText, Module._web_overlay_on() ? Module.UTF8ToString(Module._web_overlay_text())
                                               : '');
  showText(helpText, Module._web_help_on() ? Module.UTF8ToString(Module._web_help_text()) : '');
  showText(messageText, Module.UTF8ToString(Module._web_message()));
}

function showText(element, text) {
  if (element.textContent !== text) element.textContent = text;
  element.hidden = text === '';
}

// The timeline: a click or a drag seeks to the frame under the pointer.
function frameAtPointer(event) {
  const box = timeline.getBoundingClientRect();
  const at = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
  return 1 + Math.round(at * (showFrames - 1));
}

let dragging = false;
timeline.addEventListener('pointerdown', (event) => {
  if (demo.phase !== 'running' && demo.phase !== 'ended') return;
  dragging = true;
  timeline.setPointerCapture(event.pointerId);
  actions.seek(frameAtPointer(event));
  event.preventDefault();
});
timeline.addEventListener('pointermove', (event) => {
  if (!dragging) return;
  const frame = frameAtPointer(event);
  if (frame !== demo.frame) actions.seek(frame);
});
const endDrag = () => { dragging = false; };
timeline.addEventListener('pointerup', endDrag);
timeline.addEventListener('pointercancel', endDrag);

// The buttons never keep the keyboard's focus: Space and Enter belong to the show.
const buttons = {
  pause: 'pause', back: 'previous', forward: 'next', backwards: 'backwards', restart: 'first',
  slower: 'slower',
  faster: 'faster', taps: 'taps', 'info-toggle': 'overlay', 'help-toggle': 'help',
  fullscreen: 'fullscreen',
};
for (const [id, action] of Object.entries(buttons)) {
  $(id).addEventListener('mousedown', (event) => event.preventDefault());
  $(id).addEventListener('click', () => {
    actions[action]();
    $(id).blur();
  });
}

// ---- share: the keys of the run so far ------------------------------------------------------

function recordText() {
  return Module.UTF8ToString(Module._web_record_text());
}

function shareLink() {
  return `${location.origin}${location.pathname}?keys=${encodeURIComponent(recordText())}`;
}

$('copy-link').addEventListener('click', async () => {
  $('copy-link').blur();
  if (!runtimeReady) return;
  demo.link = shareLink();
  linkField.value = demo.link;
  try {
    await navigator.clipboard.writeText(demo.link);
    linkField.hidden = true;
    setStatus('The link to this run is on the clipboard.');
  } catch (e) {
    // Without the clipboard, the link is there to be copied by hand.
    linkField.hidden = false;
    linkField.select();
    setStatus('Copy the link from the field.');
  }
});

$('download-keys').addEventListener('click', () => {
  $('download-keys').blur();
  if (!runtimeReady) return;
  saveBlob(new Blob([recordText()], { type: 'text/plain' }), 'three-keys.txt');
});

// ---- keyboard: host keys with Ctrl or Alt; every other key is the show's --------------------

const showHeld = new Set();  // codes whose press went to the show
const hostHeld = new Set();  // codes of host keys held down

// The host's keys, as the window program has them.
function hostAction(event) {
  if (event.altKey && !event.ctrlKey && !event.metaKey) {
    if (event.code === 'Enter' || event.code === 'NumpadEnter') return 'fullscreen';
    if (event.code === 'Pause') return 'pause';
    return null;
  }
  if (!event.ctrlKey || event.altKey || event.metaKey) return null;
  return {
    ArrowRight: 'next', ArrowLeft: 'previous', Home: 'first', F1: 'help', F2: 'overlay',
    F3: 'taps', F5: 'screenshot', F11: 'slower', F12: 'faster',
  }[event.code] || null;
}

// Left to the browser: its own shortcuts.
function belongsToBrowser(event) {
  if (event.metaKey) return true;
  if (event.ctrlKey && !event.code.startsWith('Control')) return true;
  return event.code === 'F5' || event.code === 'F11' || event.code === 'F12';
}

// Hands a show key to the player; false for a key the PC keyboard does not have.
function sendKey(code, pressed, repeat) {
  if (demo.phase !== 'running' || typeof code !== 'string' || code === '') return false;
  const buffer = Module._web_key_code_buffer();
  const bytes = new TextEncoder().encode(code.slice(0, 60));
  Module.HEAPU8.set(bytes, buffer);
  Module.HEAPU8[buffer + bytes.length] = 0;
  return Module._web_key_event(pressed ? 1 : 0, repeat ? 1 : 0) !== 0;
}

function isModifier(code) {
  return /^(Shift|Control|Alt|Meta|OS)/.test(code);
}

document.addEventListener('keydown', (event) => {
  if (event.target === linkField) return;
  const action = showHeld.has(event.code) ? null : hostAction(event);
  if (action) {
    event.preventDefault();
    hostHeld.add(event.code);
    // Only the frame steps go on while the key is held.
    if (!event.repeat || action === 'next' || action === 'previous') {
      if (action === 'fullscreen' || action === 'screenshot' || runtimeReady) actions[action]();
    }
    return;
  }
  if (hostHeld.has(event.code)) {
    event.preventDefault();
    return;
  }
  if (demo.phase === 'loading' || demo.phase === 'ready') {
    if (isModifier(event.code) || belongsToBrowser(event)) return;
    event.preventDefault();
    requestStart();
    return;
  }
  if (belongsToBrowser(event)) return;
  if (sendKey(event.code, true, event.repeat)) {
    showHeld.add(event.code);
    event.preventDefault();
  }
});

document.addEventListener('keyup', (event) => {
  if (hostHeld.delete(event.code)) {
    event.preventDefault();
    return;
  }
  if (!showHeld.has(event.code)) return;
  showHeld.delete(event.code);
  sendKey(event.code, false, false);
  event.preventDefault();
});

// A key let go while the page had no focus never sends its keyup here.
window.addEventListener('blur', () => {
  if (runtimeReady && demo.phase === 'running') Module._web_keys_released();
  showHeld.clear();
  hostHeld.clear();
});

// ---- the show -------------------------------------------------------------------------------

let startRequested = false;
let scriptText = params.get('keys');

function fail(message) {
  demo.phase = 'failed';
  setStatus(message);
  startButton.textContent = message;
  startButton.disabled = true;
  overlay.hidden = false;
}

// The pace of fps=: 0 for one frame a refresh, null for a value that is none.
function paceParameter(text) {
  if (text === 'display') return 0;
  if (!/^[0-9]+$/.test(text)) return null;
  const fps = Number(text);
  return fps >= 1 && fps <= 1000 ? fps : null;
}

function start() {
  if (scriptText !== null && scriptText !== '') {
    const error = Module.ccall('web_set_key_script', 'string', ['string'], [scriptText]);
    if (error !== '') {
      demo.scriptError = error;
      fail(`Key script: ${error}`);
      return;
    }
  }
  if (params.has('fps')) {
    const fps = paceParameter(params.get('fps'));
    if (fps === null) {
      fail('fps takes a whole number from 1 to 1000, or display');
      return;
    }
    Module._web_set_pace(fps);
  }
  Module._web_set_taps(params.get('taps') === '1' ? 1 : 0);
  Module._web_set_frame_hashes(params.get('hashes') === '1' ? 1 : 0);
  demo.phase = 'running';
  overlay.hidden = true;
  setStatus(scriptText !== null ? 'Replaying the keys of the link.' : 'Running. Esc ends the show.');
  Module.callMain([]);
}

function requestStart() {
  if (startRequested) return;
  startRequested = true;
  prepareAudio();
  if (demo.phase === 'ready') start(); else setStatus('Loading… the show starts when it is ready.');
}

overlay.addEventListener('click', () => {
  if (demo.phase === 'ended') actions.first(); else requestStart();
});

window.demoRunScript = (text) => {
  if (demo.phase !== 'loading' && demo.phase !== 'ready') return 'the show has already started';
  scriptText = String(text);
  requestStart();
  return demo.scriptError;
};

function showEnded(status, byEscape) {
  flushConsole();
  try {
    demo.errorLog = Module.FS.readFile('/show/Error.log', { encoding: 'utf8' });
  } catch (e) {
    demo.errorLog = '';
  }
  errorLogPanel.textContent = demo.errorLog !== '' ? demo.errorLog : '(no Error.log was written)';
  demo.exitStatus = status;
  demo.phase = 'ended';
  // The show never stops its music; the page does when the viewer ends the show.
  if (byEscape) audioStop();
  showHeld.clear();
  startButton.textContent = 'Play again';
  startButton.disabled = false;
  overlay.hidden = false;
  setStatus('The show has ended. Play again, or go back on the timeline.');
  updateUi();
}

window.Module = {
  preRun: [() => {
    // The standard streams go to the panel byte by byte, so text without a line break (the
    // greeting block) shows as it is written. The console has no input.
    Module.FS.init(() => null, (byte) => consoleWrite('out', byte),
                   (byte) => consoleWrite('err', byte));
  }],
  onRuntimeInitialized: () => {
    runtimeReady = true;
    demo.phase = 'ready';
    startButton.disabled = false;
    startButton.textContent = 'Click or press a key to start';
    setStatus('Ready.');
    if (startRequested) start();
  },
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onAbort: (what) => fail(`The show stopped: ${what}`),
  demoHost: {
    setCanvasSize(width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        imageData = null;
        fitCanvas();
      }
      clearCanvas();
    },
    drawFrame(rgba, width, height) {
      if (!imageData || imageData.width !== width || imageData.height !== height) {
        imageData = context2d.createImageData(width, height);
      }
      imageData.data.set(rgba);
      context2d.putImageData(imageData, 0, 0);
      demo.framesPresented += 1;
      if (seekStarted !== null) {
        demo.seekMs = performance.now() - seekStarted;
        seekStarted = null;
      }
      updateUi();
    },
    frameHash(frame, high, low) {
      demo.hashes.push(high.toString(16).padStart(8, '0') + low.toString(16).padStart(8, '0'));
      demo.frames.push(frame);
    },
    refreshMs: () => refreshMs,
    frameAt,
    viewerOrTimeout,
    nextRun,
    textMode() {
      clearCanvas();
    },
    consoleHidden,
    runRewound,
    audioOpen,
    audioPlay,
    audioStop,
    audioPause,
    audioPosition,
    showEnded,
  },
};

fitCanvas();
clearCanvas();
requestAnimationFrame(tick);
const loader = document.createElement('script');
loader.src = 'three.js';
loader.onerror = () => fail('three.js could not be loaded.');
document.body.appendChild(loader);
