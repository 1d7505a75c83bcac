// The picture: the canvas at the largest whole scale that fits, fullscreen and its bar, the
// frame saved as a PNG.

import { drawMarks, isDragging } from './controls.js';
import { fingersDown } from './keys.js';
import {
  $, canvas, context2d, demo, picture, playerBox, saveBlob, setStatus, showKeyRow, side,
} from './page.js';

// ---- display --------------------------------------------------------------------------------

let imageData = null;
export const touchScreen = window.matchMedia('(hover: none) and (pointer: coarse)');
let pictureScale = 0;  // device pixels a show pixel

// The largest whole scale that fits, in device pixels, so every show pixel is the same size:
// beside the controls on a wide, low screen, above them otherwise, and the whole screen in
// fullscreen (where the controls lie over the picture). The timeline, the bar and the show's keys
// stay on the screen; the status line may be below it.
export function fitCanvas() {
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

// The show's screen mode: the canvas takes its size, black until the first frame.
export function setCanvasSize(width, height) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    imageData = null;
    fitCanvas();
  }
  clearCanvas();
}

export function drawFrame(rgba, width, height) {
  if (!imageData || imageData.width !== width || imageData.height !== height) {
    imageData = context2d.createImageData(width, height);
  }
  imageData.data.set(rgba);
  context2d.putImageData(imageData, 0, 0);
}

export function clearCanvas() {
  context2d.fillStyle = '#000';
  context2d.fillRect(0, 0, canvas.width, canvas.height);
}

export function toggleFullscreen() {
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
export function controlsActive() {
  playerBox.classList.remove('idle');
  if (idleTimer) clearTimeout(idleTimer);
  idleTimer = null;
  if (document.fullscreenElement !== playerBox) return;
  idleTimer = setTimeout(() => {
    idleTimer = null;
    const focusInSide = side.contains(document.activeElement);
    if (document.fullscreenElement === playerBox && fingersDown() === 0 && !isDragging() &&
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

export function updateFullscreenButton() {
  const full = document.fullscreenElement === playerBox;
  setLabel($('fullscreen'), full ? 'Leave fullscreen' : 'Fullscreen', '#i-fullscreen');
}

// A control's words (for screen readers and its tooltip) and icon.
export function setLabel(button, text, icon) {
  const label = button.querySelector('.label');
  if (label && label.textContent !== text) label.textContent = text;
  const use = button.querySelector('use');
  if (use && icon && use.getAttribute('href') !== icon) use.setAttribute('href', icon);
  const keys = button.dataset.keys ? ` (${button.dataset.keys})` : '';
  if (button.title !== text + keys) button.title = text + keys;
}

// The frame on the canvas as a PNG download: 320 x 240, lossless, numbered by its frame.
export function screenshot() {
  if (demo.phase !== 'running' && demo.phase !== 'ended') return;
  const name = `three-frame-${String(demo.frame).padStart(5, '0')}.png`;
  canvas.toBlob((blob) => {
    if (!blob) return;
    saveBlob(blob, name);
    setStatus(`Saved ${name}.`);
  }, 'image/png');
}

