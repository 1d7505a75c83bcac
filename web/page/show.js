// The show's life on the page: its start, its end, and the module's hooks (Module.demoHost).
import {
  audioOpen, audioPause, audioPlay, audioPosition, audioStop, prepareAudio,
} from './audio.js';
import { consoleHidden, consoleWrite, flushConsole, runRewound } from './console.js';
import { actions, seekShown, updateUi } from './controls.js';
import { drawFrame, setCanvasSize, touchScreen } from './display.js';
import { loadHostKeys, showKeysForgotten } from './keys.js';
import { scriptFromAddress, setKeyScript } from './links.js';
import { flashNotice, loading } from './loading.js';
import {
  demo, errorLogPanel, overlay, params, runtime, setStatus, stage, startButton, startPace,
  store, timeline,
} from './page.js';
import { frameAt, nextRun, refreshMs, viewerOrTimeout } from './waits.js';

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
      const { paceMin, paceMax } = runtime.limits;
      fail(`fps takes a whole number from ${paceMin} to ${paceMax}, or display`);
      return;
    }
    Module._web_set_pace(fps);
  }
  Module._web_set_taps(params.get('taps') === '1' ? 1 : 0);
  Module._web_set_frame_hashes(params.get('hashes') === '1' ? 1 : 0);
  demo.phase = 'running';
  // The start button goes with the overlay: the picture takes the keyboard for the show.
  if (overlay.contains(document.activeElement)) stage.focus({ preventScroll: true });
  overlay.hidden = true;
  flashNotice.hidden = true;
  setStatus(scriptText !== null ? 'Replaying the keys of the link.'
                                : 'Running. Esc ends the show.');
  Module.callMain([]);
}

export function requestStart() {
  if (startRequested || demo.phase === 'failed') return;
  startRequested = true;
  // The notice about flashing has been seen.
  store('three.flashNoticeSeen', '1');
  prepareAudio();
  if (demo.phase === 'ready') start();
  else setStatus('Loading… the show starts when it is ready.');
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
  showKeysForgotten();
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
    runtime.limits = JSON.parse(Module.UTF8ToString(Module._web_limits()));
    runtime.showFrames = runtime.limits.showFrames;
    timeline.setAttribute('aria-valuemax', String(runtime.showFrames));
    loadHostKeys();
    runtime.ready = true;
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
    if (!runtime.ready) {
      loading.failed('The show could not start: its program (three.wasm) is damaged, or this ' +
                     'browser cannot run WebAssembly. Retry loads the page again.', true);
      return;
    }
    fail(`The show stopped: ${what}`);
  },
  demoHost: {
    setCanvasSize,
    drawFrame(rgba, width, height) {
      drawFrame(rgba, width, height);
      demo.framesPresented += 1;
      seekShown();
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
