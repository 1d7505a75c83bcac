// The page's main-thread work per shown frame, in headless Chromium: the time the renderer's main
// thread spent running script (the show's WebAssembly included), laying out and restyling while
// the show runs at its default pace, over the frames shown meanwhile, at desktop size and on a
// phone-sized touch screen; beside it, all of the main thread's tasks (with the software
// compositing and painting of a headless browser without GPU). After web/build.sh:
//   node web/test/frame-bench.mjs [seconds]
// Prints one line for each screen; the last figure is the phone's work per frame.
import { launchBrowser, openPage, serveSite } from './harness.mjs';

const seconds = Number(process.argv[2] || 8);
const screens = [
  ['desktop 1100 x 900', {}],
  ['phone 390 x 844, touch', { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                               isMobile: true, hasTouch: true }],
];

// Milliseconds so far: [script, layout and style; every task].
async function busyMs(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  const ms = (name) => metrics.find((metric) => metric.name === name).value * 1000;
  return [ms('ScriptDuration') + ms('LayoutDuration') + ms('RecalcStyleDuration'),
          ms('TaskDuration')];
}

const { server, base } = await serveSite();
const browser = await launchBrowser();
try {
  for (const [name, options] of screens) {
    const { page } = await openPage(browser, base, '', options);
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable');
    await page.click('#overlay');
    await page.waitForFunction(() => window.demo.frame >= 60, null, { timeout: 30000 });
    const shownBefore = await page.evaluate(() => window.demo.framesPresented);
    const before = await busyMs(session);
    await page.waitForTimeout(seconds * 1000);
    const after = await busyMs(session);
    const shown = await page.evaluate(() => window.demo.framesPresented) - shownBefore;
    const perFrame = (i) => ((after[i] - before[i]) / shown).toFixed(2);
    console.log(`${name}: ${shown} frames shown; all tasks ${perFrame(1)} ms a frame; ` +
                `main-thread work per shown frame ${perFrame(0)} ms`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
