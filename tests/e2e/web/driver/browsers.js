// The browsers the page driver (page_driver.js) and the press-to-sound
// benchmark (bench/web/two_windows.js) start, through puppeteer-core
// (no browser downloaded): Debian's chromium over the DevTools protocol,
// or its firefox-esr over WebDriver BiDi, with what both need here (WebGL
// in software on a machine without a GPU, the page's sound not muted, the
// profile in DUET_WEB_PROFILE), and a way to look at a page without the
// user gesture that puppeteer's own evaluate gives (a context made after
// one would start without a press).
'use strict';
const puppeteer = require('puppeteer-core');

// launch(NAME, {headless, viewport, args, ignoreDefaultArgs, prefs}): NAME
// chromium or firefox; viewport puppeteer's defaultViewport (null: the
// window's own); args chromium's switches beyond these, ignoreDefaultArgs
// puppeteer's own switches of chromium's left out besides --mute-audio,
// prefs firefox's preferences beyond these.
async function launch(name, options) {
  const firefox = name === 'firefox';
  return puppeteer.launch({
    browser: firefox ? 'firefox' : 'chrome',
    executablePath: firefox ? '/usr/bin/firefox-esr' : '/usr/bin/chromium',
    headless: options.headless,
    userDataDir: process.env.DUET_WEB_PROFILE,
    defaultViewport: options.viewport,
    // puppeteer mutes the page's sound by default. The browser's own
    // autoplay policy stays: a context made before a gesture is suspended
    // (asking for --autoplay-policy=user-gesture-required lets it run).
    ignoreDefaultArgs: firefox ? [] : ['--mute-audio'].concat(options.ignoreDefaultArgs || []),
    args: firefox ? [] : [
      '--no-sandbox', '--test-type', '--no-first-run', '--no-default-browser-check',
      // WebGL on a machine without a GPU: blocklisted otherwise.
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    ].concat(options.args || []),
    // WebGL where there is no GPU, through the software renderer.
    extraPrefsFirefox: firefox ? Object.assign({'webgl.force-enabled': true}, options.prefs) : undefined,
    env: process.env,
  });
}

// The page's DevTools session (chromium), null where it has none (firefox).
async function sessionOf(page) {
  return page.browser().protocol === 'webDriverBiDi' ? null : page.createCDPSession();
}

// The expression's value, which JSON must carry, without a user gesture:
// the DevTools protocol's Runtime.evaluate with userGesture off, or BiDi's
// script.evaluate in the page's own realm with userActivation off.
async function look(page, session, expression) {
  const json = `JSON.stringify(${expression})`;
  if (!session) {
    const realm = page.mainFrame().browsingContext.defaultRealm;
    const answer = await realm.evaluate(json, true, {userActivation: false, resultOwnership: 'none'});
    if (answer.type === 'exception') throw new Error(answer.exceptionDetails.text);
    return answer.result.value === undefined ? undefined : JSON.parse(answer.result.value);
  }
  const answer = await session.send('Runtime.evaluate', {expression: json, returnByValue: true, userGesture: false});
  if (answer.exceptionDetails) throw new Error(answer.exceptionDetails.text);
  return answer.result.value === undefined ? undefined : JSON.parse(answer.result.value);
}

module.exports = {launch, sessionOf, look};
