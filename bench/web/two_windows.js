// Two pages side by side in one headed chromium, for press-to-sound as a
// person presses (bench/web/press_to_sound.sh): each page in a window of
// its own, WIDTH x HEIGHT, the first at the screen's left edge, the second
// beside it, both at the top. Once both have loaded it prints, for each, a
// line "window N LEFT TOP" with the screen position of its viewport's
// top-left corner, then "ready", and keeps the browser until its input
// ends. The presses come through the X server, not from here. Each page's
// mousedown events are watched from before its own scripts: a line
// "waits" on the input answers "waits N MS..." for each page in turn, the
// time from each press's event (its timeStamp, when the browser had it) to
// the moment the page's thread began to handle it.
//
//   node two_windows.js URL1 URL2 WIDTH HEIGHT
//
// Environment: NODE_PATH holding puppeteer-core (the page tests' driver),
// DISPLAY, DUET_WEB_PROFILE (a fresh profile folder), BENCH_WORKLET_REALTIME=1
// for chromium's audio worklet thread at real-time priority.
'use strict';
const puppeteer = require('puppeteer-core');

const [firstUrl, secondUrl] = process.argv.slice(2, 4);
const width = Number(process.argv[4] || 620), height = Number(process.argv[5] || 500);
const gap = 20;

// Looked at without a user gesture, so neither audio context starts before
// its first press.
async function look(session, expression) {
  const answer = await session.send('Runtime.evaluate', {expression, returnByValue: true, userGesture: false});
  return answer.result.value;
}

// Runs in the page, before its scripts.
function watchPresses() {
  window.benchWaits = [];
  window.addEventListener('mousedown', (event) => window.benchWaits.push(performance.now() - event.timeStamp), true);
}

async function place(browser, page, left) {
  await page.evaluateOnNewDocument(watchPresses);
  const session = await page.createCDPSession();
  const {windowId} = await session.send('Browser.getWindowForTarget');
  await session.send('Browser.setWindowBounds', {windowId, bounds: {left, top: 0, width, height}});
  return session;
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: false,
    userDataDir: process.env.DUET_WEB_PROFILE,
    defaultViewport: null,
    ignoreDefaultArgs: ['--mute-audio', '--enable-automation'],
    args: [
      '--no-sandbox', '--test-type', '--no-first-run', '--no-default-browser-check',
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', `--window-size=${width},${height}`,
      '--window-position=0,0',
    ].concat(process.env.BENCH_WORKLET_REALTIME === '1' ? ['--enable-features=AudioWorkletRealtimeThread'] : []),
    env: process.env,
  });
  const first = (await browser.pages())[0];
  const firstSession = await place(browser, first, 0);
  await first.goto(firstUrl);
  await (await browser.target().createCDPSession())
    .send('Target.createTarget', {url: 'about:blank', newWindow: true});
  const second = await (await browser.waitForTarget((t) => t.type() === 'page' && t !== first.target())).page();
  const secondSession = await place(browser, second, width + gap);
  await second.goto(secondUrl);
  for (const [n, session] of [[1, firstSession], [2, secondSession]]) {
    // No window manager: the window's frame is chromium's own, around the
    // viewport, its toolbar above it.
    const at = await look(session, `[screenX + (outerWidth - innerWidth) / 2,
                                      screenY + outerHeight - innerHeight - (outerWidth - innerWidth) / 2]`);
    console.log(`window ${n} ${Math.round(at[0])} ${Math.round(at[1])}`);
  }
  console.log('ready');
  const lines = require('readline').createInterface({input: process.stdin});
  lines.on('line', async (line) => {
    if (line.trim() !== 'waits') return;
    for (const session of [firstSession, secondSession]) {
      const waits = await look(session, 'window.benchWaits');
      console.log(`waits ${waits.length} ${waits.map((w) => w.toFixed(2)).join(' ')}`);
    }
  });
  lines.on('close', async () => {
    await browser.close();
    process.exit(0);
  });
})().catch((error) => {
  console.error(String(error.message || error));
  process.exit(1);
});
