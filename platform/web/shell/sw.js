// The page's offline copy: the site's files of one build, kept under a cache named after
// them. A new build has a new name and a new worker, which takes over only when no page of
// the old one is open; so a page never mixes one build's script with another's program.
'use strict';
var CACHE = '@CACHE@';
var FILES = @FILES@;  // each file and the digest it must have
var LATER = @LATER@;  // the same, for the files kept when the page first fetches them

// Keeps the files of `names` that this build fetches later (the glyphs of the scales a page
// may show) and the cache does not hold yet, each with this build's contents; one that cannot
// be had now is kept when the page first fetches it.
function keep(cache, names) {
  return Promise.all(names.filter(function (name) {
    return Object.prototype.hasOwnProperty.call(LATER, name);
  }).map(function (name) {
    return cache.match(name).then(function (kept) {
      if (kept) return null;
      return fetch(new Request(name, {integrity: LATER[name]})).then(function (answer) {
        return answer.ok ? cache.put(name, answer) : null;
      });
    }).catch(function () { return null; });
  }));
}

// The later files an older build's cache holds: the scales the pages of this device showed.
function keptBefore() {
  return caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('swivlet-') === 0 && name !== CACHE;
    }).map(function (name) {
      return caches.open(name).then(function (old) { return old.keys(); });
    }));
  }).then(function (lists) {
    var names = [];
    lists.forEach(function (requests) {
      requests.forEach(function (request) {
        var path = new URL(request.url).pathname;
        names.push(path.slice(path.lastIndexOf('/') + 1));
      });
    });
    return names;
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return Promise.all(Object.keys(FILES).map(function (name) {
      // Asked of the server again (it may answer that the browser's copy is current), and
      // taken only with this build's contents.
      return fetch(new Request(name, {cache: 'no-cache', integrity: FILES[name]}))
        .then(function (answer) {
          if (!answer.ok) throw new Error(name + ': ' + answer.status);
          return cache.put(name, answer);
        });
    })).then(function () {
      // A new build keeps the glyphs of the scales the old one kept, this build's.
      return keptBefore().then(function (names) { return keep(cache, names); });
    });
  }).catch(function (error) {
    // A file that is not this build's (a site copied half-way): nothing is kept, and the
    // worker before this one stays in charge.
    return caches.delete(CACHE).then(function () { throw error; });
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('swivlet-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// A page asks for the glyphs of the scales it may show on its device: {keep: [names]}.
self.addEventListener('message', function (event) {
  var names = event.data && Array.isArray(event.data.keep) ? event.data.keep : [];
  event.waitUntil(caches.open(CACHE).then(function (cache) { return keep(cache, names); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var path = new URL(request.url).pathname;
  var page = request.mode === 'navigate' && /\/(index\.html)?$/.test(path);
  var name = path.slice(path.lastIndexOf('/') + 1);
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(page ? 'index.html' : request, {ignoreSearch: page}).then(function (kept) {
      if (kept) return kept;
      if (!Object.prototype.hasOwnProperty.call(LATER, name)) return fetch(request);
      // The glyphs of another scale: kept once fetched, when they are this build's.
      return fetch(new Request(name, {integrity: LATER[name]})).then(function (answer) {
        if (answer.ok) cache.put(name, answer.clone());
        return answer;
      });
    });
  }));
});
