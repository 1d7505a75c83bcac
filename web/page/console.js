// The console panel: the run's standard output and standard error, as the show writes them.
import { consolePanel, demo, errorLogPanel } from './page.js';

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

export function flushConsole() {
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

export function consoleWrite(stream, byte) {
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

export function consoleHidden(hidden) {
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

export function runRewound() {
  if (unseen) unseen = emptyOutput();
}
