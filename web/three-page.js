// The page's half of the browser host: canvas, keys, audio, console panel. The compiled show
// (three.js, three.wasm, three.data) reaches it through Module.demoHost.
//
// Query parameters, for scripted runs:
//   keys=<text>  a key script, as three-capture's --keys file (URL-encoded)
//   hashes=1     record the 64-bit FNV-1a hash of every presented RGB24 frame in demo.hashes
// A script can also be given with window.demoRunScript(text), which starts the show.
import { ChiptuneJsPlayer } from './chiptune3/chiptune3.js';

const params = new URLSearchParams(location.search);

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const overlay = document.getElementById('overlay');
const startButton = document.getElementById('start');
const fullscreenButton = document.getElementById('fullscreen');
const statusLine = document.getElementById('status');
const consolePanel = document.getElementById('console');
const errorLogPanel = document.getElementById('errorlog');
const context2d = canvas.getContext('2d', { alpha: false });

// What a test (or a curious viewer) can read: window.demo.
const demo = {
  phase: 'loading',  // loading, ready, running, ended, failed
  framesPresented: 0,
  hashes: [],        // hex strings, one per presented frame, with hashes=1
  stdout: '',
  stderr: '',
  console: '',       // both streams, in the order written
  errorLog: null,    // the text of Error.log once the show has ended
  exitStatus: null,
  audio: 'none',     // none, opened, playing, ended, failed
  audioSeconds: 0,   // the module's play position, as the player last told it
  scriptError: '',
  keyBytes: [],      // the scan code bytes the page has sent to the show, in order
};
window.demo = demo;

function setStatus(text) {
  statusLine.textContent = text;
}

// ---- console panel: the show's standard output and standard error, byte by byte -------------

const decoders = { out: new TextDecoder(), err: new TextDecoder() };
let pendingRuns = [];  // [stream, text] not yet on the page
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

function consoleWrite(stream, byte) {
  const text = decoders[stream].decode(new Uint8Array([byte]), { stream: true });
  if (text === '') return;
  if (stream === 'out') demo.stdout += text; else demo.stderr += text;
  demo.console += text;
  const last = pendingRuns[pendingRuns.length - 1];
  if (last && last[0] === stream) last[1] += text; else pendingRuns.push([stream, text]);
  if (!flushScheduled) {
    flushScheduled = true;
    setTimeout(flushConsole, 50);
  }
}

// ---- display --------------------------------------------------------------------------------

let imageData = null;

// The largest whole scale that fits, in device pixels, so every show pixel is the same size.
function fitCanvas() {
  const inFullscreen = document.fullscreenElement === stage;
  const ratio = window.devicePixelRatio || 1;
  const availableWidth = inFullscreen ? window.innerWidth : stage.clientWidth;
  const availableHeight = inFullscreen ? window.innerHeight
                                       : Math.max(canvas.height, window.innerHeight - 110);
  const scale = Math.max(1, Math.floor(Math.min(availableWidth * ratio / canvas.width,
                                                availableHeight * ratio / canvas.height)));
  canvas.style.width = `${canvas.width * scale / ratio}px`;
  canvas.style.height = `${canvas.height * scale / ratio}px`;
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
fullscreenButton.addEventListener('click', () => {
  toggleFullscreen();
  fullscreenButton.blur();  // so that Space and Enter go to the show, not to the button
});

// ---- audio: libopenmpt's AudioWorklet, on a context opened by the viewer's gesture -----------

let audioContext = null;
let player = null;
let playerReady = false;
let pendingPlay = null;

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
    if (pendingPlay) {
      const { buffer, loop } = pendingPlay;
      pendingPlay = null;
      startPlaying(buffer, loop);
    }
  });
  // Nothing about the music is reported on the console: the show says nothing about it either.
  player.onError(() => { demo.audio = 'failed'; });
  player.onProgress((progress) => { demo.audioSeconds = progress.pos; });
  player.onEnded(() => {
    demo.audio = 'ended';
    player.stop();
  });
  demo.audio = 'opened';
  return true;
}

function startPlaying(buffer, loop) {
  player.setRepeatCount(loop ? -1 : 0);
  player.play(buffer);
  demo.audio = 'playing';
}

function audioPlay(buffer, loop) {
  if (!player) return;
  if (playerReady) startPlaying(buffer, loop); else pendingPlay = { buffer, loop };
}

function audioStop() {
  pendingPlay = null;
  if (player && playerReady) player.stop();
}

// ---- keyboard: KeyboardEvent.code to the show's scan code bytes ----------------------------

const held = new Set();  // codes whose press went to the show

// Left to the browser: its own shortcuts.
function belongsToBrowser(event) {
  if (event.metaKey) return true;
  if (event.ctrlKey && !event.code.startsWith('Control')) return true;
  return event.code === 'F5' || event.code === 'F11' || event.code === 'F12';
}

function sendKey(code, pressed) {
  if (demo.phase !== 'running' || typeof code !== 'string' || code === '') return false;
  const buffer = Module._web_key_code_buffer();
  const bytes = new TextEncoder().encode(code.slice(0, 60));
  Module.HEAPU8.set(bytes, buffer);
  Module.HEAPU8[buffer + bytes.length] = 0;
  const count = Module._web_key_event(pressed ? 1 : 0);
  const sent = Module._web_key_last_bytes();
  if (demo.keyBytes.length < 100000) {
    for (let i = 0; i < count; ++i) demo.keyBytes.push(Module.HEAPU8[sent + i]);
  }
  return count > 0;
}

function isModifier(code) {
  return /^(Shift|Control|Alt|Meta|OS)/.test(code);
}

document.addEventListener('keydown', (event) => {
  if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
    event.preventDefault();
    if (!event.repeat) toggleFullscreen();
    return;
  }
  if (demo.phase === 'loading' || demo.phase === 'ready') {
    if (isModifier(event.code) || belongsToBrowser(event)) return;
    event.preventDefault();
    requestStart();
    return;
  }
  if (belongsToBrowser(event)) return;
  if (sendKey(event.code, true)) {
    held.add(event.code);
    event.preventDefault();
  }
});

document.addEventListener('keyup', (event) => {
  if (!held.has(event.code)) return;
  held.delete(event.code);
  sendKey(event.code, false);
  event.preventDefault();
});

// A key let go while the page had no focus never sends its keyup here.
window.addEventListener('blur', () => {
  for (const code of held) sendKey(code, false);
  held.clear();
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

function start() {
  if (scriptText !== null && scriptText !== '') {
    const error = Module.ccall('web_set_key_script', 'string', ['string'], [scriptText]);
    if (error !== '') {
      demo.scriptError = error;
      fail(`Key script: ${error}`);
      return;
    }
  }
  Module.ccall('web_set_frame_hashes', null, ['number'], [params.get('hashes') === '1' ? 1 : 0]);
  demo.phase = 'running';
  overlay.hidden = true;
  setStatus('Running. Esc ends the show.');
  Module.callMain([]);
}

function requestStart() {
  if (startRequested) return;
  startRequested = true;
  prepareAudio();
  if (demo.phase === 'ready') start(); else setStatus('Loading… the show starts when it is ready.');
}

overlay.addEventListener('click', requestStart);

window.demoRunScript = (text) => {
  if (demo.phase !== 'loading' && demo.phase !== 'ready') return 'the show has already started';
  scriptText = String(text);
  requestStart();
  return demo.scriptError;
};

function showEnded(status) {
  flushConsole();
  try {
    demo.errorLog = Module.FS.readFile('/show/Error.log', { encoding: 'utf8' });
  } catch (e) {
    demo.errorLog = '';
  }
  errorLogPanel.textContent = demo.errorLog !== '' ? demo.errorLog : '(no Error.log was written)';
  demo.exitStatus = status;
  demo.phase = 'ended';
  held.clear();
  setStatus('The show has ended. Reload the page to watch it again.');
}

window.Module = {
  preRun: [() => {
    // The standard streams go to the panel byte by byte, so text without a line break (the
    // greeting block) shows as it is written. The console has no input.
    Module.FS.init(() => null, (byte) => consoleWrite('out', byte),
                   (byte) => consoleWrite('err', byte));
  }],
  onRuntimeInitialized: () => {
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
    },
    frameHash(high, low) {
      demo.hashes.push(high.toString(16).padStart(8, '0') + low.toString(16).padStart(8, '0'));
    },
    nextFrame() {
      return new Promise((resolve) => requestAnimationFrame(() => resolve()));
    },
    textMode() {
      clearCanvas();
    },
    audioOpen,
    audioPlay,
    audioStop,
    showEnded,
  },
};

fitCanvas();
clearCanvas();
const loader = document.createElement('script');
loader.src = 'three.js';
loader.onerror = () => fail('three.js could not be loaded.');
document.body.appendChild(loader);
