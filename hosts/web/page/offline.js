'use strict';
// The service worker of the page: it keeps one build's files together in a
// cache named after the build, so that a player who opened the page once
// plays on without the network. scripts/web.sh fills in the build and its
// files. The page's address always asks the network first (and falls back
// to the cache), so a new build is what the next visit gets; every other
// file is asked for with its build in the address ("spiel.wasm?v=..."), so
// a page only ever gets the files of its own build, from its build's cache
// or, the first time, from the network.
const kBuild = '@BUILD@';
const kFiles = [@FILES@];
const kCache = 'quaderrollen-' + kBuild;
// The build before stays for pages of it still open; older ones go.
const kStampKey = 'installed-at';

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) {
    return cache.addAll(kFiles.map(function (name) { return new Request(name, { cache: 'reload' }); }))
      .then(function () { return cache.put(kStampKey, new Response(String(Date.now()))); });
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    const others = names.filter(function (n) { return n.startsWith('quaderrollen-') && n !== kCache; });
    return Promise.all(others.map(function (name) {
      return caches.open(name).then(function (cache) { return cache.match(kStampKey); })
        .then(function (stamp) { return stamp ? stamp.text() : '0'; })
        .then(function (at) { return { name: name, at: Number(at) }; });
    })).then(function (builds) {
      builds.sort(function (a, b) { return b.at - a.at; });
      return Promise.all(builds.slice(1).map(function (b) { return caches.delete(b.name); }));
    });
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET') return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request, { cache: 'no-store' }).catch(function () {
      return caches.open(kCache).then(function (cache) { return cache.match('index.html'); })
        .then(function (page) { return page || Response.error(); });
    }));
    return;
  }
  event.respondWith(caches.match(request).then(function (kept) { return kept || fetch(request); }));
});
