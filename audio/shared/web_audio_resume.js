// When a page's audio context runs (web_audio_output.js, the output's;
// capture_keeper_web.js, a capture's): `state` is the output's or the
// capture's ({ctx, open}), `open` false once the program has closed it.
//
// A context starts suspended on a page without a gesture yet, and the
// browser may suspend it later: Chromium leaves it "suspended" when the
// sound device went away, even after it came back; Safari "interrupted"
// for a call or another app. So every press, key or touch resumes a
// context that does not run (a gesture is what a browser wants before
// it plays again), and when the browser suspends one that ran, it is
// asked to resume at once (a page that had a gesture may), and then each
// second while it stays so, until it runs or closes. The context's time
// stood still meanwhile: each voice goes on where it was.
//
// A resume asked while the device is away waits, and in Chromium for good,
// even once the device is back, holding back every resume after it: a
// resume asked while one has waited for half a second suspends the
// context first, which lets the new one through. A resume still pending when the program closes the
// context fails (the context closed first, as at Escape pressed before
// any sound ran): no error of the page's, so no promise here is left
// without a catch.
mergeInto(LibraryManager.library, {
  $duetKeepAudioRunning: function(state) {
    var ctx = state.ctx, retry = 0, pending = null, asks = 0, askedAt = 0;
    var stopped = function() { return ctx.state === 'suspended' || ctx.state === 'interrupted'; };
    // Before any gesture (Escape is none) a resume would only wait, and
    // Chromium would warn that the context may not start.
    var resume = function() {
      var activation = navigator.userActivation;
      if (activation && !activation.hasBeenActive) return;
      if (!state.open || !stopped()) return;
      var now = performance.now();
      // One gesture may come as several events (pointerdown, mousedown).
      if (pending && now - askedAt < 500) return;
      var asked = ++asks;
      askedAt = now;
      pending = pending ? ctx.suspend().then(function() { return ctx.resume(); }) : ctx.resume();
      pending.catch(function() {}).then(function() { if (asks === asked) pending = null; });
    };
    var retryWhileStopped = function() {
      retry = 0;
      if (!state.open || !stopped()) return;
      resume();
      retry = setTimeout(retryWhileStopped, 1000);
    };
    // Before the page's own handlers, which may stop an event from going on.
    ['pointerdown', 'mousedown', 'keydown', 'touchstart', 'touchend'].forEach(function(name) {
      window.addEventListener(name, resume, {capture: true, passive: true});
    });
    var ran = ctx.state === 'running';
    ctx.addEventListener('statechange', function() {
      if (ctx.state === 'running') ran = true;
      else if (ran && stopped() && !retry) retryWhileStopped();
    });
  },
});
