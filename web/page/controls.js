// The player's controls: the bar, the timeline (scrubbing, its keys, its marks), the texts
// over the picture.

import { controlsActive, screenshot, setLabel, toggleFullscreen, touchScreen } from './display.js';
import { updateShowKeys } from './keys.js';
import {
  $, canvas, demo, followPauseInStatus, frameLabel, helpText, infoText, messageText, overlay,
  paceLabel, runtime, setStatus, stage, startPace, timeline, timelineDone, timelineMarks,
} from './page.js';
import { release, startNextRun } from './waits.js';

// ---- the player's controls ------------------------------------------------------------------

let seekStarted = null;  // when the seek under way was asked for

// A seek's frame is on the canvas: how long it took.
export function seekShown() {
  if (seekStarted === null) return;
  demo.seekMs = performance.now() - seekStarted;
  seekStarted = null;
}

export function seekUnderWay() {
  return seekStarted !== null;
}

export function isDragging() {
  return dragging;
}

// Runs one of the player's calls for the viewer, then lets the show see it at once. After the
// end a call that seeks starts the next run.
export function act(call) {
  if (demo.phase !== 'running' && demo.phase !== 'ended') return;
  call();
  if (demo.phase === 'ended' && Module._web_hidden()) {
    demo.phase = 'running';
    if (overlay.contains(document.activeElement)) stage.focus({ preventScroll: true });
    overlay.hidden = true;
    setStatus('Running.');
    startNextRun();
  }
  if (Module._web_hidden()) seekStarted = performance.now();
  release();
  updateUi();
}

export const actions = {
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

export function updateUi() {
  if (!runtime.ready) return;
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
  const frameText = `frame ${demo.frame} of ${runtime.showFrames}${state}`;
  if (frameLabel.textContent !== frameText) frameLabel.textContent = frameText;
  const done = Math.min(1, Math.max(0, (demo.frame - 1) / (runtime.showFrames - 1)));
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
  if (event.target !== canvas || !touchScreen.matches || !runtime.ready) return;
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
  return 1 + Math.round(at * (runtime.showFrames - 1));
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
export function scrubStep() {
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
  const seekBy = (frames) => actions.seek(Math.min(runtime.showFrames,
                                                   Math.max(1, demo.frame + frames)));
  const keys = {
    ArrowLeft: () => actions.previous(), ArrowDown: () => actions.previous(),
    ArrowRight: () => {
      if (!demo.paused) actions.pause();
      actions.next();
    },
    PageUp: () => seekBy(second), PageDown: () => seekBy(-second),
    Home: () => actions.seek(1), End: () => actions.seek(runtime.showFrames),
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
export function drawMarks() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.round(timeline.clientWidth * ratio);
  const height = Math.round(timeline.clientHeight * ratio);
  if (timelineMarks.width !== width || timelineMarks.height !== height) {
    timelineMarks.width = width;
    timelineMarks.height = height;
  }
  const context = timelineMarks.getContext('2d');
  context.clearRect(0, 0, width, height);
  if (!runtime.ready) return;
  marksRevision = Module._web_record_revision();
  const count = Module._web_record_press_count();
  const frames = new Uint32Array(Module.HEAPU8.buffer, Module._web_record_press_frames(), count);
  context.fillStyle = 'rgba(255, 214, 102, 0.9)';
  const markWidth = Math.max(1, Math.round(ratio));
  let last = -1;
  for (const frame of frames) {
    // A key event at frame F is seen from frame F + 1 on.
    const x = Math.round(Math.min(1, frame / (runtime.showFrames - 1)) * (width - markWidth));
    if (x === last) continue;
    last = x;
    context.fillRect(x, Math.round(height * 0.55), markWidth, height);
  }
  demo.marks = count;
}

// A control keeps the keyboard's focus when the keyboard operates it; a click leaves the focus
// where it was, so that the show's keys go on working after the mouse has used a control.
export const buttons = {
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
