// How long a seek takes in the page, in headless Chromium: from the click on the timeline to its
// frame on the canvas, with the show paused (so no animation frame is waited for), for frames
// across the whole show. After web/build.sh:
//   node web/test/seek-bench.mjs [repeats]
// Prints the fastest, the median and the slowest of `repeats` seeks (default 7) to each frame.
import { launchBrowser, openPage, seekOnTimeline, serveSite } from './harness.mjs';

const repeats = Number(process.argv[2] || 7);
const targets = [2, 200, 400, 600, 800, 1000, 1201];

const { server, base } = await serveSite();
const browser = await launchBrowser();
try {
  const { page } = await openPage(browser, base);
  await page.click('#overlay');
  await page.waitForFunction(() => window.demo.frame >= 10, null, { timeout: 30000 });
  await page.click('#pause');
  await page.waitForFunction(() => window.demo.paused);
  const times = new Map(targets.map((frame) => [frame, []]));
  for (let i = 0; i < repeats; ++i) {
    for (const frame of targets) {
      await seekOnTimeline(page, frame);
      times.get(frame).push(await page.evaluate(() => window.demo.seekMs));
    }
  }
  console.log('frame   fastest   median  slowest (ms)');
  for (const [frame, list] of times) {
    list.sort((a, b) => a - b);
    const cell = (ms) => ms.toFixed(0).padStart(8);
    console.log(`${String(frame).padStart(5)} ${cell(list[0])} ${cell(list[list.length >> 1])} ` +
                `${cell(list[list.length - 1])}`);
  }
} finally {
  await browser.close();
  server.close();
}
