// The keyboard and the show's keys on screen: host keys for the player, every other key for the
// show, and none typed in a control.

import { act, actions, buttons } from './controls.js';
import {
  $, canvas, demo, linkField, overlay, runtime, showKeyRow, stage, startButton,
} from './page.js';
import { requestStart } from './show.js';

// ---- keyboard: host keys with Ctrl or Alt; every other key is the show's --------------------

const showHeld = new Set();  // codes whose press went to the show
const hostHeld = new Map();  // codes of host keys held down, to their rows

// The host's keys: the player's table, which the window reads too, a row for each of its rows
// ({ action, repeats, run, release }), filled when the show's module is ready.
const hostKeys = [];

export function loadHostKeys() {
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
  if (!runtime.ready || !writeKeyCode(event.code)) return null;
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
  const field = event.target instanceof HTMLInputElement ||
                event.target instanceof HTMLSelectElement;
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

// The show has ended: it holds no key.
export function showKeysForgotten() {
  showHeld.clear();
}

// A key let go while the page had no focus never sends its keyup here.
window.addEventListener('blur', () => {
  if (runtime.ready && demo.phase === 'running') Module._web_keys_released();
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
export function fingersDown() {
  return touchHeld.size;
}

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
  // Reached with Tab, the key is held while Enter or Space is.
  const byKeyboard = (event) => event.code === 'Enter' || event.code === 'Space' ||
                                event.code === 'NumpadEnter';
  button.addEventListener('keydown', (event) => {
    if (!byKeyboard(event) || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    if (!event.repeat) showKeyDown(button, `key ${event.code}`);
  });
  button.addEventListener('keyup', (event) => {
    if (!byKeyboard(event)) return;
    event.preventDefault();
    showKeyUp(button, `key ${event.code}`);
  });
  button.addEventListener('blur', () => {
    for (const code of ['Enter', 'Space', 'NumpadEnter']) showKeyUp(button, `key ${code}`);
  });
}

export function updateShowKeys(running) {
  if (running === showKeysEnabled) return;
  showKeysEnabled = running;
  for (const button of showKeyRow.children) button.disabled = !running;
  if (!running) showKeysReleased();
}
