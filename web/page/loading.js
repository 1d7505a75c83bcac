// Loading and updates: the module and its data fetched with their progress, failures told with
// Retry, the notice about flashing, the offline worker and a new version told.

import { $, demo, overlay, setStatus, startButton, stored } from './page.js';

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
};

export const loading = {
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
    const what = loadNames[name].replace(/^./, (letter) => letter.toUpperCase());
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
      this.failed('The show\'s script (three.js) could not be loaded. Check the connection ' +
                  'and retry.');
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

export const flashNotice = $('flash-notice');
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
