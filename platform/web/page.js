// The page's side of the browser backend: the canvas, the keyboard, the message box, the
// beep and the end, as functions the program imports (an emscripten JavaScript library).
//
// The program's loop runs inside the page's own event loop: a timer of the page, or a key,
// calls swivlet_step (one turn of the loop), which says when to call it next. Inside a step
// swivlet_box_next, swivlet_glyphs_wait and swivlet_fetch suspend the program (Asyncify)
// until the box gets input or a file has come, and the page carries on meanwhile.
//
// The text's glyphs come in files drawn at build time for every scale up to SWIVLET_MAX_SCALE
// (the build's --pre-js): the labels' for the page's scale as the page starts (index.html
// asks for them beside the program's WebAssembly), the box's once the first frame is on the
// canvas, and the rest of ASCII's only for a box whose text needs it.

mergeInto(LibraryManager.library, {
  $SwivletPage: {
    keys: [],         // key-downs for the game: [code, key, modifiers, arrival]
    wake: null,       // resumes a suspended swivlet_box_next
    timer: 0,         // the setTimeout of the next step
    stepping: false,  // a step runs (or waits, suspended, in a box)
    boxOpen: false,   // whether a message box is open
    boxInput: [],     // the box's keys and pointer input: [kind, code, x, y]
    boxListeners: {}, // the box's pointer listeners, by event
    audio: null,      // the AudioContext, made at the first beep
    frames: 0,
    ended: false,
    soon: false,      // the view has changed: the step after the one that runs comes at once

    // The keys' layout, 'keypad' or 'arrows' (for a keyboard without a keypad: the arrows,
    // Enter and the right Shift send the keypad's codes), remembered in the page's storage.
    storageKey: 'swivlet.keys',
    layout: null,
    // The keys of the arrow layout (platform/web/keys.cpp maps them): while it is on, the
    // browser's own actions for them (scrolling, a focused button's click) do not happen.
    arrowLayoutKeys: {ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1, Enter: 1,
                      ShiftRight: 1},

    keyLayout: function() {
      if (SwivletPage.layout === null) {
        var stored = null;
        try {
          stored = window.localStorage.getItem(SwivletPage.storageKey);
        } catch (error) {
          // No storage (blocked, or a sandboxed frame): the default, for this visit.
        }
        SwivletPage.layout = stored === 'arrows' ? 'arrows' : 'keypad';
      }
      return SwivletPage.layout;
    },

    // The page's entry point for the layout toggle of its surround (shell/index.html):
    // window.swivletSetKeys('arrows' | 'keypad') switches the layout from the next key on
    // and remembers it for the next visits; it returns the layout now in use, and
    // window.swivletKeys() tells it without changing it. Any other value changes nothing.
    setKeys: function(layout) {
      if (layout !== 'arrows' && layout !== 'keypad') return SwivletPage.keyLayout();
      SwivletPage.layout = layout;
      try {
        window.localStorage.setItem(SwivletPage.storageKey, layout);
      } catch (error) {
        // Not remembered where the page may not store anything; it holds for this visit.
      }
      return layout;
    },

    // A layout chosen in another tab of the page holds here too, from the next key on.
    followLayout: function() {
      window.addEventListener('storage', function(event) {
        if (event.key === SwivletPage.storageKey || event.key === null) SwivletPage.layout = null;
      });
    },

    element: function(id) { return document.getElementById(id); },

    // A box larger than the page's view scrolls; it shows its middle, and OK, in view.
    middle: function(layer) {
      layer.scrollLeft = (layer.scrollWidth - layer.clientWidth) / 2;
      layer.scrollTop = (layer.scrollHeight - layer.clientHeight) / 2;
    },

    // The page's surround waits with its text until the game shows its first frame or says
    // why it cannot (index.html).
    reveal: function() {
      if (!window.swivletReveal || !window.swivletReveal()) return;
      // The text above moves the game: it comes into view again, as its focus brought it.
      var screen = SwivletPage.element('screen');
      if (document.activeElement === screen) {
        screen.blur();
        screen.focus();
      }
    },

    // Says on the page, in words, why the game cannot run, in place of the game; `retry`:
    // offer to load the page again.
    cannotRun: function(why, retry) {
      if (document.readyState === 'loading') {  // the words' places are not there yet
        document.addEventListener('DOMContentLoaded', function() {
          SwivletPage.cannotRun(why, retry);
        });
        return;
      }
      if (SwivletPage.ended) return;
      SwivletPage.ended = true;
      window.dispatchEvent(new Event('swivlet-ended'));  // for the pads (gamepad.js)
      SwivletPage.reveal();
      SwivletPage.element('screen').hidden = true;
      SwivletPage.element('box').hidden = true;
      SwivletPage.element('ended-why').textContent = why;
      SwivletPage.element('again').hidden = !retry;
      var ended = SwivletPage.element('ended');
      ended.hidden = false;
      ended.scrollIntoView({block: 'nearest'});
    },

    // Before the program runs: opened from a file, the page cannot fetch its WebAssembly
    // (browsers refuse file:// fetches), so it says how to serve it instead of staying blank;
    // a program that fails to load or aborts says so too.
    checkStart: function() {
      // The script may run before the page's elements are there (index.html asks for it
      // first): the program starts, and the words for a page that cannot run come, once
      // they are.
      if (document.readyState === 'loading') {
        addRunDependency('swivlet-page');
        document.addEventListener('DOMContentLoaded', function() {
          SwivletPage.checkFile();
          removeRunDependency('swivlet-page');
        });
      } else {
        SwivletPage.checkFile();
      }
      // The program's end on a failure (its WebAssembly not fetched or not compiled, an
      // abort, a trap) is a WebAssembly.RuntimeError that nothing catches.
      var failed = function(error) {
        if (typeof WebAssembly === 'object' && !(error instanceof WebAssembly.RuntimeError)) return;
        SwivletPage.cannotRun('The game could not load or stopped with an error.', true);
      };
      window.addEventListener('error', function(event) { failed(event.error); });
      window.addEventListener('unhandledrejection', function(event) { failed(event.reason); });
    },
    checkFile: function() {
      if (location.protocol !== 'file:') return;
      addRunDependency('swivlet-served');  // never met: nothing is fetched
      var folder = decodeURIComponent(location.pathname.replace(/[^\/]*$/, ''));
      SwivletPage.cannotRun('Swivlet cannot run from a file: its page must be served over ' +
                            'http. Serve its folder with a web server, for example ' +
                            '"python3 -m http.server --bind 127.0.0.1 -d ' + folder + ' 8000", ' +
                            'and open http://127.0.0.1:8000/ in the browser.', false);
    },

    // The game starts when the page is first seen: in a tab opened in the background the
    // program loads but does not run (no form load, no timer) until the tab is shown.
    startWhenSeen: function() {
      if (document.visibilityState === 'visible') return;
      addRunDependency('swivlet-seen');
      var seen = function() {
        if (document.visibilityState !== 'visible') return;
        document.removeEventListener('visibilitychange', seen);
        removeRunDependency('swivlet-seen');
      };
      document.addEventListener('visibilitychange', seen);
    },

    // The window's scale at the viewport (scaleFor), for the window's size at scale 1 as the
    // program gives it; until it does, the game's window's (179 × 98), for the labels' glyphs
    // fetched as the script starts.
    unit: [179, 98],
    view: '',   // the view's size and ratio as swivlet_page_view last saw them
    views: 0,   // how many views it has seen
    scale: function() { return SwivletPage.scaleFor(SwivletPage.unit[0], SwivletPage.unit[1]); },

    // The files of glyphs by name ("labels-2"): {data: the bytes, or null when the fetch
    // failed; done: whether it ended; waiting: what runs when it ends}. Fetched once each,
    // and again once the program forgets one it could not have (swivlet_glyphs_forget).
    // The page asks for the first file itself, as it starts (index.html).
    glyphFiles: {},
    glyphsAgain: {},  // the files forgotten, by name
    glyphs: function(name) {
      var file = SwivletPage.glyphFiles[name];
      if (file) return file;
      file = SwivletPage.glyphFiles[name] = {data: null, done: false, waiting: []};
      var first = window.swivletFirstGlyphs;
      var asked = first && first.name === name && !first.taken;
      if (asked) first.taken = true;
      // A file asked for again was not to be had, or not to be read: not from the cache.
      var again = SwivletPage.glyphsAgain.hasOwnProperty(name) ? {cache: 'reload'} : {};
      var bytes = asked ? first.bytes : fetch(name + '.bin', again).then(
          function(response) {
            if (!response.ok) throw new Error(response.statusText);
            return response.arrayBuffer();
          });
      bytes.then(function(bytes) { file.data = new Uint8Array(bytes); }, function() {})
        .then(function() {
          file.done = true;
          file.waiting.splice(0).forEach(function(then) { then(); });
        });
      return file;
    },

    // The program starts once the labels' glyphs the page fetched as it started have come
    // (or failed): it would otherwise stop at once to wait for them.
    startWithFirstGlyphs: function() {
      if (!window.swivletFirstGlyphs) return;
      var file = SwivletPage.glyphs(window.swivletFirstGlyphs.name);
      if (file.done) return;
      addRunDependency('swivlet-glyphs');
      file.waiting.push(function() { removeRunDependency('swivlet-glyphs'); });
    },

    // The browser's own actions for the game's keys: F1 opens help, F5 reloads.
    ownsKey: function(code) { return code === 'F1' || code === 'F5' || code === 'Escape'; },

    // The keypad's keys with Num Lock off, by the key they report.
    keypadNavigation: {End: '1', ArrowDown: '2', PageDown: '3', ArrowLeft: '4', Clear: '5',
                       ArrowRight: '6', Home: '7', ArrowUp: '8', PageUp: '9', Insert: '0'},

    // The physical key of a keyboard event. Some browsers (Android's) report no code: the
    // key and its location stand in for it, the keypad's location (3) telling its digits and
    // Enter from the main row's.
    codeOf: function(event) {
      if (event.code) return event.code;
      var key = event.key || '';
      var keypad = event.location === 3;
      if (/^[0-9]$/.test(key)) return (keypad ? 'Numpad' : 'Digit') + key;
      if (keypad && SwivletPage.keypadNavigation.hasOwnProperty(key)) {
        return 'Numpad' + SwivletPage.keypadNavigation[key];
      }
      if (key === 'Enter') return keypad ? 'NumpadEnter' : 'Enter';
      if (key === ' ') return 'Space';
      if (/^(Shift|Control|Alt|Meta)$/.test(key) && event.location > 0) {
        return key + (event.location === 2 ? 'Right' : 'Left');
      }
      if (/^[a-z]$/i.test(key)) return 'Key' + key.toUpperCase();
      return key;  // Escape, F1, the arrows …: their codes are their keys' names
    },

    onKeyDown: function(event) {
      if (SwivletPage.ended) return;
      var code = SwivletPage.codeOf(event);
      if (SwivletPage.ownsKey(code) ||
          (SwivletPage.keyLayout() === 'arrows' && SwivletPage.arrowLayoutKeys[code])) {
        event.preventDefault();
      }
      if (SwivletPage.boxOpen) {
        // A box is open: its keys are the box's, and none reaches the game. The keys that
        // close it (the build's SWIVLET_BOX_CLOSING_KEYS, from the game's key table) do only
        // that.
        if (SWIVLET_BOX_CLOSING_KEYS.indexOf(code) >= 0) event.preventDefault();
        // A key held down repeats: the box tells a repeat from a press of its own.
        SwivletPage.boxInput.push([1, code, event.repeat ? 1 : 0, 0]);
        SwivletPage.resume();
        return;
      }
      var modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
      // The event's time is on the clock the program reads, performance.now()'s.
      var arrival = Math.min(event.timeStamp, performance.now());
      SwivletPage.keys.push([code, event.key, modifiers, arrival]);
      SwivletPage.schedule(0);
    },

    // A box closes when its closing key comes up, not when it goes down.
    onKeyUp: function(event) {
      if (SwivletPage.ended || !SwivletPage.boxOpen) return;
      SwivletPage.boxInput.push([5, SwivletPage.codeOf(event), 0, 0]);
      SwivletPage.resume();
    },

    resume: function() {
      var wake = SwivletPage.wake;
      if (!wake) return;
      SwivletPage.wake = null;
      wake();
    },

    // The next step in `timeout` ms (-1: at the next key; -2: never, the program has ended).
    // A step that runs already schedules its own follower when it returns.
    schedule: function(timeout) {
      if (SwivletPage.stepping || SwivletPage.ended || timeout < -1) return;
      clearTimeout(SwivletPage.timer);
      SwivletPage.timer = timeout >= 0 ? setTimeout(SwivletPage.step, timeout) : 0;
    },

    step: function() {
      SwivletPage.timer = 0;
      if (SwivletPage.stepping || SwivletPage.ended) return;
      SwivletPage.stepping = true;
      Promise.resolve(ccall('swivlet_step', 'number', [], [], {async: true}))
          .then(function(next) {
            SwivletPage.stepping = false;
            var now = SwivletPage.keys.length > 0 || SwivletPage.soon;
            SwivletPage.soon = false;
            SwivletPage.schedule(now && next > -2 ? 0 : next);
          });
    },

    // Copies the program's pixels (red, green, blue and alpha bytes, rows packed) onto a
    // canvas.
    paint: function(canvas, rgba, width, height) {
      if (canvas.width !== width) canvas.width = width;
      if (canvas.height !== height) canvas.height = height;
      var context = canvas.getContext('2d', {alpha: false});
      var image = context.createImageData(width, height);
      image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
      context.putImageData(image, 0, 0);
    },

    // One canvas pixel on one device pixel: the CSS size undoes the device-pixel ratio, and
    // the canvas stands on whole device pixels (snap). A browser may paint a box on whole
    // CSS pixels, and a canvas of 895 device pixels at a ratio of 3 is not a whole number of
    // them: it is laid out at the whole number nearest, and a transform stretches that to
    // exactly its device pixels.
    fit: function(canvas, width, height) {
      var ratio = window.devicePixelRatio || 1;
      var css = [width / ratio, height / ratio];
      var laid = [Math.max(1, Math.round(css[0])), Math.max(1, Math.round(css[1]))];
      var size = [laid[0] + 'px', laid[1] + 'px'];
      var stretch = css[0] === laid[0] && css[1] === laid[1] ? '' :
          'scale(' + css[0] / laid[0] + ', ' + css[1] / laid[1] + ')';
      if (canvas.style.width === size[0] && canvas.style.height === size[1] &&
          canvas.swivletStretch === stretch) {
        return;
      }
      canvas.style.width = size[0];
      canvas.style.height = size[1];
      canvas.style.transformOrigin = '0 0';
      canvas.style.transform = stretch;
      canvas.swivletStretch = stretch;
      SwivletPage.snap(canvas);
    },

    // Where the layout puts a canvas between device pixels (centred in a width or height of
    // an odd number of device pixels, under a line of text of a fractional height, at a
    // ratio of 2.625 …), the browser would resample its pixels: the canvas is moved onto
    // whole ones. A browser may paint a box on whole CSS pixels, so the canvas goes to the
    // nearest place that is both a whole number of CSS pixels and of device pixels, a
    // multiple of gridStep (8 CSS pixels, 21 device pixels, at 2.625). Done again whenever
    // the layout or the ratio changes (watchLayout).
    gridStep: function(ratio) {
      for (var step = 1; step <= 64; ++step) {
        if (Math.abs(step * ratio - Math.round(step * ratio)) < 1e-6) return step;
      }
      return 1;
    },
    snap: function(canvas) {
      if (canvas.hidden) return;
      var ratio = window.devicePixelRatio || 1;
      var step = SwivletPage.gridStep(ratio);
      var shift = canvas.swivletShift || [0, 0];
      var place = canvas.getBoundingClientRect();
      // Where the layout puts it in what scrolls it (the box's layer, or the page), which
      // scrolls by whole device pixels.
      var layer = SwivletPage.element('box');
      var scrolled = layer.contains(canvas) ? [layer.scrollLeft, layer.scrollTop]
                                            : [window.scrollX, window.scrollY];
      var x = place.left - shift[0] + scrolled[0];
      var y = place.top - shift[1] + scrolled[1];
      var to = [Math.round(x / step) * step - x, Math.round(y / step) * step - y];
      // The layout's own places are 64ths of a CSS pixel.
      to = [Math.round(to[0] * 64) / 64, Math.round(to[1] * 64) / 64];
      if (to[0] === shift[0] && to[1] === shift[1]) return;
      canvas.swivletShift = to;
      canvas.style.position = 'relative';
      canvas.style.left = to[0] + 'px';
      canvas.style.top = to[1] + 'px';
    },
    snapAll: function() {
      SwivletPage.snap(SwivletPage.element('screen'));
      if (SwivletPage.boxOpen) SwivletPage.snap(SwivletPage.element('box-pixels'));
    },
    // Any change of size on the page can move the canvases: the page's parts, the view, the
    // canvases themselves. The observer's call comes after the layout and before the frame
    // is painted.
    watchLayout: function() {
      if (typeof ResizeObserver !== 'function') return;
      var watch = new ResizeObserver(SwivletPage.snapAll);
      var watched = [document.documentElement, document.body];
      [document.body, SwivletPage.element('game'), SwivletPage.element('box')].forEach(
          function(parent) {
            if (parent) watched.push.apply(watched, parent.children);
          });
      watched.forEach(function(element) { watch.observe(element); });
      window.addEventListener('scroll', SwivletPage.snapAll, {passive: true});
      SwivletPage.element('box').addEventListener('scroll', SwivletPage.snapAll,
                                                  {passive: true});
    },

    // The room a box has in the view, in device pixels: the view less a margin all round.
    boxMargin: 8,
    boxRoom: function() {
      var ratio = window.devicePixelRatio || 1;
      var view = document.documentElement;
      var margin = 2 * SwivletPage.boxMargin;
      return [Math.floor((view.clientWidth - margin) * ratio),
              Math.floor((view.clientHeight - margin) * ratio)];
    },

    // The scale the game's first box (its farewell: SWIVLET_BOX_UNIT, its size at scale 1,
    // from the build) takes in the view with the window at scale `most`, as the program fits
    // a box (MessageBox::fitting_scale): the largest up to the window's at which it lies
    // wholly in the box's room, else 1.
    boxScale: function(most) {
      var room = SwivletPage.boxRoom();
      var fits = Math.min(Math.floor(room[0] / SWIVLET_BOX_UNIT[0]),
                          Math.floor(room[1] / SWIVLET_BOX_UNIT[1]));
      return Math.min(Math.max(fits, 1), Math.max(most, 1));
    },

    // The window's scale: the largest whole number at which it takes at most 90 % of the
    // viewport's width and 60 % of its height (room for the page's text and keypad), in
    // device pixels; never less than the device-pixel ratio rounded, never more than the
    // largest scale the page has glyphs for. Beyond that the window stays at that scale,
    // centred in a larger surround.
    scaleFor: function(unitWidth, unitHeight) {
      var ratio = window.devicePixelRatio || 1;
      var view = document.documentElement;
      return SwivletPage.scaleAt(view.clientWidth * ratio, view.clientHeight * ratio, ratio,
                                 unitWidth, unitHeight);
    },
    // The same for a view of `width` × `height` device pixels at that device-pixel ratio.
    scaleAt: function(width, height, ratio, unitWidth, unitHeight) {
      var fits = Math.floor(Math.min(width * 0.9 / unitWidth, height * 0.6 / unitHeight));
      var least = Math.max(1, Math.round(ratio));
      return Math.min(SWIVLET_MAX_SCALE, Math.max(least, fits));
    },

    // The files of glyphs the offline copy keeps (shell.js hands them to the service worker):
    // the labels' at every scale the page may show on this device, the box's at every scale
    // up to the largest of those. Those are
    // the scales of its view and of the screen, each as it is and turned (a phone's other
    // orientation), at the device-pixel ratio of every zoom a browser offers (25 % to 500 %;
    // a zoom leaves the view's device pixels as they are).
    zooms: [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5],
    offlineGlyphs: function() {
      var ratio = window.devicePixelRatio || 1;
      var view = document.documentElement;
      var sizes = [[view.clientWidth, view.clientHeight],
                   [window.screen.availWidth || 0, window.screen.availHeight || 0]];
      var scales = {};
      scales[SwivletPage.scale()] = true;
      sizes.forEach(function(size) {
        [size, [size[1], size[0]]].forEach(function(turned) {
          SwivletPage.zooms.forEach(function(zoom) {
            scales[SwivletPage.scaleAt(turned[0] * ratio, turned[1] * ratio, ratio * zoom,
                                       SwivletPage.unit[0], SwivletPage.unit[1])] = true;
          });
        });
      });
      // A box takes the largest scale up to the window's that fits the view, which may be
      // any below the window's: the boxes' files of every scale up to the largest kept.
      var names = [];
      var largest = 1;
      Object.keys(scales).sort(function(a, b) { return a - b; }).forEach(function(scale) {
        names.push('labels-' + scale + '.bin');
        largest = Math.max(largest, Number(scale));
      });
      for (var box = 1; box <= largest; ++box) names.push('box-' + box + '.bin');
      return names;
    },

    // The viewport or the zoom (the device-pixel ratio) has changed: the pixels shown keep
    // one canvas pixel on one device pixel, and the program picks the scales anew at once:
    // the window's in its next step, or, while a box is open, the window's and the box's
    // through the box's input.
    onResize: function() {
      var screen = SwivletPage.element('screen');
      SwivletPage.fit(screen, screen.width, screen.height);
      if (SwivletPage.boxOpen) {
        var box = SwivletPage.element('box-pixels');
        SwivletPage.fit(box, box.width, box.height);
      }
      SwivletPage.snapAll();
      SwivletPage.watchZoom();
      if (SwivletPage.ended) return;
      if (SwivletPage.boxOpen) {
        var pending = SwivletPage.boxInput.some(function(input) { return input[0] === 7; });
        if (!pending) SwivletPage.boxInput.push([7, '', 0, 0]);
        SwivletPage.resume();
      } else {
        SwivletPage.soon = SwivletPage.stepping;
        SwivletPage.schedule(0);
      }
    },

    // A zoom changes the device-pixel ratio, which a resolution query tells, also where the
    // viewport's size does not change.
    zoomQuery: null,
    watchZoom: function() {
      if (!window.matchMedia) return;
      var query = '(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)';
      if (SwivletPage.zoomQuery && SwivletPage.zoomQuery.media === query) return;
      if (SwivletPage.zoomQuery) {
        SwivletPage.zoomQuery.removeEventListener('change', SwivletPage.onResize);
      }
      SwivletPage.zoomQuery = window.matchMedia(query);
      SwivletPage.zoomQuery.addEventListener('change', SwivletPage.onResize);
    },

    // The keys reach the game while its page has the focus; when another page or a frame
    // around it has taken the focus, the line outside the canvas says so.
    onFocusChange: function(event) {
      if (event.target !== window) return;
      var note = SwivletPage.element('keys-elsewhere');
      if (note) note.hidden = SwivletPage.ended || event.type === 'focus';
    },
    // A click or a tap on the game gives it the keys, also in a frame inside another page.
    takeFocus: function() {
      window.focus();
      SwivletPage.element('screen').focus({preventScroll: true});
    },

    replaySaid: function(text) {
      var said = SwivletPage.element('replay-said');
      said.textContent = text;
      said.hidden = false;
    },

    // The reader of replay files (replay-file.js), a program of its own loaded when first
    // asked for: a promise of it.
    replayReader: null,
    replayFileReader: function() {
      if (!SwivletPage.replayReader) {
        SwivletPage.replayReader = new Promise(function(resolve, reject) {
          var script = document.createElement('script');
          script.src = 'replay-file.js';
          script.onload = function() { SwivletReplayFile().then(resolve, reject); };
          script.onerror = reject;
          document.head.appendChild(script);
        });
        // One that could not be had is asked for again next time.
        SwivletPage.replayReader.catch(function() { SwivletPage.replayReader = null; });
      }
      return SwivletPage.replayReader;
    },
    // A replay's text read by that program: a promise of the link's fragment that plays it
    // back ("#replay=…"), or of a sentence that says why it cannot be.
    replayLink: function(text) {
      return SwivletPage.replayFileReader().then(function(reader) {
        var size = reader.lengthBytesUTF8(text) + 1;
        var at = reader._malloc(size);
        reader.stringToUTF8(text, at, size);
        var answer = reader.ccall('swivlet_replay_link', 'string', ['number', 'number'],
                                  [at, size - 1]);
        reader._free(at);
        return answer;
      });
    },

    // A replay file the player opens plays back as its link would: the page opens that link.
    // Nothing of it leaves the page.
    watchReplays: function() {
      var choose = SwivletPage.element('replay-choose');
      if (choose) {
        choose.addEventListener('change', function() {
          var file = choose.files && choose.files[0];
          if (!file) return;
          if (file.size > 16 * 1024 * 1024) {
            SwivletPage.replaySaid('This replay cannot be played back: it is larger than ' +
                                   'any game records.');
            return;
          }
          file.text().then(SwivletPage.replayLink).then(function(answer) {
            if (answer.charAt(0) !== '#') {
              SwivletPage.replaySaid(answer);
              return;
            }
            location.hash = answer;
            location.reload();
          }, function() {
            SwivletPage.replaySaid('This replay cannot be played back: the file cannot be read.');
          });
        });
      }
      // A link to a replay typed or pasted over the page's own plays it back too.
      window.addEventListener('hashchange', function() {
        if (/^#replay=/.test(location.hash)) location.reload();
      });
    },

  },

  // As the script starts: the words for a page that cannot run, the start held until the
  // page is seen and until the labels' glyphs the page has asked for are in (the program
  // needs them first of all), the layout followed from the other tabs, the replays of the
  // page's link and files watched for, and the layout's functions and the offline copy's
  // glyphs the page's.
  $SwivletPage__deps: ['malloc', 'free'],
  $SwivletPage__postset: "SwivletPage.checkStart(); SwivletPage.startWhenSeen(); " +
                         "if (document.readyState === 'loading') " +
                         "document.addEventListener('DOMContentLoaded', SwivletPage.watchReplays); " +
                         "else SwivletPage.watchReplays(); " +
                         "SwivletPage.startWithFirstGlyphs(); SwivletPage.followLayout(); " +
                         'window.swivletSetKeys = SwivletPage.setKeys; ' +
                         'window.swivletKeys = SwivletPage.keyLayout; ' +
                         'window.swivletOfflineGlyphs = SwivletPage.offlineGlyphs;',

  // Whether the arrow layout is on, read at each key.
  swivlet_arrow_keys__deps: ['$SwivletPage'],
  swivlet_arrow_keys: function() {
    return SwivletPage.keyLayout() === 'arrows' ? 1 : 0;
  },

  // The room a box has in the view (boxRoom): its width and height into size[0], size[1].
  swivlet_page_box_room__deps: ['$SwivletPage'],
  swivlet_page_box_room: function(size) {
    var room = SwivletPage.boxRoom();
    HEAP32[size >> 2] = room[0];
    HEAP32[(size >> 2) + 1] = room[1];
  },

  // The scale the game's first box takes in the view with the window at scale `most`
  // (boxScale): the page fetches that box's glyphs ahead of it.
  swivlet_page_box_scale__deps: ['$SwivletPage'],
  swivlet_page_box_scale: function(most) {
    return SwivletPage.boxScale(most);
  },

  swivlet_page_scale__deps: ['$SwivletPage'],
  swivlet_page_scale: function() {
    return SwivletPage.scale();
  },

  // The window's scale for the viewport, given the window's size at scale 1.
  swivlet_page_fit_scale__deps: ['$SwivletPage'],
  swivlet_page_fit_scale: function(unitWidth, unitHeight) {
    SwivletPage.unit = [unitWidth, unitHeight];
    return SwivletPage.scale();
  },

  // The view's number: it changes whenever the view's size or its device-pixel ratio has
  // since the last call (from 1).
  swivlet_page_view__deps: ['$SwivletPage'],
  swivlet_page_view: function() {
    var view = document.documentElement;
    var now = [view.clientWidth, view.clientHeight, window.devicePixelRatio || 1].join();
    if (now !== SwivletPage.view) {
      SwivletPage.view = now;
      ++SwivletPage.views;
    }
    return SwivletPage.views;
  },

  // Copies the file of glyphs `name` into memory of the program's, which frees it: its length
  // (the place into *data), 0 while it is on its way, -1 when it could not be fetched.
  swivlet_glyphs__deps: ['$SwivletPage', 'malloc'],
  swivlet_glyphs: function(name, data) {
    var file = SwivletPage.glyphs(UTF8ToString(name));
    if (!file.done) return 0;
    if (!file.data) return -1;
    var at = _malloc(file.data.length);
    HEAPU8.set(file.data, at);
    HEAP32[data >> 2] = at;
    return file.data.length;
  },

  // Fetches the site's file `name` into the program's memory at `room` (`size` bytes),
  // suspending the program until it has come; resumes with 1 when it came whole, else 0.
  swivlet_fetch__deps: ['$SwivletPage'],
  swivlet_fetch: function(name, room, size) {
    var file = UTF8ToString(name);
    return Asyncify.handleSleep(function(wakeUp) {
      fetch(file).then(function(response) {
        if (!response.ok) throw new Error(response.statusText);
        return response.arrayBuffer();
      }).then(function(bytes) {
        if (bytes.byteLength !== size) return 0;
        HEAPU8.set(new Uint8Array(bytes), room);
        return 1;
      }, function() { return 0; }).then(wakeUp);
    });
  },

  // The file of glyphs `name`, which could not be fetched or read, is fetched anew when next
  // asked for (one still on its way is left to come).
  swivlet_glyphs_forget__deps: ['$SwivletPage'],
  swivlet_glyphs_forget: function(name) {
    name = UTF8ToString(name);
    var file = SwivletPage.glyphFiles[name];
    if (!file || !file.done) return;
    delete SwivletPage.glyphFiles[name];
    SwivletPage.glyphsAgain[name] = true;
  },

  // Suspends the program until the file of glyphs `name` has come or failed.
  swivlet_glyphs_wait__deps: ['$SwivletPage'],
  swivlet_glyphs_wait: function(name) {
    var file = SwivletPage.glyphs(UTF8ToString(name));
    return Asyncify.handleSleep(function(wakeUp) {
      if (file.done) setTimeout(wakeUp, 0);  // a suspension resumes later, never inside itself
      else file.waiting.push(wakeUp);
    });
  },

  swivlet_page_open__deps: ['$SwivletPage'],
  swivlet_page_open: function(width, height) {
    var canvas = SwivletPage.element('screen');
    canvas.width = width;
    canvas.height = height;
    SwivletPage.fit(canvas, width, height);
    canvas.hidden = false;
    SwivletPage.snap(canvas);
    SwivletPage.watchLayout();
    canvas.focus();
    // The form has loaded and its timers count from now.
    if (window.performance && performance.mark) performance.mark('swivlet-open');
    window.addEventListener('keydown', SwivletPage.onKeyDown, true);
    window.addEventListener('keyup', SwivletPage.onKeyUp, true);
    window.addEventListener('resize', SwivletPage.onResize);
    SwivletPage.watchZoom();
    window.addEventListener('focus', SwivletPage.onFocusChange);
    window.addEventListener('blur', SwivletPage.onFocusChange);
    canvas.addEventListener('pointerdown', SwivletPage.takeFocus);
    // A tap on a box is the pointer's alone: the click a browser makes of it afterwards would
    // land on whatever the box, closed by the tap, leaves there (the page's "Play again").
    SwivletPage.element('box-pixels').addEventListener('touchend', function(event) {
      if (event.cancelable) event.preventDefault();
    });
    SwivletPage.element('keys-elsewhere').hidden = document.hasFocus();
  },

  // The replay in the page's link (#replay=…), as UTF-8 into `link` (`size` bytes): 0 when
  // it is there, -1 when the link holds none, or the bytes it needs when `size` is too few.
  swivlet_page_replay__deps: ['$SwivletPage'],
  swivlet_page_replay: function(link, size) {
    var match = /^#replay=(.*)$/.exec(location.hash);
    if (!match) return -1;
    var needed = lengthBytesUTF8(match[1]) + 1;
    if (needed > size) return needed;
    stringToUTF8(match[1], link, size);
    return 0;
  },

  // The line above the game that says what a replay played back is (and whether it
  // verifies), or why a replay file cannot be played back.
  swivlet_replay_said__deps: ['$SwivletPage'],
  swivlet_replay_said: function(text) {
    SwivletPage.replaySaid(UTF8ToString(text));
  },

  // After a game of the player's: its replay offered as a file to save and as a link.
  swivlet_replay_offer__deps: ['$SwivletPage'],
  swivlet_replay_offer: function(text, link) {
    var file = SwivletPage.element('replay-file');
    if (file.href.indexOf('blob:') === 0) URL.revokeObjectURL(file.href);
    file.href = URL.createObjectURL(new Blob([UTF8ToString(text)], {type: 'text/plain'}));
    SwivletPage.element('replay-link').href =
        location.pathname + location.search + '#replay=' + UTF8ToString(link);
    SwivletPage.element('replay-offer').hidden = false;
  },

  // Suspends the program for `ms` milliseconds (a replay's box waits for its time to close).
  swivlet_sleep__deps: ['$SwivletPage'],
  swivlet_sleep: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) { setTimeout(wakeUp, Math.max(ms, 0)); });
  },

  // Says the board to a screen reader: the text of a polite live region.
  swivlet_say_board__deps: ['$SwivletPage'],
  swivlet_say_board: function(text) {
    var region = SwivletPage.element('board-said');
    region.textContent = UTF8ToString(text);
  },

  // A frame of the window; at a new scale, a new size.
  swivlet_present__deps: ['$SwivletPage'],
  swivlet_present: function(rgba, width, height) {
    var canvas = SwivletPage.element('screen');
    var rescaled = canvas.width !== width;
    SwivletPage.paint(canvas, rgba, width, height);
    SwivletPage.fit(canvas, width, height);
    if (SwivletPage.frames++ === 0) {
      if (window.performance && performance.mark) performance.mark('swivlet-first-frame');
      SwivletPage.reveal();
      window.dispatchEvent(new Event('swivlet-first-frame'));  // for the page's surround
    }
    // The box's glyphs, after the window's first frame at its scale: those of the scale the
    // game's first box takes in this view, as the program lays the box out.
    if (rescaled || SwivletPage.frames === 1) {
      SwivletPage.glyphs('box-' + SwivletPage.boxScale(Math.round(width / SwivletPage.unit[0])));
    }
  },

  swivlet_keys_waiting__deps: ['$SwivletPage'],
  swivlet_keys_waiting: function() {
    return SwivletPage.keys.length;
  },

  // Takes the oldest key-down: its code and key as UTF-8 into the buffers and its arrival
  // time (ms) into the double at `arrival`; returns its modifiers, or -1 when there is none.
  swivlet_take_key__deps: ['$SwivletPage'],
  swivlet_take_key: function(code, codeSize, key, keySize, arrival) {
    var next = SwivletPage.keys.shift();
    if (!next) return -1;
    stringToUTF8(next[0], code, codeSize);
    stringToUTF8(next[1], key, keySize);
    HEAPF64[arrival >> 3] = next[3];
    return next[2];
  },

  swivlet_drop_keys__deps: ['$SwivletPage'],
  swivlet_drop_keys: function() {
    SwivletPage.keys.length = 0;
  },

  // The form has loaded: the page's timers run the loop from now, its first step (which
  // shows the first frame) as soon as the program has returned to the page.
  swivlet_page_run__deps: ['$SwivletPage'],
  swivlet_page_run: function() {
    Promise.resolve().then(SwivletPage.step);
  },

  // Shows the message box's pixels over the game, modal; `ok` is its OK button's place in
  // those pixels. The box's keys and pointer go to swivlet_box_next until it closes.
  swivlet_box_open__deps: ['$SwivletPage'],
  swivlet_box_open: function(rgba, width, height, okLeft, okTop, okWidth, okHeight, text) {
    var layer = SwivletPage.element('box');
    var canvas = SwivletPage.element('box-pixels');
    SwivletPage.paint(canvas, rgba, width, height);
    canvas.dataset.ok = [okLeft, okTop, okWidth, okHeight].join(',');
    SwivletPage.element('box-text').textContent = UTF8ToString(text);
    SwivletPage.boxInput = [];
    // The pointer's place in the box's own pixels.
    var place = function(event) {
      var shown = canvas.getBoundingClientRect();
      return [Math.floor((event.clientX - shown.left) * width / shown.width),
              Math.floor((event.clientY - shown.top) * height / shown.height)];
    };
    var held = false;
    var input = function(kind, event) {
      var at = place(event);
      SwivletPage.boxInput.push([kind, '', at[0], at[1]]);
      SwivletPage.resume();
    };
    SwivletPage.boxListeners = {
      pointerdown: function(event) {
        if (event.button !== 0) return;
        held = true;
        canvas.setPointerCapture(event.pointerId);
        input(2, event);
      },
      pointermove: function(event) { if (held) input(3, event); },
      pointerup: function(event) {
        if (event.button !== 0 || !held) return;
        held = false;
        input(4, event);
      },
      // A finger that pans a box larger than the view lets go of the button: released away
      // from OK, so that it neither stays pushed in nor closes the box.
      pointercancel: function() {
        if (!held) return;
        held = false;
        SwivletPage.boxInput.push([4, '', -1, -1]);
        SwivletPage.resume();
      },
    };
    for (var name in SwivletPage.boxListeners) {
      canvas.addEventListener(name, SwivletPage.boxListeners[name]);
    }
    SwivletPage.boxOpen = true;
    layer.hidden = false;
    SwivletPage.fit(canvas, width, height);
    SwivletPage.middle(layer);
    layer.focus();
  },

  // The box drawn anew; at a new scale (the view changed size), at its new size and place.
  swivlet_box_paint__deps: ['$SwivletPage'],
  swivlet_box_paint: function(rgba, width, height, okLeft, okTop, okWidth, okHeight) {
    var canvas = SwivletPage.element('box-pixels');
    var resized = canvas.width !== width || canvas.height !== height;
    SwivletPage.paint(canvas, rgba, width, height);
    if (!resized) return;
    canvas.dataset.ok = [okLeft, okTop, okWidth, okHeight].join(',');
    SwivletPage.fit(canvas, width, height);
    SwivletPage.middle(SwivletPage.element('box'));
  },

  // Suspends the program until the box gets a key or the pointer's button does something;
  // returns 1 and 5 for a key going down and coming up (its code as UTF-8 into the buffer;
  // for a key going down, place[0] is 1 when it is an auto-repeat), 2, 3, 4 for the button
  // pressed, moved while held and released (the place, in the box's pixels, into place[0],
  // place[1]).
  swivlet_box_next__deps: ['$SwivletPage'],
  swivlet_box_next: function(code, codeSize, place) {
    return Asyncify.handleSleep(function(wakeUp) {
      var deliver = function() {
        var next = SwivletPage.boxInput.shift();
        stringToUTF8(next[1], code, codeSize);
        HEAP32[place >> 2] = next[2];
        HEAP32[(place >> 2) + 1] = next[3];
        wakeUp(next[0]);
      };
      if (SwivletPage.boxInput.length > 0) {
        setTimeout(deliver, 0);  // a suspension resumes later, never inside itself
      } else {
        SwivletPage.wake = deliver;
      }
    });
  },

  swivlet_box_close__deps: ['$SwivletPage'],
  swivlet_box_close: function() {
    var canvas = SwivletPage.element('box-pixels');
    for (var name in SwivletPage.boxListeners) {
      canvas.removeEventListener(name, SwivletPage.boxListeners[name]);
    }
    SwivletPage.boxOpen = false;
    SwivletPage.boxInput = [];
    SwivletPage.element('box').hidden = true;
    SwivletPage.element('screen').focus();
  },

  // The beep: the program's tone (platform/core/tone.h), a sine with soft edges. Where the
  // page may not play sound (no Web Audio, or not allowed yet) it stays silent.
  swivlet_beep__deps: ['$SwivletPage'],
  swivlet_beep: function(pitch, length, fade, peak) {
    try {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      var audio = SwivletPage.audio || (SwivletPage.audio = new Context());
      if (audio.state === 'suspended') {
        var resumed = audio.resume();
        if (resumed && resumed.catch) resumed.catch(function() {});
      }
      var start = audio.currentTime;
      var tone = audio.createOscillator();
      var level = audio.createGain();
      tone.type = 'sine';
      tone.frequency.value = pitch;
      level.gain.setValueAtTime(0, start);
      level.gain.linearRampToValueAtTime(peak, start + fade);
      level.gain.setValueAtTime(peak, start + length - fade);
      level.gain.linearRampToValueAtTime(0, start + length);
      tone.connect(level);
      level.connect(audio.destination);
      // An idle audio context keeps a thread busy: let it rest once the tone is over.
      tone.onended = function() {
        var suspended = audio.suspend();
        if (suspended && suspended.catch) suspended.catch(function() {});
      };
      tone.start(start);
      tone.stop(start + length);
    } catch (error) {
      // No sound is no error.
    }
  },

  // The program has ended: the page says so and offers a new game.
  swivlet_page_end__deps: ['$SwivletPage'],
  swivlet_page_end: function(status, text) {
    SwivletPage.ended = true;
    window.dispatchEvent(new Event('swivlet-ended'));  // for the pads (gamepad.js)
    SwivletPage.reveal();
    window.removeEventListener('keydown', SwivletPage.onKeyDown, true);
    window.removeEventListener('keyup', SwivletPage.onKeyUp, true);
    window.removeEventListener('resize', SwivletPage.onResize);
    SwivletPage.element('keys-elsewhere').hidden = true;
    SwivletPage.element('screen').hidden = true;
    SwivletPage.element('replay-said').hidden = true;  // the end's own words say it now
    var ended = SwivletPage.element('ended');
    var why = UTF8ToString(text);
    SwivletPage.element('ended-why').textContent = why;
    ended.dataset.status = status;
    ended.hidden = false;
    SwivletPage.element('again').focus();
  },
});
