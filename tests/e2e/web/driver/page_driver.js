// Drives the page in Debian's chromium over the DevTools protocol
// (puppeteer-core; no browser is downloaded), as a user would: presses and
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
//   state             JSON: the audio context's state now and when it was
//                     made, blocks rendered, the capture's state and its
//                     context's, the way it reads, blocks taken and what
//                     the capture's worklet gave (below), the canvas's
//                     sizes, the end
//   ended SECONDS     waits for the page to say the program ended; its status
//   console FILE      the console's lines so far, "type text" each
//   busy MS           holds the page's main thread for MS milliseconds (a
//                     long frame, a slow script), then answers
//   quit
// The page is only ever looked at without a user gesture (puppeteer's own
// evaluate gives one, and a context made after it would start without a
// press): through the protocol's Runtime.evaluate with userGesture off.
//
// What a capture's worklet (duet-capture) posts to the page is looked at
// on its way, as the page gets it: the frames of its first channel and the
// breaks in them, where the second difference of neighbouring samples
// jumps past what a tone below a few kHz has (a block lost, doubled or
// stale in a captured tone).
//
// Environment: DUET_WEB_SCALE, the device-pixel ratio (default 1);
// DUET_WEB_PROFILE, the browser's profile folder (a fresh one each run);
// DUET_WEB_HEADED=1 for a window on $DISPLAY instead of headless.
'use strict';
const puppeteer = require('puppeteer-core');
const readline = require('readline');
const fs = require('fs');

const scale = Number(process.env.DUET_WEB_SCALE || 1);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let browser = null, page = null, session = null;
const consoleLines = [];

async function look(expression) {
  const answer = await session.send('Runtime.evaluate', {expression, returnByValue: true, userGesture: false});
  if (answer.exceptionDetails) throw new Error(answer.exceptionDetails.text);
  return answer.result.value;
}

async function open(url) {
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: process.env.DUET_WEB_HEADED !== '1',
    userDataDir: process.env.DUET_WEB_PROFILE,
    defaultViewport: {width: 1024, height: 768, deviceScaleFactor: scale},
    // puppeteer mutes the page's sound by default. The browser's own
    // autoplay policy stays: a context made before a gesture is suspended
    // (asking for --autoplay-policy=user-gesture-required lets it run).
    ignoreDefaultArgs: ['--mute-audio'],
    args: [
      '--no-sandbox', '--test-type', '--no-first-run', '--no-default-browser-check',
      // WebGL on a machine without a GPU: blocklisted otherwise.
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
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
    ],
    env: process.env,
  });
  page = (await browser.pages())[0] || (await browser.newPage());
  page.on('console', (message) => consoleLines.push(`${message.type()} ${message.text()}`));
  page.on('pageerror', (error) => consoleLines.push(`pageerror ${error.message}`));
  session = await page.createCDPSession();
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
    const rect = canvas.getBoundingClientRect();
    return {
      audio: audio ? {state: audio.ctx.state, initialState: audio.initialState, blocks: audio.blocks,
                      rate: audio.ctx.sampleRate, mode: audio.mode, underruns: audio.underruns} : null,
      canvas: {width: canvas.width, height: canvas.height, cssWidth: rect.width, cssHeight: rect.height},
      capture: capture ? {state: capture.state, context: capture.ctx.state, initialState: capture.initialState,
                          blocks: capture.blocks, rate: capture.ctx.sampleRate, mode: capture.mode,
                          watched: window.duetCaptureWatch} : null,
      ended: window.duetStatus === undefined ? null : window.duetStatus,
      endedText: document.getElementById('ended').style.display === 'block'
        ? document.getElementById('ended').textContent : null,
    };
  })()`));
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
