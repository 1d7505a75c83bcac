// The music: libopenmpt in an AudioWorklet, volume and mute, and the music kept in step with the
// picture.

import { act, isDragging, seekUnderWay } from './controls.js';
import { setLabel } from './display.js';
import { $, demo, params, runtime, store, stored } from './page.js';
import { waitingForFrame } from './waits.js';
import { ChiptuneJsPlayer } from '../chiptune3/chiptune3.js';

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
export function prepareAudio() {
  if (audioContext) return;
  try {
    audioContext = new AudioContext();
    audioContext.resume().catch(() => {});
  } catch (e) {
    audioContext = null;
  }
}

export function audioOpen() {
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

export function audioPlay(id, bytes, loop) {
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

export function audioStop() {
  music.playing = false;
  syncMusic();
}

export function audioPause(paused) {
  music.paused = paused;
  syncMusic();
}

export function audioPosition(seconds) {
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

export function applyVolume() {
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
playHidden.addEventListener('change', () => {
  store('three.playHidden', playHidden.checked ? '1' : '0');
});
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

export function keepInStep(now) {
  if (!runtime.ready || demo.phase !== 'running' || document.visibilityState !== 'visible' ||
      isDragging() || !music.running || demo.audio !== 'playing' || music.position !== null ||
      Module._web_paused() || Module._web_hidden() || Module._web_backwards() || seekUnderWay()) {
    return;
  }
  // While the show waits of its own accord (its clock, not a frame) the music goes on alone:
  // the two are measured again once it presents frames.
  if (!waitingForFrame()) {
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
  // With hashes=1 every frame is shown, to be compared: the music is moved instead.
  if (ahead > 0 && params.get('hashes') !== '1') {
    // The music ran on: the picture goes to it (where the seek lands, the player moves the
    // music to the frame's time, which is a few milliseconds back).
    const frame = Math.min(runtime.showFrames, demo.frame + Math.round(ahead * fps));
    act(() => Module._web_seek(frame));
  } else {
    audioPosition(demo.audioSeconds - ahead);
  }
  musicMoved();
}
