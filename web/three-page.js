// The page's half of the browser host, in the modules of page/: the picture (display.js), the
// player's controls (controls.js), the keyboard and the show's keys on screen (keys.js), links
// (links.js), the music (audio.js), the console panel (console.js), the show's waits (waits.js),
// loading and updates (loading.js), the show's life (show.js), what they share (page.js); Download
// video is video-export.js. The compiled show (three.js, three.wasm, three.data) reaches the page
// through Module.demoHost (show.js); the page drives the player through the web_* calls of
// src/hosts/page.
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

// Every part registers its handlers as it loads; show.js sets up window.Module for three.js.
import './page/console.js';
import './page/keys.js';
import './page/links.js';
import './page/show.js';
import { applyVolume } from './page/audio.js';
import { clearCanvas, fitCanvas, updateFullscreenButton } from './page/display.js';
import { loading } from './page/loading.js';
import { tick } from './page/waits.js';

fitCanvas();
updateFullscreenButton();
applyVolume();
clearCanvas();
requestAnimationFrame(tick);
loading.run();
