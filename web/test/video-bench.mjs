// How fast the page makes the video of the whole show without keys (960 x 720, the format the
// page picks: WebM with VP8 and Opus in Chromium), in headless Chromium: from the click on
// Download video to the file offered. After web/build.sh:
//   node web/test/video-bench.mjs [repeats]
// Prints each run and then, last, the median against the video's own length.
import { launchBrowser, openPage, serveSite } from './harness.mjs';

const repeats = Number(process.argv[2] || 3);

const { server, base } = await serveSite();
const browser = await launchBrowser();
try {
  const { page } = await openPage(browser, base);
  await page.click('#overlay');
  await page.waitForFunction(() => window.demo.frame >= 2, null, { timeout: 30000 });
  const runs = [];
  for (let i = 0; i < repeats; ++i) {
    const offered = page.waitForEvent('download', { timeout: 300000 });
    await page.click('#download-video');
    const download = await offered;
    await download.delete();
    const video = await page.evaluate(() => window.demo.video);
    runs.push(video);
    console.log(`run ${i + 1}: ${video.frames} frames (${video.seconds.toFixed(2)} s, ` +
                `${(video.bytes / 1e6).toFixed(1)} MB ${video.format}) in ` +
                `${(video.ms / 1000).toFixed(2)} s`);
  }
  runs.sort((a, b) => a.ms - b.ms);
  const median = runs[runs.length >> 1];
  console.log(`median: ${(median.ms / 1000).toFixed(2)} s for ${median.seconds.toFixed(2)} s of ` +
              `video: ${(median.seconds * 1000 / median.ms).toFixed(1)} times faster than real time`);
} finally {
  await browser.close();
  server.close();
}
