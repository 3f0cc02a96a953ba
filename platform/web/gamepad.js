// The page's gamepads (an emscripten JavaScript library beside page.js): the browser's
// Gamepad API, read once an animation frame only while a pad is connected and the page is
// seen. Until a pad connects the page reads nothing and asks for no frame. The browser,
// though, looks for pads as long as the page listens for one: Chromium's polling thread in
// the browser's own process then wakes every few milliseconds (docs/performance.md), so the
// page stops listening once the game has ended. The program makes the game's keys of
// what is read (platform/web/gamepad.cpp); the page tells it only which button went down or
// up and where the left stick is.

mergeInto(LibraryManager.library, {
  $SwivletPads__deps: ['$SwivletPage'],
  $SwivletPads: {
    changes: [],       // for the program: [kind, a, b, time] (swivlet_pad_take)
    pressed: {},       // by the pad's index: its buttons down, as last read
    sticks: {},        // by the pad's index: its left stick [x, y], as last read
    frame: 0,          // the animation frame of the next reading, while reading
    connected: false,  // a pad has connected since the page loaded
    named: false,      // the help names the pad's buttons
    // The stick's changes smaller than this are not worth a step of the program.
    stickStep: 0.05,

    start: function() {
      if (!navigator.getGamepads) return;
      window.addEventListener('gamepadconnected', SwivletPads.connect);
      window.addEventListener('gamepaddisconnected', SwivletPads.watch);
      document.addEventListener('visibilitychange', SwivletPads.watch);
      window.addEventListener('swivlet-ended', SwivletPads.stop);
    },

    connect: function() {
      SwivletPads.connected = true;
      SwivletPads.watch();
    },

    // The game has ended (page.js says so): no pad is read or listened for any more.
    stop: function() {
      window.removeEventListener('gamepadconnected', SwivletPads.connect);
      window.removeEventListener('gamepaddisconnected', SwivletPads.watch);
      document.removeEventListener('visibilitychange', SwivletPads.watch);
      window.removeEventListener('swivlet-ended', SwivletPads.stop);
      if (SwivletPads.frame) cancelAnimationFrame(SwivletPads.frame);
      SwivletPads.frame = 0;
    },

    pads: function() {
      var found = [];
      var all = navigator.getGamepads() || [];
      for (var i = 0; i < all.length; ++i) {
        if (all[i] && all[i].connected) found.push(all[i]);
      }
      return found;
    },

    // Reads the pads from the next animation frame on while one is connected and the page is
    // seen; otherwise lets go of whatever was held.
    watch: function() {
      if (!SwivletPads.connected || SwivletPage.ended) return;
      var reading = document.visibilityState === 'visible' && SwivletPads.pads().length > 0;
      if (reading) {
        if (!SwivletPads.frame) SwivletPads.frame = requestAnimationFrame(SwivletPads.read);
        return;
      }
      if (SwivletPads.frame) cancelAnimationFrame(SwivletPads.frame);
      SwivletPads.frame = 0;
      SwivletPads.letGo();
    },

    // Nothing is held any more (the pads went, or the page is hidden): what is held when
    // the pads are read again counts as pressed then.
    letGo: function() {
      SwivletPads.pressed = {};
      SwivletPads.sticks = {};
      SwivletPads.change([2, 0, 0, performance.now()]);
    },

    change: function(change) {
      SwivletPads.changes.push(change);
      SwivletPage.schedule(0);
    },

    button: function(index, down, time) {
      if (SwivletPage.boxOpen) {
        // The box takes the pad's buttons as it takes keys (its OK is the bottom button).
        SwivletPage.boxInput.push([6, '', index, down ? 1 : 0]);
        SwivletPage.resume();
        return;
      }
      SwivletPads.change([0, index, down ? 1 : 0, time]);
    },

    read: function() {
      SwivletPads.frame = 0;
      var time = performance.now();
      var pads = SwivletPads.pads();
      var present = {};
      pads.forEach(function(pad) {
        present[pad.index] = true;
        var was = SwivletPads.pressed[pad.index] || [];
        var now = [];
        for (var i = 0; i < pad.buttons.length; ++i) {
          var button = pad.buttons[i];
          now[i] = typeof button === 'object' ? !!button.pressed : button > 0.5;
          if (now[i] !== !!was[i]) SwivletPads.button(i, now[i], time);
        }
        SwivletPads.pressed[pad.index] = now;
        var x = pad.axes[0] || 0, y = pad.axes[1] || 0;
        var stick = SwivletPads.sticks[pad.index] || [0, 0];
        if (Math.abs(x - stick[0]) >= SwivletPads.stickStep ||
            Math.abs(y - stick[1]) >= SwivletPads.stickStep ||
            ((x === 0 && y === 0) && (stick[0] !== 0 || stick[1] !== 0))) {
          SwivletPads.sticks[pad.index] = [x, y];
          if (!SwivletPage.boxOpen) SwivletPads.change([1, x, y, time]);
        }
      });
      for (var index in SwivletPads.pressed) {
        if (!present[index]) {
          delete SwivletPads.pressed[index];
          delete SwivletPads.sticks[index];
          SwivletPads.change([2, 0, 0, time]);
        }
      }
      if (pads.length > 0 && !SwivletPads.named) {
        SwivletPads.named = true;
        var help = SwivletPage.element('pad-keys');
        if (help) help.hidden = false;
      }
      SwivletPads.watch();
    },
  },
  $SwivletPads__postset: 'SwivletPads.start();',

  // The oldest change read from the pads (gamepad.cpp says what each is); -1 when none waits.
  swivlet_pad_take__deps: ['$SwivletPads'],
  swivlet_pad_take: function(values) {
    var next = SwivletPads.changes.shift();
    if (!next) return -1;
    HEAPF64[values >> 3] = next[1];
    HEAPF64[(values >> 3) + 1] = next[2];
    HEAPF64[(values >> 3) + 2] = next[3];
    return next[0];
  },
});
