// The show's waits: the display's refreshes, the viewer, the next run.
import { keepInStep } from './audio.js';
import { scrubStep, updateUi } from './controls.js';

// ---- waits of the show: animation frames, the viewer, the next run ---------------------------
//
// The show waits for one thing at a time. Every action of the viewer ends the wait at once (the
// show then looks at what changed); the wait for the next run ends only when a seek, a step back
// or Play again starts one.

let waiter = null;      // { resolve, due (ms; -1 for the next animation frame) or null, timer }
let runWaiter = null;
export let refreshMs = 1000 / 60;
const refreshSamples = [];
let lastTick = null;

// Ends the show's wait; `frameCame` tells a wait for an animation frame (which resolves to 1)
// that its frame is here.
export function release(frameCame = false) {
  if (!waiter) return;
  const { resolve, timer } = waiter;
  waiter = null;
  if (timer) clearTimeout(timer);
  resolve(frameCame ? 1 : 0);
}

export function frameAt(dueMs) {
  return new Promise((resolve) => { waiter = { resolve, due: dueMs, timer: null }; });
}

export function viewerOrTimeout(milliseconds) {
  return new Promise((resolve) => {
    waiter = { resolve, due: null, timer: setTimeout(() => release(), milliseconds) };
  });
}

// Whether the show waits for a frame's refresh (it presents frames), not for its clock.
export function waitingForFrame() {
  return waiter !== null && waiter.due !== null;
}

// Starts the run the show waits for after its end.
export function startNextRun() {
  const resolve = runWaiter;
  runWaiter = null;
  if (resolve) resolve();
}

export function nextRun() {
  return new Promise((resolve) => { runWaiter = resolve; });
}

// Measures the display's refresh (the median of the last animation frames), lets a frame due
// now be drawn, and keeps the texts and controls up to date.
export function tick() {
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
