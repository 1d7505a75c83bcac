// The page's half of the browser host: canvas, keys, controls, audio, console panel. The compiled
// show (three.js, three.wasm, three.data) reaches it through Module.demoHost; the page drives the
// player through the web_* calls of src/hosts/page/web_player.cpp.
//
// Query parameters:
//   k=<packed>    a key script packed by "Copy link" (see the links section): the show replays it
//                 and the keyboard's show keys are ignored
//   keys=<text>   a key script, as three-capture's --keys file (URL-encoded), replayed the same way
//   fps=<N>       the pace, 1 to 1000 frames a second (default 60), or fps=display: one frame an
//                 animation frame
//   taps=1        each press of a show key reaches the show held for exactly one frame
//   hashes=1      record the 64-bit FNV-1a hash of every shown RGB24 frame in demo.hashes, and
//                 its frame number in demo.frames
// A script can also be given with window.demoRunScript(text), which starts the show.
import { ChiptuneJsPlayer } from './chiptune3/chiptune3.js';

const params = new URLSearchParams(location.search);

// The player's limits, from the show's module once it is ready (web_limits): the show's length
// in presents, the events a key script holds, the paces.
let limits = null;
let showFrames = 0;

const $ = (id) => document.getElementById(id);
const playerBox = $('player');
const stage = $('stage');
const picture = $('picture');
const side = $('side');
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
const timelineMarks = $('timeline-marks');
const showKeyRow = $('show-keys');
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
  if (statusLine.textContent !== text) statusLine.textContent = text;
}

// A pause says so on the status line; going on brings back what it said before, unless something
// has been said since.
const pausedStatus = 'Paused. Play (or Alt+Pause) goes on.';
let statusPaused = false;
let statusBeforePause = '';

function followPauseInStatus(paused) {
  if (paused === statusPaused) return;
  statusPaused = paused;
  if (paused) {
    statusBeforePause = statusLine.textContent;
    setStatus(pausedStatus);
  } else if (statusLine.textContent === pausedStatus) {
    setStatus(statusBeforePause);
  }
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
const touchScreen = window.matchMedia('(hover: none) and (pointer: coarse)');
let pictureScale = 0;  // device pixels a show pixel

// The largest whole scale that fits, in device pixels, so every show pixel is the same size:
// beside the controls on a wide, low screen, above them otherwise, and the whole screen in
// fullscreen (where the controls lie over the picture). The timeline, the bar and the show's keys
// stay on the screen; the status line may be below it.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const cssOf = (scale) => ({ width: canvas.width * scale / ratio,
                              height: canvas.height * scale / ratio });
  const largest = (width, height) => Math.max(1, Math.floor(Math.min(
      width * ratio / canvas.width, height * ratio / canvas.height)));
  let scale = 1;
  let beside = false;
  if (document.fullscreenElement === playerBox) {
    side.style.width = '';
    scale = largest(window.innerWidth, window.innerHeight);
  } else {
    const main = playerBox.parentElement;
    const style = getComputedStyle(main);
    const availableWidth = main.clientWidth - parseFloat(style.paddingLeft) -
                           parseFloat(style.paddingRight);
    const top = playerBox.getBoundingClientRect().top + window.scrollY;
    const availableHeight = window.innerHeight - top - 6;
    const gap = 8;
    // How tall the controls are at `width`, down to the bar, or on a touch screen, which has no
    // other keys, down to the show's keys.
    const lowest = touchScreen.matches ? showKeyRow : $('controls');
    const controlsHeight = (width) => {
      side.style.width = `${width}px`;
      return lowest.getBoundingClientRect().bottom - side.getBoundingClientRect().top;
    };
    const fitsAbove = (s) => {
      const size = cssOf(s);
      if (size.width > availableWidth) return false;
      const width = Math.max(size.width, Math.min(availableWidth, 360));
      return size.height + gap + controlsHeight(width) <= availableHeight;
    };
    const sideMin = touchScreen.matches ? 300 : 280;
    const fitsBeside = (s) => {
      const size = cssOf(s);
      const width = Math.min(420, availableWidth - size.width - gap);
      if (width < sideMin || size.height > availableHeight) return false;
      return controlsHeight(width) <= availableHeight;
    };
    playerBox.classList.remove('beside');
    let above = largest(availableWidth, availableHeight);
    while (above > 1 && !fitsAbove(above)) --above;
    playerBox.classList.add('beside');
    let besideScale = largest(availableWidth - sideMin - gap, availableHeight);
    while (besideScale > 1 && !fitsBeside(besideScale)) --besideScale;
    beside = besideScale > above && fitsBeside(besideScale);
    scale = beside ? besideScale : above;
    const size = cssOf(scale);
    side.style.width = beside ? `${Math.min(420, availableWidth - size.width - gap)}px`
                              : `${Math.max(size.width, Math.min(availableWidth, 360))}px`;
  }
  playerBox.classList.toggle('beside', beside);
  const size = cssOf(scale);
  pictureScale = scale;
  picture.style.width = `${size.width}px`;
  picture.style.height = `${size.height}px`;
  canvas.style.transform = `scale(${scale / ratio})`;
  drawMarks();
}

function clearCanvas() {
  context2d.fillStyle = '#000';
  context2d.fillRect(0, 0, canvas.width, canvas.height);
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (playerBox.requestFullscreen) {
    playerBox.requestFullscreen().catch(() => setStatus('Fullscreen was refused by the browser.'));
  } else {
    // A phone's browser may keep fullscreen to videos: installed, the page has the whole screen.
    setStatus('This browser has no fullscreen for pages: add the page to the home screen instead.');
  }
}

// In fullscreen the controls go after a few idle seconds and come back with the pointer, a touch
// or a key; never while a finger holds a show key or a control has the focus.
let idleTimer = null;
function controlsActive() {
  playerBox.classList.remove('idle');
  if (idleTimer) clearTimeout(idleTimer);
  idleTimer = null;
  if (document.fullscreenElement !== playerBox) return;
  idleTimer = setTimeout(() => {
    idleTimer = null;
    const focusInSide = side.contains(document.activeElement);
    if (document.fullscreenElement === playerBox && touchHeld.size === 0 && !dragging &&
        !focusInSide) {
      playerBox.classList.add('idle');
    } else {
      controlsActive();
    }
  }, 3000);
}
for (const type of ['pointermove', 'pointerdown', 'keydown']) {
  playerBox.addEventListener(type, controlsActive, { passive: true });
}

window.addEventListener('resize', fitCanvas);
document.addEventListener('fullscreenchange', () => {
  fitCanvas();
  controlsActive();
  updateFullscreenButton();
});

function updateFullscreenButton() {
  const full = document.fullscreenElement === playerBox;
  setLabel($('fullscreen'), full ? 'Leave fullscreen' : 'Fullscreen', '#i-fullscreen');
}

// A control's words (for screen readers and its tooltip) and icon.
function setLabel(button, text, icon) {
  const label = button.querySelector('.label');
  if (label && label.textContent !== text) label.textContent = text;
  const use = button.querySelector('use');
  if (use && icon && use.getAttribute('href') !== icon) use.setAttribute('href', icon);
  const keys = button.dataset.keys ? ` (${button.dataset.keys})` : '';
  if (button.title !== text + keys) button.title = text + keys;
}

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
  scrubStep();
  keepInStep(now);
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
  applyVolume();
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
  musicMoved();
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
  musicMoved();
  music.position = seconds;
  syncMusic();
}

// ---- sound: volume and mute, kept for the next visit -----------------------------------------

const muteButton = $('mute');
const volumeSlider = $('volume');
const sound = {
  volume: Math.min(100, Math.max(0, Number(stored('three.volume') ?? 100) || 0)),
  muted: stored('three.muted') === '1',
};

function applyVolume() {
  volumeSlider.value = String(sound.volume);
  muteButton.setAttribute('aria-pressed', String(sound.muted));
  setLabel(muteButton, sound.muted ? 'Sound on' : 'Sound off',
           sound.muted || sound.volume === 0 ? '#i-muted' : '#i-sound');
  // A perceived loudness that follows the slider: the gain grows with its square.
  const gain = sound.muted ? 0 : (sound.volume / 100) ** 2;
  if (player) player.gain.gain.value = gain;
  demo.volume = { volume: sound.volume, muted: sound.muted, gain };
}

muteButton.addEventListener('click', () => {
  sound.muted = !sound.muted;
  // Sound on at volume 0 means some volume.
  if (!sound.muted && sound.volume === 0) sound.volume = 50;
  store('three.muted', sound.muted ? '1' : '0');
  store('three.volume', String(sound.volume));
  applyVolume();
});
volumeSlider.addEventListener('input', () => {
  sound.volume = Number(volumeSlider.value);
  sound.muted = sound.volume === 0 ? sound.muted : false;
  store('three.volume', String(sound.volume));
  store('three.muted', sound.muted ? '1' : '0');
  applyVolume();
});

// ---- picture and music in step --------------------------------------------------------------
//
// The music plays on its own thread; the picture on this one, which a busy page, a slow device
// or a background tab may hold up for seconds. Hidden, the show pauses (with its music) unless
// the viewer chose to let it play on; back in view it goes on. Whenever the music has run ahead
// of the picture, the picture seeks to it (a seek costs a few milliseconds); a picture ahead of
// the music moves the music to it.

const playHidden = $('play-hidden');
playHidden.checked = stored('three.playHidden') === '1';
playHidden.addEventListener('change', () => store('three.playHidden', playHidden.checked ? '1' : '0'));
let pausedByHiding = false;

document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') {
    if (demo.phase === 'running' && !demo.paused && !playHidden.checked) {
      pausedByHiding = true;
      act(() => Module._web_toggle_pause());
    }
  } else if (pausedByHiding) {
    pausedByHiding = false;
    if (demo.phase === 'running' && Module._web_paused()) act(() => Module._web_toggle_pause());
  }
});

const syncLimit = 0.1;  // seconds out of step that are put right
let lastSync = -Infinity;
// How far the music's clock is from the picture's when they are in step, measured once they run
// after any move of the music (a seek, a play): the show need not start its music on frame 1.
let stepOffset = null;
let stepFps = 0;
demo.syncs = 0;

function musicMoved() {
  stepOffset = null;
}

function keepInStep(now) {
  if (!runtimeReady || demo.phase !== 'running' || document.visibilityState !== 'visible' ||
      dragging || !music.running || demo.audio !== 'playing' || music.position !== null ||
      Module._web_paused() || Module._web_hidden() || Module._web_backwards() || seekStarted) {
    return;
  }
  // While the show waits of its own accord (its clock, not a frame) the music goes on alone:
  // the two are measured again once it presents frames.
  if (!waiter || waiter.due === null) {
    stepOffset = null;
    return;
  }
  const fps = demo.fps > 0 ? demo.fps : 60;
  const offset = demo.audioSeconds - (demo.frame - 1) / fps;
  // A new pace changes what a frame's time is: measured again.
  if (stepOffset === null || fps !== stepFps) {
    stepOffset = offset;
    stepFps = fps;
    return;
  }
  const ahead = offset - stepOffset;
  if (Math.abs(ahead) <= syncLimit || now - lastSync < 500) return;
  lastSync = now;
  demo.syncs += 1;
  if (ahead > 0) {
    // The music ran on: the picture goes to it (where the seek lands, the player moves the
    // music to the frame's time, which is a few milliseconds back).
    const frame = Math.min(showFrames, demo.frame + Math.round(ahead * fps));
    act(() => Module._web_seek(frame));
  } else {
    audioPosition(demo.audioSeconds - ahead);
  }
  musicMoved();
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
  walk: (frame) => act(() => Module._web_walk_to(frame)),
  screenshot,
  fullscreen: toggleFullscreen,
};

function updateUi() {
  if (!runtimeReady) return;
  demo.frame = Module._web_frame();
  demo.paused = Module._web_paused() !== 0;
  const active = demo.phase === 'running' || demo.phase === 'ended';
  const running = demo.phase === 'running';
  // Before the start the player has no pace yet: the one it will start at.
  demo.fps = active ? Module._web_fps() : startPace();
  followPauseInStatus(demo.paused && running);
  setLabel($('pause'), demo.paused ? 'Play' : 'Pause', demo.paused ? '#i-play' : '#i-pause');
  $('pause').disabled = !running;
  $('forward').disabled = !running;
  $('backwards').setAttribute('aria-pressed', String(Module._web_backwards() !== 0));
  for (const id of ['back', 'backwards', 'restart', 'slower', 'faster', 'taps', 'info-toggle',
                    'help-toggle', 'copy-link', 'download-keys']) {
    $(id).disabled = !active;
  }
  updateShowKeys(running);
  $('taps').setAttribute('aria-pressed', String(Module._web_taps() !== 0));
  $('info-toggle').setAttribute('aria-pressed', String(Module._web_overlay_on() !== 0));
  $('help-toggle').setAttribute('aria-pressed', String(Module._web_help_on() !== 0));
  paceLabel.textContent = demo.fps === 0 ? 'a frame a refresh'
                         : demo.fps === null ? '' : `${demo.fps} fps`;
  const state = demo.paused && running ? ', paused' : '';
  const frameText = `frame ${demo.frame} of ${showFrames}${state}`;
  if (frameLabel.textContent !== frameText) frameLabel.textContent = frameText;
  const done = Math.min(1, Math.max(0, (demo.frame - 1) / (showFrames - 1)));
  timelineDone.style.width = `${done * 100}%`;
  if (timeline.getAttribute('aria-valuenow') !== String(demo.frame)) {
    timeline.setAttribute('aria-valuenow', String(demo.frame));
    timeline.setAttribute('aria-valuetext', frameText);
  }
  if (Module._web_record_revision() !== marksRevision) drawMarks();
  showText(infoText, Module._web_overlay_on() ? Module.UTF8ToString(Module._web_overlay_text())
                                               : '');
  // A touch screen has no keys to list: its help names the controls instead.
  const help = !Module._web_help_on() ? ''
               : touchScreen.matches ? touchHelp() : Module.UTF8ToString(Module._web_help_text());
  showText(helpText, help);
  showText(messageText, Module.UTF8ToString(Module._web_message()));
}

stage.addEventListener('click', (event) => {
  if (event.target !== canvas || !touchScreen.matches || !runtimeReady) return;
  if (Module._web_help_on()) actions.help();
});

// The controls as a phone shows them, in their order, in lines that fit a phone's picture.
let touchHelpText = null;
function touchHelp() {
  if (touchHelpText !== null) return touchHelpText;
  const names = Array.from($('controls').querySelectorAll('button .label'),
                           (label) => label.textContent);
  const lines = ['The buttons, in order:'];
  let line = '';
  for (const name of names) {
    const next = line === '' ? name : `${line}, ${name}`;
    if (next.length > 34 && line !== '') {
      lines.push(`${line},`);
      line = name;
    } else {
      line = next;
    }
  }
  lines.push(`${line}.`, '', 'The timeline: press and drag to a frame.',
             'The keys under it are the show\'s,', 'held while touched.',
             'A tap on the picture closes this.');
  touchHelpText = lines.join('\n');
  return touchHelpText;
}

function showText(element, text) {
  if (element.textContent !== text) element.textContent = text;
  element.hidden = text === '';
}

// The timeline: pressed, it shows the frame under the pointer at every refresh, the show paused
// while it is held; let go, the show goes on from there as it was (a show that had ended plays
// on). Focused, it takes the keys of a slider.
function frameAtPointer(event) {
  const box = timeline.getBoundingClientRect();
  const at = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
  return 1 + Math.round(at * (showFrames - 1));
}

let dragging = false;
let dragTarget = 0;      // the frame under the pointer
let dragSought = 0;      // the frame last sought
let dragResume = false;  // whether the show plays on after the drag

// A seek that leaves the show paused on its frame.
function seekPaused(frame) {
  dragSought = frame;
  act(() => {
    Module._web_seek(frame);
    if (!Module._web_paused()) Module._web_toggle_pause();
  });
}

// At each refresh, the frame under the pointer.
function scrubStep() {
  if (dragging && dragTarget !== dragSought) seekPaused(dragTarget);
}

timeline.addEventListener('pointerdown', (event) => {
  if ((demo.phase !== 'running' && demo.phase !== 'ended') || event.button !== 0) return;
  // No focus: the keyboard stays where it was (on the picture, the show's keys).
  event.preventDefault();
  dragging = true;
  timeline.setPointerCapture(event.pointerId);
  dragResume = demo.phase === 'ended' || !demo.paused;
  dragTarget = frameAtPointer(event);
  seekPaused(dragTarget);
});
timeline.addEventListener('pointermove', (event) => {
  if (dragging) dragTarget = frameAtPointer(event);
});
function endDrag(event, released) {
  if (!dragging) return;
  dragging = false;
  if (released) dragTarget = frameAtPointer(event);
  if (dragTarget !== dragSought) seekPaused(dragTarget);
  if (dragResume && Module._web_paused()) act(() => Module._web_toggle_pause());
  controlsActive();
}
timeline.addEventListener('pointerup', (event) => endDrag(event, true));
timeline.addEventListener('pointercancel', (event) => endDrag(event, false));
timeline.addEventListener('lostpointercapture', (event) => endDrag(event, false));

// Left and Right (Down and Up) a frame, Page Down and Page Up a second, Home and End the ends;
// Space and Enter pause and go on.
timeline.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  if (demo.phase !== 'running' && demo.phase !== 'ended') return;
  const second = demo.fps > 0 ? demo.fps : 60;
  const seekBy = (frames) => actions.seek(Math.min(showFrames, Math.max(1, demo.frame + frames)));
  const keys = {
    ArrowLeft: () => actions.previous(), ArrowDown: () => actions.previous(),
    ArrowRight: () => {
      if (!demo.paused) actions.pause();
      actions.next();
    },
    PageUp: () => seekBy(second), PageDown: () => seekBy(-second),
    Home: () => actions.seek(1), End: () => actions.seek(showFrames),
    Enter: () => actions.pause(), Space: () => actions.pause(),
  };
  keys.ArrowUp = keys.ArrowRight;
  const run = keys[event.code];
  if (!run) return;
  event.preventDefault();
  run();
});

// The record's key presses as marks on the timeline: a link's run shows where its keys were.
let marksRevision = -1;
function drawMarks() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.round(timeline.clientWidth * ratio);
  const height = Math.round(timeline.clientHeight * ratio);
  if (timelineMarks.width !== width || timelineMarks.height !== height) {
    timelineMarks.width = width;
    timelineMarks.height = height;
  }
  const context = timelineMarks.getContext('2d');
  context.clearRect(0, 0, width, height);
  if (!runtimeReady) return;
  marksRevision = Module._web_record_revision();
  const count = Module._web_record_press_count();
  const frames = new Uint32Array(Module.HEAPU8.buffer, Module._web_record_press_frames(), count);
  context.fillStyle = 'rgba(255, 214, 102, 0.9)';
  const markWidth = Math.max(1, Math.round(ratio));
  let last = -1;
  for (const frame of frames) {
    // A key event at frame F is seen from frame F + 1 on.
    const x = Math.round(Math.min(1, frame / (showFrames - 1)) * (width - markWidth));
    if (x === last) continue;
    last = x;
    context.fillRect(x, Math.round(height * 0.55), markWidth, height);
  }
  demo.marks = count;
}

// A control keeps the keyboard's focus when the keyboard operates it; a click leaves the focus
// where it was, so that the show's keys go on working after the mouse has used a control.
const buttons = {
  pause: 'pause', back: 'previous', forward: 'next', backwards: 'backwards', restart: 'first',
  slower: 'slower', faster: 'faster', taps: 'taps', 'info-toggle': 'overlay',
  'help-toggle': 'help', fullscreen: 'fullscreen',
};
for (const [id, action] of Object.entries(buttons)) {
  $(id).addEventListener('mousedown', (event) => event.preventDefault());
  $(id).addEventListener('click', () => actions[action]());
}
for (const id of ['copy-link', 'download-keys', 'mute', 'reload', 'retry']) {
  $(id).addEventListener('mousedown', (event) => event.preventDefault());
}

// ---- links: the keys of a run, packed into the address ---------------------------------------
//
// A link carries the key script in ?k=: its events packed column by column (the frame steps,
// then the keys, each key's press or release told only where it is not the expected one), then
// deflated and written in base64url. A run of thousands of events fits in a few thousand
// characters, where the script's text would need tens of thousands. Links with ?keys= (the text
// itself) still open.
//
// Everything in a link may be hostile: each step has a limit, and the inflating stops at it.

const linkLimit = 8000;                // characters: what every common server takes
const scriptByteLimit = 2 * 1024 * 1024;  // the longest key script the page reads
const packedByteLimit = 1024 * 1024;   // a packed script of the most events is well below this
const packedTextLimit = 200000;        // characters of ?k=
const packFormat = 1;

function pushCount(out, value) {
  while (value >= 0x80) {
    out.push((value % 0x80) | 0x80);
    value = Math.floor(value / 0x80);
  }
  out.push(value);
}

// The packed bytes of a script, or null for a text that is not lines of events and comments.
function packScript(text) {
  const tokens = [];
  const tokenIndex = new Map();
  const steps = [];
  const keys = [];
  const held = [];
  let last = 0;
  for (const line of text.split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const event = /^(\d{1,10}) (press|release) ([0-9A-Za-z:]{1,16})$/.exec(line);
    if (!event || Number(event[1]) < last || Number(event[1]) > 0xffffffff) return null;
    const frame = Number(event[1]);
    const press = event[2] === 'press';
    if (!tokenIndex.has(event[3])) {
      tokenIndex.set(event[3], tokens.length);
      tokens.push(event[3]);
      held.push(false);
    }
    const token = tokenIndex.get(event[3]);
    steps.push(frame - last);
    // A key that is up is pressed next, one that is down released; Pause is only pressed.
    keys.push(token * 2 + (press === !held[token] ? 0 : 1));
    held[token] = press && event[3] !== 'pause';
    last = frame;
  }
  const out = [packFormat];
  pushCount(out, tokens.length);
  for (const token of tokens) {
    pushCount(out, token.length);
    for (let i = 0; i < token.length; ++i) out.push(token.charCodeAt(i));
  }
  pushCount(out, steps.length);
  for (const step of steps) pushCount(out, step);
  for (const key of keys) pushCount(out, key);
  return new Uint8Array(out);
}

// The script of packed bytes: { text } or { error }.
function unpackScript(bytes) {
  let at = 0;
  const damaged = { error: 'the link\'s keys are damaged' };
  const count = () => {
    let value = 0;
    for (let scale = 1; at < bytes.length && scale <= 0x10000000; scale *= 0x80) {
      const byte = bytes[at++];
      value += (byte & 0x7f) * scale;
      if (byte < 0x80) return value;
    }
    return null;
  };
  if (bytes[at++] !== packFormat) return { error: 'the link\'s keys are in a form this page ' +
                                                  'does not know' };
  const tokenCount = count();
  if (tokenCount === null || tokenCount > 512) return damaged;
  const tokens = [];
  for (let i = 0; i < tokenCount; ++i) {
    const length = count();
    if (length === null || length < 1 || length > 16 || at + length > bytes.length) return damaged;
    const token = String.fromCharCode(...bytes.subarray(at, at + length));
    at += length;
    if (!/^[0-9A-Za-z:]+$/.test(token)) return damaged;
    tokens.push(token);
  }
  const eventCount = count();
  if (eventCount === null) return damaged;
  if (eventCount > limits.scriptEvents) {
    return { error: `the link holds ${eventCount} key events, more than the ` +
                    `${limits.scriptEvents} a key script may hold` };
  }
  const frames = new Array(eventCount);
  let frame = 0;
  for (let i = 0; i < eventCount; ++i) {
    const step = count();
    if (step === null) return damaged;
    frame += step;
    if (frame > 0xffffffff) return damaged;
    frames[i] = frame;
  }
  const held = tokens.map(() => false);
  const lines = ['# keys from a link'];
  for (let i = 0; i < eventCount; ++i) {
    const key = count();
    if (key === null || (key >> 1) >= tokens.length) return damaged;
    const token = key >> 1;
    const press = !held[token] !== ((key & 1) === 1);
    held[token] = press && tokens[token] !== 'pause';
    lines.push(`${frames[i]} ${press ? 'press' : 'release'} ${tokens[token]}`);
  }
  if (at !== bytes.length) return damaged;
  return { text: lines.join('\n') + '\n' };
}

function base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The bytes of a base64url text, or null when it is none.
function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function deflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The inflated bytes, or null when they are not deflate data; 'too long' past `limit` bytes. The
// input goes in by small slices, so that no slice can unpack to much more than the limit.
async function inflateLimited(bytes, limit) {
  let offset = 0;
  const source = new ReadableStream({
    pull(controller) {
      if (offset >= bytes.length) {
        controller.close();
        return;
      }
      controller.enqueue(bytes.slice(offset, offset + 256));
      offset += 256;
    },
  }, { highWaterMark: 0 });
  const reader = source.pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        return 'too long';
      }
      parts.push(value);
    }
  } catch (e) {
    return null;
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// The key script the address gives: { text } (null without one) or { error }.
async function scriptFromAddress() {
  if (params.has('k')) {
    const packed = params.get('k');
    if (packed.length > packedTextLimit) {
      return { error: `the link's keys are longer than any run's (${packed.length} characters)` };
    }
    const bytes = fromBase64url(packed);
    if (bytes === null) return { error: 'the link\'s keys are damaged (not base64url)' };
    if (typeof DecompressionStream !== 'function') {
      return { error: 'this browser cannot unpack the link\'s keys' };
    }
    const inflated = await inflateLimited(bytes, packedByteLimit);
    if (inflated === null) return { error: 'the link\'s keys are damaged (they do not unpack)' };
    if (inflated === 'too long') {
      return { error: 'the link\'s keys unpack to more than any run holds' };
    }
    return unpackScript(inflated);
  }
  const text = params.get('keys');
  if (text !== null && text.length > scriptByteLimit) {
    return { error: 'the link\'s key script is longer than any run\'s' };
  }
  return { text };
}

// A link that replays `text`: packed where it can be, else the text itself.
async function linkFor(text) {
  const page = `${location.origin}${location.pathname}`;
  const packed = packScript(text);
  if (packed !== null && typeof CompressionStream === 'function') {
    return `${page}?k=${base64url(await deflate(packed))}`;
  }
  return `${page}?keys=${encodeURIComponent(text)}`;
}

// Gives the show a key script; '' when it reads it, else why not.
function setKeyScript(text) {
  const bytes = new TextEncoder().encode(text);
  if (bytes.length > scriptByteLimit) return 'the key script is longer than any run\'s';
  const at = Module._web_key_script_buffer(bytes.length);
  Module.HEAPU8.set(bytes, at);
  return Module.UTF8ToString(Module._web_set_key_script(at));
}

// ---- share: the keys of the run so far ------------------------------------------------------

function recordText() {
  return Module.UTF8ToString(Module._web_record_text());
}

$('copy-link').addEventListener('click', async () => {
  if (!runtimeReady) return;
  const link = await linkFor(recordText());
  if (link.length > linkLimit) {
    demo.link = '';
    linkField.hidden = true;
    setStatus(`The keys of this run make a link of ${link.length} characters, too long to open ` +
              'everywhere: Download keys saves them as a file.');
    return;
  }
  demo.link = link;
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
  if (!runtimeReady) return;
  saveBlob(new Blob([recordText()], { type: 'text/plain' }), 'three-keys.txt');
});

// ---- keyboard: host keys with Ctrl or Alt; every other key is the show's --------------------

const showHeld = new Set();  // codes whose press went to the show
const hostHeld = new Map();  // codes of host keys held down, to their rows

// The host's keys: the player's table, which the window reads too, a row for each of its rows
// ({ action, repeats, run, release }), filled when the show's module is ready.
const hostKeys = [];

function loadHostKeys() {
  const lines = Module.UTF8ToString(Module._web_host_keys()).split('\n');
  const keysOf = new Map();  // action to the keys of its first row, as the help names them
  lines.forEach((line, index) => {
    const [code, modifiers, action, repeats, held, keys] = line.split('\t');
    if (!action) return;
    if (keys && !keysOf.has(action)) keysOf.set(action, held === '1' ? `${keys} held` : keys);
    // A row without a control of the page's own is the player's alone; so is a held row, which
    // lasts until its key is let go (the control toggles).
    const own = held === '1' ? null : actions[action];
    const run = own || (() => act(() => Module._web_host_key_act(index)));
    const release = held === '1' ? () => act(() => Module._web_host_key_release(index)) : null;
    hostKeys[index] = { action, repeats: repeats === '1', run, release };
  });
  // Each control's title names its keys as the table has them.
  for (const [id, action] of Object.entries(buttons)) {
    const keys = keysOf.get(action);
    const button = $(id);
    if (!keys) continue;
    button.dataset.keys = keys;
    const label = button.querySelector('.label');
    button.title = `${label ? label.textContent : button.title.replace(/ \(.*\)$/, '')} (${keys})`;
  }
  // The help lists them as the window's help does.
  const rows = $('host-keys');
  for (const line of Module.UTF8ToString(Module._web_host_keys_help()).split('\n')) {
    const [keys, help] = line.split('\t');
    if (!help) continue;
    const row = document.createElement('tr');
    const keyCell = document.createElement('td');
    keys.split('+').forEach((name, i) => {
      if (i > 0) keyCell.append('+');
      const kbd = document.createElement('kbd');
      kbd.textContent = name;
      keyCell.append(kbd);
    });
    const helpCell = document.createElement('td');
    helpCell.textContent = help;
    row.append(keyCell, helpCell);
    rows.append(row);
  }
}

// The host key of a key event, as the player's table finds it, or null.
function hostKey(event) {
  if (!runtimeReady || !writeKeyCode(event.code)) return null;
  const modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.shiftKey ? 4 : 0);
  const index = Module._web_host_key_find(modifiers, event.metaKey ? 1 : 0);
  return index >= 0 ? hostKeys[index] || null : null;
}

// Puts a KeyboardEvent.code where the module reads it; false for none.
function writeKeyCode(code) {
  if (typeof code !== 'string' || code === '') return false;
  const buffer = Module._web_key_code_buffer();
  const bytes = new TextEncoder().encode(code.slice(0, 60));
  Module.HEAPU8.set(bytes, buffer);
  Module.HEAPU8[buffer + bytes.length] = 0;
  return true;
}

// Whether keys typed at `target` are the show's: on the picture, or where no control has the
// focus. A control keeps what is typed in it (Tab, Enter, Space, the arrows) to itself.
function keysForShow(target) {
  return !target || target === document.body || target === document.documentElement ||
         target === stage || target === canvas || target === overlay || target === startButton;
}

// Left to the browser: its own shortcuts.
function belongsToBrowser(event) {
  if (event.metaKey) return true;
  if (event.ctrlKey && !event.code.startsWith('Control')) return true;
  return event.code === 'F5' || event.code === 'F11' || event.code === 'F12';
}

// Hands a show key to the player; false for a key the PC keyboard does not have.
function sendKey(code, pressed, repeat) {
  if (demo.phase !== 'running' || !writeKeyCode(code)) return false;
  return Module._web_key_event(pressed ? 1 : 0, repeat ? 1 : 0) !== 0;
}

function isModifier(code) {
  return /^(Shift|Control|Alt|Meta|OS)/.test(code);
}

document.addEventListener('keydown', (event) => {
  if (event.target === linkField) return;
  const forShow = keysForShow(event.target);
  // In a field that takes text or numbers, a key is the field's even with a modifier.
  const field = event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement;
  const host = showHeld.has(event.code) || field ? null : hostKey(event);
  if (host) {
    event.preventDefault();
    hostHeld.set(event.code, host);
    // Only the rows that repeat (the frame steps) go on while the key is held.
    if (!event.repeat || host.repeats) host.run();
    return;
  }
  if (hostHeld.has(event.code)) {
    event.preventDefault();
    return;
  }
  // Tab moves the focus, as everywhere; a control keeps its keys.
  if (!forShow || event.code === 'Tab') return;
  if (demo.phase === 'loading' || demo.phase === 'ready') {
    if (isModifier(event.code) || belongsToBrowser(event)) return;
    event.preventDefault();
    requestStart();
    return;
  }
  if (belongsToBrowser(event)) return;
  // Already held on screen: the show has it down.
  if (touchHeld.has(event.code) && !event.repeat) {
    showHeld.add(event.code);
    event.preventDefault();
    return;
  }
  if (sendKey(event.code, true, event.repeat)) {
    showHeld.add(event.code);
    event.preventDefault();
  }
});

document.addEventListener('keyup', (event) => {
  const host = hostHeld.get(event.code);
  if (host) {
    hostHeld.delete(event.code);
    // A held row (backwards play) ends with its key.
    if (host.release) host.release();
    event.preventDefault();
    return;
  }
  if (!showHeld.has(event.code)) return;
  showHeld.delete(event.code);
  if (!touchHeld.has(event.code)) sendKey(event.code, false, false);
  event.preventDefault();
});

// A key let go while the page had no focus never sends its keyup here.
window.addEventListener('blur', () => {
  if (runtimeReady && demo.phase === 'running') Module._web_keys_released();
  showHeld.clear();
  hostHeld.clear();
  showKeysReleased();
});

// ---- the show's keys on screen: a finger (or the mouse) holds a key while it stays down -------
//
// A press goes to the player as the keyboard's does (sendKey), so the record, the links and Taps
// treat both alike. Several fingers may hold several keys; a key also held on the keyboard is let
// go only when both have let it go.

const touchHeld = new Map();  // code -> the pointers holding its button
let showKeysEnabled = null;

function showKeyDown(button, pointerId) {
  const code = button.dataset.code;
  const pointers = touchHeld.get(code) || new Set();
  if (pointers.has(pointerId)) return;
  if (pointers.size === 0 && !showHeld.has(code) && !sendKey(code, true, false)) return;
  pointers.add(pointerId);
  touchHeld.set(code, pointers);
  button.classList.add('held');
}

function showKeyUp(button, pointerId) {
  const code = button.dataset.code;
  const pointers = touchHeld.get(code);
  if (!pointers || !pointers.delete(pointerId)) return;
  if (pointers.size > 0) return;
  touchHeld.delete(code);
  button.classList.remove('held');
  if (!showHeld.has(code)) sendKey(code, false, false);
}

// Every on-screen key let go at once, as the show has let go of them (the page lost the focus,
// the show ended).
function showKeysReleased() {
  touchHeld.clear();
  for (const button of showKeyRow.children) button.classList.remove('held');
}

for (const button of showKeyRow.querySelectorAll('button')) {
  button.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    // No focus, no text selection, no emulated mouse events behind the touch.
    event.preventDefault();
    showKeyDown(button, event.pointerId);
  });
  const up = (event) => showKeyUp(button, event.pointerId);
  button.addEventListener('pointerup', up);
  button.addEventListener('pointercancel', up);
  button.addEventListener('pointerleave', up);
  // A long press opens no menu; the keyboard's focus stays where it was (Space is the show's).
  button.addEventListener('contextmenu', (event) => event.preventDefault());
  button.addEventListener('mousedown', (event) => event.preventDefault());
}

function updateShowKeys(running) {
  if (running === showKeysEnabled) return;
  showKeysEnabled = running;
  for (const button of showKeyRow.children) button.disabled = !running;
  if (!running) showKeysReleased();
}

// ---- the show -------------------------------------------------------------------------------

let startRequested = false;
let scriptText = null;     // the key script to replay, from the address or demoRunScript
let scriptGiven = null;    // the one the show has been given
let addressScript = null;  // read once the module says how long a script may be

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
  return fps >= limits.paceMin && fps <= limits.paceMax ? fps : null;
}

// The pace the show starts at: fps= or 60; null for an fps= that is none.
function startPace() {
  return params.has('fps') ? paceParameter(params.get('fps')) : 60;
}

// Gives the show the script to replay; false (and the page says why) when it is not one.
function giveScript() {
  if (scriptText === null || scriptText === '' || scriptText === scriptGiven) return true;
  const error = setKeyScript(scriptText);
  if (error !== '') {
    demo.scriptError = error;
    fail(`Key script: ${error}`);
    return false;
  }
  scriptGiven = scriptText;
  return true;
}

function start() {
  if (!giveScript()) return;
  if (params.has('fps')) {
    const fps = startPace();
    if (fps === null) {
      fail(`fps takes a whole number from ${limits.paceMin} to ${limits.paceMax}, or display`);
      return;
    }
    Module._web_set_pace(fps);
  }
  Module._web_set_taps(params.get('taps') === '1' ? 1 : 0);
  Module._web_set_frame_hashes(params.get('hashes') === '1' ? 1 : 0);
  demo.phase = 'running';
  overlay.hidden = true;
  flashNotice.hidden = true;
  setStatus(scriptText !== null ? 'Replaying the keys of the link.' : 'Running. Esc ends the show.');
  Module.callMain([]);
}

function requestStart() {
  if (startRequested || demo.phase === 'failed') return;
  startRequested = true;
  // The notice about flashing has been seen.
  store('three.flashNoticeSeen', '1');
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
    limits = JSON.parse(Module.UTF8ToString(Module._web_limits()));
    showFrames = limits.showFrames;
    timeline.setAttribute('aria-valuemax', String(showFrames));
    loadHostKeys();
    runtimeReady = true;
    loading.done();
    addressScript = scriptFromAddress().catch(() => ({ error: 'the link cannot be read' }));
    // A link's keys are read before the start, so that a bad link says so at once.
    addressScript.then(({ text, error }) => {
      if (demo.phase === 'failed') return;
      if (error) {
        demo.scriptError = error;
        fail(`This link cannot be played: ${error}.`);
        return;
      }
      if (scriptText === null) scriptText = text;
      if (!giveScript()) return;
      demo.phase = 'ready';
      startButton.disabled = false;
      startButton.textContent = touchScreen.matches ? 'Tap to start'
                                                    : 'Click or press a key to start';
      setStatus('Ready.');
      if (startRequested) start();
    });
  },
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onAbort: (what) => {
    if (!runtimeReady) {
      loading.failed('The show could not start: its program (three.wasm) is damaged, or this ' +
                     'browser cannot run WebAssembly. Retry loads the page again.', true);
      return;
    }
    fail(`The show stopped: ${what}`);
  },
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
    // The show's last frame stays on the canvas after the end.
    textMode() {},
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

// ---- loading: the show's program and data, with progress; a failure told, with Retry ---------
//
// The page fetches three.wasm and three.data itself (web/build.sh lists them, with their sizes,
// in load.json), so that it can count their bytes and say plainly what failed; emscripten's code
// then takes them from memory.

const loadProgress = $('load-progress');
const loadText = $('load-text');
const retryButton = $('retry');
const loadNames = {
  'load.json': 'the list of the page\'s files (load.json)',
  'three.wasm': 'the show\'s program (three.wasm)',
  'three.data': 'the show\'s data files (three.data)',
  'three.js': 'the show\'s script (three.js)',
};

const loading = {
  list: null,      // { name: size } of what is fetched
  fetched: {},     // name to its bytes
  received: {},    // name to the bytes received so far
  script: null,    // the three.js element, once added
  failedLate: false,

  show() {
    if (demo.phase === 'failed') return;
    const total = Object.values(this.list || {}).reduce((a, b) => a + b, 0);
    const got = Object.values(this.received).reduce((a, b) => a + b, 0);
    if (total > 0) {
      loadProgress.max = total;
      loadProgress.value = Math.min(got, total);
      const mb = (bytes) => (bytes / 1e6).toFixed(1);
      loadText.textContent = `Loading: ${mb(got)} of ${mb(total)} MB`;
    }
    demo.loaded = { bytes: got, total };
  },

  // The bytes of `name`, counted as they come (an XMLHttpRequest tells its progress).
  fetchFile(name) {
    const what = loadNames[name];
    return new Promise((resolve, reject) => {
      const request = new XMLHttpRequest();
      request.open('GET', name);
      request.responseType = 'arraybuffer';
      request.onprogress = (event) => {
        this.received[name] = event.loaded;
        this.show();
      };
      request.onload = () => {
        if (request.status !== 200) {
          const text = request.statusText ? ` ${request.statusText}` : '';
          reject(new Error(`${what} could not be loaded: the server answered ` +
                           `${request.status}${text}.`));
          return;
        }
        this.received[name] = request.response.byteLength;
        this.show();
        resolve(new Uint8Array(request.response));
      };
      request.onerror = () => reject(new Error(`${what} could not be loaded: the network ` +
                                               'failed. Check the connection and retry.'));
      request.onabort = request.onerror;
      request.send();
    });
  },

  async run() {
    retryButton.hidden = true;
    loadProgress.hidden = false;
    demo.phase = 'loading';
    demo.loadError = '';
    startButton.textContent = 'Loading…';
    setStatus('Loading…');
    try {
      if (!this.list) {
        this.list = JSON.parse(new TextDecoder().decode(await this.fetchFile('load.json')));
        delete this.received['load.json'];
      }
      await Promise.all(Object.keys(this.list).map(async (name) => {
        if (!this.fetched[name]) this.fetched[name] = await this.fetchFile(name);
      }));
    } catch (error) {
      this.failed(error.message);
      return;
    }
    Module.wasmBinary = this.fetched['three.wasm'].buffer;
    if (this.fetched['three.data']) {
      Module.getPreloadedPackage = () => this.fetched['three.data'].buffer;
    }
    loadText.textContent = 'Starting…';
    this.script = document.createElement('script');
    this.script.src = 'three.js';
    this.script.onerror = () => {
      this.script.remove();
      this.script = null;
      this.failed(`${loadNames['three.js']} could not be loaded. Check the connection and retry.`);
    };
    document.body.appendChild(this.script);
  },

  // What failed, in plain words, and Retry. After the program has started, Retry loads the page
  // again: a module that failed to start cannot be started twice.
  failed(message, late = false) {
    this.failedLate = this.failedLate || late;
    demo.phase = 'failed';
    demo.loadError = message;
    loadText.textContent = message;
    loadProgress.hidden = true;
    startButton.textContent = 'The show could not be loaded';
    startButton.disabled = true;
    retryButton.hidden = false;
    overlay.hidden = false;
    setStatus(message);
  },

  done() {
    loadProgress.hidden = true;
    loadText.textContent = '';
    this.fetched = {};
    delete Module.getPreloadedPackage;
  },
};

retryButton.addEventListener('click', (event) => {
  event.stopPropagation();
  if (loading.failedLate) location.reload(); else loading.run();
});

// ---- a notice about flashing, before the first start -----------------------------------------

const flashNotice = $('flash-notice');
function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch (e) {
    return null;  // storage refused (a private window may): nothing is remembered
  }
}
function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch (e) {
    // Nothing is remembered then.
  }
}
flashNotice.hidden = stored('three.flashNoticeSeen') === '1';

// ---- offline: the service worker keeps the page's files; a new version is told --------------
//
// A new build's worker takes over as soon as it has every file; a page opened before that runs
// the old files, and says that a new version is ready. The worker's script is always asked from
// the server, never from the browser's cache, so that a new version is seen on the first visit.

if ('serviceWorker' in navigator) {
  const hadWorker = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (!hadWorker) return;
    demo.newVersion = true;
    $('update').hidden = false;
  });
  navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' })
      .then((registration) => registration.update())
      .catch(() => {});
}
$('reload').addEventListener('click', () => location.reload());

fitCanvas();
updateFullscreenButton();
applyVolume();
clearCanvas();
requestAnimationFrame(tick);
loading.run();
