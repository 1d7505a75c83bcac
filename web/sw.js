// The page's service worker: after the first visit the page, the show, its DATA and the music
// player come from the cache, so that the page works without the network. web/build.sh writes
// the list of the page's files and a name made from their hash into the copy in the site folder:
// a new build has a new cache, which replaces the old one once it holds every file.
const cacheName = 'three-@BUILD_HASH@';
const files = [@BUILD_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
                      .then((cache) => cache.addAll(files.map((file) => new Request(file, {
                        cache: 'reload' }))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter(
                          (name) => name.startsWith('three-') && name !== cacheName)
                          .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// The page's own files from the cache (a link's parameters do not matter); the rest as usual.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(cacheName)
                        .then((cache) => cache.match(request, { ignoreSearch: true }))
                        .then((cached) => cached || fetch(request)));
});
