// Drives the page in Debian's chromium over the DevTools protocol, or in
// Debian's firefox-esr over WebDriver BiDi (puppeteer-core; no browser is
// downloaded), as a user would: presses and
// keys as trusted input events, screenshots of what the page shows. It
// reads one command a line on stdin and answers each with one line on
// stdout, "ok ..." or "error ...", so that a test script can hold it as a
// coprocess (tests/e2e/lib/web_page.sh):
//   open URL          starts the browser and loads the page
//   press X Y         a press and release of the first button at (X, Y)
//                     (the pointer moves there first, as a hand's would)
//   move X Y          the pointer moved to (X, Y), no button held
//   key NAME          a key pressed and released (puppeteer's names: Escape)
//   shot FILE         a PNG of the page's viewport
//   resize W H        the page's viewport resized
//   touch start|move X Y [X Y]...
//                     fingers (ids 0, 1, ... in that order) touching, or
//                     moved, at those points, in one event (chromium's
//                     Input.dispatchTouchEvent)
//   touch end         every finger lifted
//   state             JSON: the audio context's state now and when it was
//                     made, blocks rendered, the capture's state and its
//                     context's, the way it reads, blocks taken and what
//                     the capture's worklet gave (below), the canvas's
//                     sizes, the end, what the page says went wrong
//   ended SECONDS     waits for the page to say the program ended; its status
//   console FILE      the console's lines so far, "type text" each
//   busy MS           holds the page's main thread for MS milliseconds (a
//                     long frame, a slow script), then answers
//   quit
// The page is only ever looked at without a user gesture (browsers.js's
// look: puppeteer's own evaluate gives one, and a context made after it
// would start without a press).
//
// What a capture's worklet (duet-capture) posts to the page is looked at
// on its way, as the page gets it: the frames of its first channel and the
// breaks in them, where the second difference of neighbouring samples
// jumps past what a tone below a few kHz has (a block lost, doubled or
// stale in a captured tone).
//
// Environment: DUET_WEB_BROWSER, chromium (the default) or firefox
// (Debian's firefox-esr, over WebDriver BiDi); DUET_WEB_SCALE, the
// device-pixel ratio (default 1); DUET_WEB_HOST, a name that resolves to
// 127.0.0.1 in the browser (a page's origin that is not a secure context);
// DUET_WEB_PROFILE, the browser's profile folder (a fresh one each run);
// DUET_WEB_HEADED=1 for a window on $DISPLAY instead of headless;
// DUET_WEB_WINDOW=W,H (chromium) for a window of that size on $DISPLAY, as
// a person's browser is, at the screen's left top corner: its viewport is
// what the window leaves, and the ratio is the screen's
// (--force-device-scale-factor), no emulation of either.
'use strict';
const browsers = require('./browsers');
const readline = require('readline');
const fs = require('fs');

const scale = Number(process.env.DUET_WEB_SCALE || 1);
const browserName = process.env.DUET_WEB_BROWSER || 'chromium';
const host = process.env.DUET_WEB_HOST || '';
const windowSize = process.env.DUET_WEB_WINDOW;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let browser = null, page = null, session = null;
const consoleLines = [];

// The expression's value, which JSON must carry, looked at without a
// user gesture.
function look(expression) {
  return browsers.look(page, session, expression);
}

// Chromium's switches beyond browsers.js's; the preferences firefox is
// given in their stead.
function chromiumArgs() {
  const args = [
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    // The microphone granted without asking (the default source is the
    // rig's: the sink's monitor).
    '--use-fake-ui-for-media-stream',
    // The audio worklet's thread at real-time priority, as browsers that
    // ship the feature give it: Debian's chromium 156 leaves it off, and
    // on a loaded test machine its output then misses a 10 ms buffer now
    // and then, the page's sound and all (docs/web.md).
    '--enable-features=AudioWorkletRealtimeThread',
  ];
  if (host) args.push(`--host-resolver-rules=MAP ${host} 127.0.0.1`);
  if (windowSize) args.push(`--window-size=${windowSize}`, '--window-position=0,0', `--force-device-scale-factor=${scale}`);
  return args;
}

function firefoxPrefs() {
  const prefs = {
    // The microphone granted without asking, the rig's default source.
    'media.navigator.permission.disabled': true,
    'media.navigator.streams.fake': false,
  };
  if (scale !== 1) prefs['layout.css.devPixelsPerPx'] = String(scale);
  // The name resolves to the loopback address, as a name of the local
  // network would: an origin that is not a secure context.
  if (host) prefs['network.dns.localDomains'] = host;
  return prefs;
}

async function open(url) {
  browser = await browsers.launch(browserName, {
    headless: process.env.DUET_WEB_HEADED !== '1' && !windowSize,
    viewport: windowSize ? null : {width: 1024, height: 768, deviceScaleFactor: scale},
    args: chromiumArgs(),
    prefs: firefoxPrefs(),
  });
  page = (await browser.pages())[0] || (await browser.newPage());
  // Firefox's first tab keeps its window's size otherwise.
  if (!windowSize) await page.setViewport({width: 1024, height: 768, deviceScaleFactor: scale});
  page.on('console', (message) => consoleLines.push(`${message.type()} ${message.text()}`));
  page.on('pageerror', (error) => consoleLines.push(`pageerror ${error.message}`));
  session = await browsers.sessionOf(page);
  await page.evaluateOnNewDocument(watchCaptureWorklets);
  await page.goto(url);
  return 'ok';
}

// Runs in the page, before its scripts.
function watchCaptureWorklets() {
  const watch = (window.duetCaptureWatch = {frames: 0, breaks: 0});
  const Node = window.AudioWorkletNode;
  if (!Node) return;
  window.AudioWorkletNode = class extends Node {
    constructor(context, name, options) {
      super(context, name, options);
      if (name !== 'duet-capture') return;
      let beforeLast = null, last = null;
      // Heard before the page's own handler (set after the node is made),
      // which gives the buffer back; one already gone counts as a break.
      this.port.addEventListener('message', (event) => {
        const samples = event.data.frames, count = event.data.count;
        if (!samples || samples.length < count) {
          watch.breaks++;
          return;
        }
        for (let i = 0; i < count; i++) {
          if (beforeLast !== null && Math.abs(samples[i] - 2 * last + beforeLast) > 0.05) watch.breaks++;
          beforeLast = last;
          last = samples[i];
        }
        watch.frames += count;
      });
    }
  };
}

async function state() {
  return 'ok ' + JSON.stringify(await look(`(() => {
    const canvas = document.getElementById('canvas'), audio = window.duetAudio, capture = window.duetCapture;
    const trouble = document.getElementById('trouble');
    const rect = canvas.getBoundingClientRect();
    return {
      audio: audio ? {state: audio.ctx.state, initialState: audio.initialState, blocks: audio.blocks,
                      rate: audio.ctx.sampleRate, mode: audio.mode, underruns: audio.underruns} : null,
      canvas: {width: canvas.width, height: canvas.height, cssWidth: rect.width, cssHeight: rect.height},
      viewport: {width: innerWidth, height: innerHeight, ratio: devicePixelRatio},
      capture: capture ? {state: capture.state, context: capture.ctx.state, initialState: capture.initialState,
                          blocks: capture.blocks, rate: capture.ctx.sampleRate, mode: capture.mode,
                          watched: window.duetCaptureWatch} : null,
      ended: window.duetStatus === undefined ? null : window.duetStatus,
      trouble: trouble && trouble.style.display === 'block' ? {text: trouble.textContent, fatal: trouble.className === 'fatal'} : null,
      endedText: document.getElementById('ended').style.display === 'block'
        ? document.getElementById('ended').textContent : null,
    };
  })()`));
}

async function touch(phase, numbers) {
  if (!session) return 'error touches are sent through chromium\'s DevTools protocol only';
  const touchPoints = [];
  for (let i = 0; i + 1 < numbers.length; i += 2)
    touchPoints.push({x: Number(numbers[i]), y: Number(numbers[i + 1]), id: i / 2});
  const type = {start: 'touchStart', move: 'touchMove', end: 'touchEnd'}[phase];
  if (!type) return `error unknown touch ${phase}`;
  await session.send('Input.dispatchTouchEvent', {type, touchPoints});
  return 'ok';
}

async function ended(seconds) {
  for (let waited = 0; waited < seconds * 20; waited++) {
    const status = await look('window.duetStatus === undefined ? null : window.duetStatus');
    if (status !== null) return `ok ${status}`;
    await sleep(50);
  }
  return `error the program did not end within ${seconds} s`;
}

async function run(line) {
  const [command, ...words] = line.trim().split(/\s+/);
  switch (command) {
    case 'open': return open(words[0]);
    case 'press': await page.mouse.click(Number(words[0]), Number(words[1])); return 'ok';
    case 'move': await page.mouse.move(Number(words[0]), Number(words[1])); return 'ok';
    case 'key': await page.keyboard.press(words[0]); return 'ok';
    case 'shot': await page.screenshot({path: words[0], type: 'png'}); return 'ok';
    case 'resize':
      await page.setViewport({width: Number(words[0]), height: Number(words[1]), deviceScaleFactor: scale});
      return 'ok';
    case 'touch': return touch(words[0], words.slice(1));
    case 'state': return state();
    case 'ended': return ended(Number(words[0]));
    case 'busy':
      await look(`(() => { const until = performance.now() + ${Number(words[0])}; while (performance.now() < until) {} })()`);
      return 'ok';
    case 'console': fs.writeFileSync(words[0], consoleLines.map((l) => l + '\n').join('')); return 'ok';
    case 'quit': if (browser) await browser.close(); browser = null; return 'ok';
    default: return `error unknown command ${command}`;
  }
}

(async () => {
  const lines = readline.createInterface({input: process.stdin});
  for await (const line of lines) {
    if (!line.trim()) continue;
    let answer;
    try {
      answer = await run(line);
    } catch (error) {
      answer = `error ${String(error.message || error).split('\n')[0]}`;
    }
    process.stdout.write(answer + '\n');
    if (line.trim() === 'quit') break;
  }
  if (browser) await browser.close();
  process.exit(0);
})();
