// Two pages side by side in one headed browser, for press-to-sound as a
// person presses (bench/web/press_to_sound.sh): each page in a window of
// its own whose viewport is WIDTH x HEIGHT, the first at the screen's left
// edge, the second beside it, both at the top. Once both have loaded it
// prints, for each, a line "window N LEFT TOP" with the screen position of
// its viewport's top-left corner, then "ready", and keeps the browser
// until its input ends. The presses come through the X server, not from
// here. Each page's mousedown events are watched from before its own
// scripts: a line "waits" on the input answers "waits N MS..." for each
// page in turn, the time from each press's event (its timeStamp, when the
// browser had it) to the moment the page's thread began to handle it; a
// line "audio" answers "audio BASE OUTPUT" for each, its audio context's
// baseLatency and outputLatency in seconds ("-" where the browser has
// none), once the presses have started it.
//
//   node two_windows.js BROWSER URL1 URL2 WIDTH HEIGHT
//
// BROWSER: chromium (over DevTools) or firefox (firefox-esr over WebDriver
// BiDi), started as the page tests start them (tests/e2e/web/driver/browsers.js).
// Environment: NODE_PATH holding puppeteer-core (the page tests' driver),
// DISPLAY, DUET_WEB_PROFILE (a fresh profile folder), BENCH_WORKLET_REALTIME=1
// for chromium's audio worklet thread at real-time priority.
'use strict';
const path = require('path');
const browsers = require(path.join(__dirname, '../../tests/e2e/web/driver/browsers'));

const [browserName, firstUrl, secondUrl] = process.argv.slice(2, 5);
const width = Number(process.argv[5] || 620), height = Number(process.argv[6] || 500);
const gap = 20;

// Runs in the page, before its scripts.
function watchPresses() {
  window.benchWaits = [];
  window.addEventListener('mousedown', (event) => window.benchWaits.push(performance.now() - event.timeStamp), true);
}

// The page's audio context: Duet's (window.duetAudio), the bare page's (ctx).
const context = '(window.duetAudio ? window.duetAudio.ctx : window.ctx)';

// No window manager: the window's frame is the browser's own, around the
// viewport (firefox says where its viewport is, mozInnerScreenX/Y;
// chromium's toolbar is above it, its border around).
const viewportAt = `typeof mozInnerScreenX === 'number' ? [mozInnerScreenX, mozInnerScreenY, innerWidth, innerHeight]
  : [screenX + (outerWidth - innerWidth) / 2, screenY + outerHeight - innerHeight - (outerWidth - innerWidth) / 2,
     innerWidth, innerHeight]`;

// The window at LEFT, sized so that its viewport is WIDTH x HEIGHT: once
// as a guess, then by what its frame turned out to take. Its outer width.
async function place(browser, page, session, left) {
  const windowId = await page.windowId();
  await browser.setWindowBounds(windowId, {left, top: 0, width, height: height + 87});
  const [, , innerWidth, innerHeight] = await browsers.look(page, session, viewportAt);
  const bounds = await browser.getWindowBounds(windowId);
  if (innerWidth === width && innerHeight === height) return bounds.width;
  const fitted = {left, top: 0, width: bounds.width + width - innerWidth, height: bounds.height + height - innerHeight};
  await browser.setWindowBounds(windowId, fitted);
  return fitted.width;
}

async function open(browser, page, url, left) {
  await page.evaluateOnNewDocument(watchPresses);
  const session = await browsers.sessionOf(page);
  await page.goto(url);
  return {page, session, outerWidth: await place(browser, page, session, left)};
}

(async () => {
  const browser = await browsers.launch(browserName, {
    headless: false,
    viewport: null,
    args: [`--window-size=${width},${height + 87}`, '--window-position=0,0']
      .concat(process.env.BENCH_WORKLET_REALTIME === '1' ? ['--enable-features=AudioWorkletRealtimeThread'] : []),
    // Chromium's bar saying it is under automation would sit above the page.
    ignoreDefaultArgs: ['--enable-automation'],
  });
  const windows = [await open(browser, (await browser.pages())[0], firstUrl, 0)];
  windows.push(await open(browser, await browser.newPage({type: 'window'}), secondUrl, windows[0].outerWidth + gap));
  for (const [n, {page, session}] of windows.entries()) {
    const at = await browsers.look(page, session, viewportAt);
    if (at[2] !== width || at[3] !== height) throw new Error(`window ${n + 1}: a viewport of ${at[2]} x ${at[3]}`);
    console.log(`window ${n + 1} ${Math.round(at[0])} ${Math.round(at[1])}`);
  }
  console.log('ready');
  const lines = require('readline').createInterface({input: process.stdin});
  // Every question answered, "-" for what could not be looked at within
  // 10 s (said on stderr), so that the script reading the answers never
  // waits for good.
  const look = (page, session, expression) => Promise.race([
    browsers.look(page, session, expression),
    new Promise((resolve, reject) => setTimeout(() => reject(new Error('no answer within 10 s')), 10000)),
  ]);
  const answer = async (question, page, session) => {
    try {
      if (question === 'waits') {
        const waits = await look(page, session, 'window.benchWaits');
        return `waits ${waits.length} ${waits.map((w) => w.toFixed(2)).join(' ')}`;
      }
      const latency = await look(page, session, `[${context}.baseLatency, ${context}.outputLatency]`);
      return `audio ${latency.map((s) => (typeof s === 'number' ? s.toFixed(4) : '-')).join(' ')}`;
    } catch (error) {
      console.error(`${question}: ${error.message || error}`);
      return question === 'waits' ? 'waits 0' : 'audio - -';
    }
  };
  lines.on('line', async (line) => {
    const question = line.trim();
    if (question !== 'waits' && question !== 'audio') return;
    for (const {page, session} of windows) console.log(await answer(question, page, session));
  });
  lines.on('close', async () => {
    await browser.close();
    process.exit(0);
  });
})().catch((error) => {
  console.error(String(error.message || error));
  process.exit(1);
});
