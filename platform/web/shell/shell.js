// The page around the game: the Num Lock hint, the on-screen keys, the two toggles and the
// offline copy (a service worker). It runs once the game shows its first frame (index.html). The on-screen keys send the game the very key events a
// keyboard sends, on window, where the game listens; so a box that is open takes them as it
// takes the keyboard's, and nothing reaches the game meanwhile.
(function () {
  'use strict';
  var byId = function (id) { return document.getElementById(id); };

  // The keypad's keys with Num Lock off report where they move, not their digits.
  var NAVIGATION = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp',
                    'PageDown', 'Clear', 'Insert', 'Delete'];
  window.addEventListener('keydown', function (event) {
    if (event.swivletPad) return;
    var keypad = (event.code || '').indexOf('Numpad') === 0 || event.location === 3;
    if (!keypad) return;
    if (NAVIGATION.indexOf(event.key) >= 0) byId('numlock').hidden = false;
    else if (/^[0-9]$/.test(event.key)) byId('numlock').hidden = true;
  }, true);

  // A key of the on-screen keypad: down and up, as a keyboard sends it.
  function send(button) {
    var code = button.dataset.code;
    var init = {code: code, key: button.dataset.key, bubbles: true, cancelable: true,
                location: code.indexOf('Numpad') === 0 ? 3 : 0};
    ['keydown', 'keyup'].forEach(function (type) {
      var event = new KeyboardEvent(type, init);
      event.swivletPad = true;
      window.dispatchEvent(event);
    });
  }

  // A press on a button that must not take the keys from the game: the press itself keeps the
  // focus where it is (for a mouse, a pen and a finger alike).
  function keepFocus(button, action) {
    button.addEventListener('pointerdown', function (event) {
      if (event.button !== 0) return;
      event.preventDefault();
      button.classList.add('held');
      action();
    });
    ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
      button.addEventListener(type, function () { button.classList.remove('held'); });
    });
    // A click without a pointer (a screen reader's, or Return on a focused button).
    button.addEventListener('click', function (event) { if (event.detail === 0) action(); });
  }

  var pad = byId('pad');
  Array.prototype.forEach.call(pad.querySelectorAll('button'), function (button) {
    button.tabIndex = -1;  // the keyboard has these keys itself
    keepFocus(button, function () { send(button); });
  });
  pad.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // Shown at first where the pointer is a finger; a toggle everywhere.
  var padToggle = byId('pad-toggle');
  function showPad(shown) {
    pad.hidden = !shown;
    padToggle.setAttribute('aria-pressed', String(shown));
  }
  showPad(window.matchMedia('(pointer: coarse)').matches);
  keepFocus(padToggle, function () { showPad(pad.hidden); });

  // Keys without a keypad: the game's key map keeps the choice (in the page's storage, so
  // that a choice in another tab reaches this one's game and toggle too). The toggle shows
  // the layout the game uses.
  var keysToggle = byId('keys-toggle');
  function keysInUse() {
    if (typeof window.swivletKeys === 'function') return window.swivletKeys();
    try { return localStorage.getItem('swivlet.keys'); } catch (error) { return null; }
  }
  function showKeys() {
    keysToggle.setAttribute('aria-pressed', String(keysInUse() === 'arrows'));
  }
  function offerKeys() {
    if (typeof window.swivletSetKeys !== 'function') return false;
    keysToggle.hidden = false;
    showKeys();
    return true;
  }
  keepFocus(keysToggle, function () {
    if (typeof window.swivletSetKeys !== 'function') return;
    window.swivletSetKeys(keysInUse() === 'arrows' ? 'keypad' : 'arrows');
    showKeys();
  });
  window.addEventListener('storage', function (event) {
    if (event.key === 'swivlet.keys') showKeys();
  });
  // The key map comes with the game's program: offered once it is there.
  if (!offerKeys()) {
    var watch = new MutationObserver(function () { if (offerKeys()) watch.disconnect(); });
    watch.observe(byId('screen'), {attributes: true, attributeFilter: ['hidden']});
    window.addEventListener('load', function () { if (offerKeys()) watch.disconnect(); });
  }
  // Where the page says why the game cannot run, its words stay in view as the controls come.
  if (!byId('ended').hidden) byId('ended').scrollIntoView({block: 'nearest'});
  document.documentElement.dataset.surround = 'ready';  // its controls work from now

  // The offline copy, once the game shows its first frame and the page has loaded (the
  // worker's start and the files it keeps wait until then): its files come from the
  // browser's cache. Once the worker runs, it keeps the glyphs of every scale the page may
  // show on this device too (page.js says which), also those this page fetched before.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    var shown = false, loaded = document.readyState === 'complete';
    var keepGlyphs = function (registration) {
      if (!registration.active || typeof window.swivletOfflineGlyphs !== 'function') return;
      registration.active.postMessage({keep: window.swivletOfflineGlyphs()});
    };
    var register = function () {
      if (!shown || !loaded) return;
      setTimeout(function () {
        navigator.serviceWorker.register('sw.js').catch(function () {});
        navigator.serviceWorker.ready.then(keepGlyphs);
      });
    };
    window.addEventListener('swivlet-first-frame', function () { shown = true; register(); });
    window.addEventListener('load', function () { loaded = true; register(); });
    if (performance.getEntriesByName('swivlet-first-frame').length > 0) shown = true;
    register();
  }
})();
